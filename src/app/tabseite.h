#pragma once
// Pieces the tab pages added beside the main window's own share: the current ward's
// key, a labelled control in a grid of fields, a grid of records and the page that
// scrolls when the window is small.
#include "beschriftungen.h"
#include "dataset/datasetmodel.h"

#include <QGridLayout>
#include <QLabel>
#include <QList>
#include <QString>

#include <functional>

class DataSource;
class QDialog;
class QLayout;
class DBGrid;
class QScrollArea;

// Shows dialog `d` with the fields of `inhalt`, a line for what is missing ("LabelFehler")
// and the buttons `ok` and "Abbrechen". `ok` is refused while `pruefen` names what is
// missing. True when accepted.
bool FormularDialogZeigen(QDialog &d, QLayout *inhalt, const QString &ok, const std::function<QString()> &pruefen);

// The key of the ward the main window shows; 0 when none.
int AktuelleBetreuteIdImFenster();

// Puts `c` with its label ("Art:") into column pair `spalte` of row `zeile`.
template <class Control>
Control *FeldInRaster(QGridLayout *g, int zeile, int spalte, Control *c, const QString &name,
                      const QString &beschriftung) {
    c->setObjectName(name);
    auto *l = new QLabel(MitDoppelpunkt(beschriftung));
    l->setBuddy(c);
    g->addWidget(l, zeile, 2 * spalte);
    g->addWidget(c, zeile, 2 * spalte + 1);
    return c;
}

// A grid of `quelle`'s records with these columns.
DBGrid *GitterMitSpalten(const QString &name, DataSource *quelle, const QList<DatasetModel::Column> &spalten,
                         int mindesthoehe);
// `inhalt` in a frameless scroll area named `name`, as a tab page.
QScrollArea *RollbareSeite(const QString &name, QWidget *inhalt);
