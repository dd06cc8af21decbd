#pragma once
// The printable list of the overview grid: a landscape OpenDocument text with one
// table (the grid's visible columns, its titles as header row, the display texts as
// cells), saved in the folder "ODT" beside the data and opened in LibreOffice.
//
// The grid itself is a window control; this part sees it as a data source and a list
// of columns, so that the list is built the same way with or without a window.
#include "dataset/dataset.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One exported column.
struct TODTSpalte {
    QString Titel;
    Field *Feld = nullptr; // not owned
};

// One column as the grid has it.
struct GridSpalte {
    QString feldName;
    QString titel; // the title caption as set (may be empty or blanks)
    bool sichtbar = true;
};

// What the export needs of a grid.
struct ListenGrid {
    DataSource *quelle = nullptr;
    QList<GridSpalte> spalten; // empty: a grid without defined columns
};

// A value of the list on one line: CR LF, LF and CR each as one blank, then escaped
// as every document escapes (brief::xmlText).
QString ListenXmlText(const QString &text);

// The visible columns bound to an existing field, in grid order; the title is the
// caption when it is not blank, else the field's display label. Without any such
// column, every visible field of the dataset in field order.
QList<TODTSpalte> HoleDBGridSpalten(const ListenGrid &grid);

// The package's two XML parts, each on one line.
QString ListeStylesXml();
QString ListeContentXml(Dataset *dataset, const QList<TODTSpalte> &spalten, const QString &titel,
                        const QDateTime &erstellt);

// Writes the package for the grid to `path` (null grid: no grid). The dataset's current
// record is left as it was. Raises AppError with a German text on failure; nothing is
// left at `path` by a failed write, and no temporary entry file stays behind.
void ErstelleDBGridAlsODT(const ListenGrid *grid, const QString &path, const QString &title);

// The path of a new list in the documents folder (created owner-only when missing):
// "Uebersicht_Betreute_" + yyyymmdd_hhnnss + ".odt" (a list of the same second is not
// overwritten: a number is added).
QString NeuerListenPfad(const QDateTime &zeit);

struct ListenErgebnis {
    QString pfad;    // the list written; empty when none was
    QString meldung; // German: where the list is and whether it opened, or why none was written
};
// The command of the button "Liste ausdrucken": writes the list of the grid and opens
// it (LibreOffice first, then the desktop's default handler). Shows nothing itself:
// the window tells `meldung` (with the PDF's note when the list was written). A null
// grid gives "Die Übersicht der Betreuten wurde nicht gefunden.".
ListenErgebnis ListeAusdrucken(const ListenGrid *grid);
