#include "tabseite.h"

#include "store/datamodule.h"
#include "ui/dbgrid.h"

#include <QScrollArea>

int AktuelleBetreuteIdImFenster() {
    const TDataModule3 *m = DataModule3;
    return m && m->cdsBetreute && m->cdsBetreute->isActive() && !m->cdsBetreute->isEmpty() &&
                   m->cdsBetreuteBetreuteID && !m->cdsBetreuteBetreuteID->isNull()
               ? m->cdsBetreuteBetreuteID->asInteger()
               : 0;
}

DBGrid *GitterMitSpalten(const QString &name, DataSource *quelle, const QList<DatasetModel::Column> &spalten,
                         int mindesthoehe) {
    auto *gitter = new DBGrid;
    gitter->setObjectName(name);
    gitter->setColumns(spalten);
    if (quelle)
        gitter->setDataSource(quelle);
    gitter->setMinimumHeight(mindesthoehe);
    return gitter;
}

QScrollArea *RollbareSeite(const QString &name, QWidget *inhalt) {
    auto *scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(inhalt);
    return scroll;
}
