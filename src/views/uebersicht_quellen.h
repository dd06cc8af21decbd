#pragma once
// Shared by the overview and the deadline list: reading every stored record of the
// source datasets without leaving a trace on them, and writing a whole table in one step.
#include "dataset/dataset.h"
#include "dataset/rowtable.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVector>

namespace views_intern {

// The stored records of a source dataset in stored order, read without moving its
// cursor or changing its filter, link, order or display (a pending edit is not seen).
// The rows stay valid while nothing changes the dataset. Nothing for a null or closed
// dataset.
class GespeicherteSaetze {
public:
    // One stored column; index -1 when the dataset has no such field.
    struct Spalte {
        int index = -1;
        FieldType typ = FieldType::String;
    };

    explicit GespeicherteSaetze(Dataset *ds);
    int anzahl() const { return int(m_zeilen.size()); }
    // The column of the first field any of the names finds (field or component name).
    Spalte spalte(const QStringList &namen) const;
    QVariant wert(int zeile, Spalte s) const; // null for no row or no column
    QString text(int zeile, Spalte s) const;  // trimmed; "" for null or no column
    int ganzzahl(int zeile, Spalte s) const;  // 0 for null or no column
    // The first row of every ward key; rows without key are left out.
    QHash<int, int> ersteZeileJeBetreuter(const QStringList &schluesselNamen) const;

private:
    struct Zeile {
        const RowTable *tabelle;
        size_t nr;
    };
    Dataset *m_ds;
    QVector<Zeile> m_zeilen;
};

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
