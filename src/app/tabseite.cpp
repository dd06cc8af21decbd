#include "tabseite.h"

#include "store/datamodule.h"
#include "ui/dbgrid.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

bool FormularDialogZeigen(QDialog &d, QLayout *inhalt, const QString &ok, const std::function<QString()> &pruefen) {
    auto *layout = new QVBoxLayout(&d);
    layout->addLayout(inhalt);
    auto *fehler = new QLabel(&d);
    fehler->setObjectName(QStringLiteral("LabelFehler"));
    fehler->setWordWrap(true);
    layout->addWidget(fehler);
    auto *knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    knoepfe->button(QDialogButtonBox::Ok)->setText(ok);
    knoepfe->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    layout->addWidget(knoepfe);
    QObject::connect(knoepfe, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    QObject::connect(knoepfe, &QDialogButtonBox::accepted, &d, [&] {
        const QString grund = pruefen();
        fehler->setText(grund);
        if (grund.isEmpty())
            d.accept();
    });
    return d.exec() == QDialog::Accepted;
}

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
