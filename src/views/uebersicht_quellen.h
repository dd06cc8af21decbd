#pragma once
// Shared by the overview and the deadline list: reading every record of the source
// datasets without leaving a trace on them, and writing a whole table in one step.
#include "dataset/dataset.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVector>

namespace views_intern {

// The current record of each dataset, taken before a routine moves or frees them and
// put back afterwards (as far as the record is still shown).
struct Position {
    Dataset *ds = nullptr;
    Bookmark bookmark;
};
Position merkePosition(Dataset *ds);
void stellePositionWiederHer(const Position &p);

// The first row (of the rows the dataset shows now) of every ward key; the key field is
// found by the candidate names. Rows without key are left out.
QHash<int, int> ersteZeileJeBetreuter(Dataset *ds, const QStringList &schluesselNamen);

// Reading a row that is not the current one, through a field found once.
QString textAn(Dataset *ds, int row, const Field *f);  // trimmed; "" for null or no field
int ganzzahlAn(Dataset *ds, int row, const Field *f);  // 0 for null or no field

// New content of a table, built row by row and put into the dataset in one step
// (its filter, order and field objects stay). Texts longer than the target column are
// cut to its width: a snapshot must not fail over one long value.
class TabellenInhalt {
public:
    explicit TabellenInhalt(Dataset *ziel);
    // Every writable data field that any of the names finds (each once).
    QList<int> spalten(const QStringList &namen) const;
    void neueZeile();
    void setze(const QList<int> &spalten, const QVariant &wert);
    void setze(int spalte, const QVariant &wert);
    int zeilen() const { return int(m_rows.size()); }
    // Replaces the dataset's records; the dataset stands on the first row afterwards.
    void uebernehmen();

private:
    Dataset *m_ziel;
    QList<FieldDef> m_defs;
    QList<QVector<QVariant>> m_rows;
};

} // namespace views_intern
