/*
 * Reads the stored rows of source datasets and writes a whole new table into a target dataset.
 * GespeicherteSaetze collects (table, row) pairs once and answers reads by column index, turning
 * failed conversions into empty results. TabellenInhalt copies the target's field definitions,
 * buffers rows sized to them, cuts and converts each value as it is set, and moves the rows into
 * the dataset's packet in uebernehmen.
 */
#include "uebersicht_quellen.h"

#include "dataset/datapacket.h"
#include "dataset/fieldvalue.h"
#include "store/cdshelfer.h"

#include <utility>

namespace views_intern {

GespeicherteSaetze::GespeicherteSaetze(Dataset *ds) : m_ds(ds) {
    if (!ds)
        return;
    ds->forEachStored([this](const RowTable &t, size_t r) { m_zeilen.append({&t, r}); });
}

// Calculated and aggregate fields have no stored column, so they get index -1 and every read of
// them is null.
GespeicherteSaetze::Spalte GespeicherteSaetze::spalte(const QStringList &namen) const {
    Spalte s;
    if (const Field *f = ErstesFeld(m_ds, namen); f && f->kind() != FieldKind::Calculated &&
                                                  f->kind() != FieldKind::Aggregate) {
        s.index = m_ds->findFieldDef(f->fieldName());
        if (s.index >= 0)
            s.typ = std::as_const(*m_ds).fieldDefs().at(s.index).type;
    }
    return s;
}

QVariant GespeicherteSaetze::wert(int zeile, Spalte s) const {
    if (s.index < 0 || zeile < 0 || zeile >= m_zeilen.size())
        return {};
    const Zeile &z = m_zeilen.at(zeile);
    // A stored row narrower than the definitions reads as null past its end.
    return s.index < z.tabelle->width() ? z.tabelle->value(z.nr, s.index) : QVariant();
}

QString GespeicherteSaetze::text(int zeile, Spalte s) const {
    try {
        return dsvalue::toText(wert(zeile, s), s.typ).trimmed();
    } catch (const std::exception &) {
        // A value that cannot be turned into text gives an empty string instead of an exception.
        return {};
    }
}

int GespeicherteSaetze::ganzzahl(int zeile, Spalte s) const {
    qint64 i;
    return dsvalue::readInt(wert(zeile, s), i) ? int(i) : 0;
}

QHash<int, int> GespeicherteSaetze::ersteZeileJeBetreuter(const QStringList &schluesselNamen) const {
    QHash<int, int> r;
    const Spalte key = spalte(schluesselNamen);
    if (key.index < 0)
        return r;
    r.reserve(anzahl());
    for (int zeile = 0; zeile < anzahl(); ++zeile) {
        qint64 id;
        // A duplicate key keeps its first row; rows whose key is null or not an integer are left
        // out.
        if (dsvalue::readInt(wert(zeile, key), id) && !r.contains(int(id)))
            r.insert(int(id), zeile);
    }
    return r;
}

TabellenInhalt::TabellenInhalt(Dataset *ziel) : m_ziel(ziel), m_defs(std::as_const(*ziel).fieldDefs()) {}

QList<int> TabellenInhalt::spalten(const QStringList &namen) const {
    QList<int> r;
    for (const QString &n : namen) {
        const Field *f = FeldAusDatasetOderKomponente(m_ziel, n);
        if (!f || f->isReadOnly() || f->kind() != FieldKind::Data)
            continue;
        const int c = m_ziel->findFieldDef(f->fieldName());
        if (c >= 0 && !r.contains(c))
            r << c;
    }
    return r;
}

// Each row starts with one null per field definition; setze before the first neueZeile does
// nothing.
void TabellenInhalt::neueZeile() { m_rows.append(QVector<QVariant>(m_defs.size())); }

void TabellenInhalt::setze(int spalte, const QVariant &wert) {
    if (spalte < 0 || spalte >= m_defs.size() || m_rows.isEmpty())
        return;
    const FieldDef &def = m_defs.at(spalte);
    QVariant v = wert;
    // E.g. 75 characters going into a String column of size 60 keep the first 60.
    if (const QString *t = dsvalue::textOf(v);
        t && (def.type == FieldType::String || def.type == FieldType::WideString) && def.size > 0 && t->size() > def.size)
        v = t->left(def.size);
    m_rows.last()[spalte] = dsvalue::convert(v, def.type, def.size, def.name);
}

void TabellenInhalt::setze(const QList<int> &spalten, const QVariant &wert) {
    for (int c : spalten)
        setze(c, wert);
}

void TabellenInhalt::uebernehmen() {
    DataPacket p = m_ziel->toPacket();
    p.rows = std::move(m_rows);
    // The moved-from list is cleared, so the object holds no rows afterwards.
    m_rows.clear();
    // Filter, order and the link are settings of the dataset object and stay; the
    // change log of a rebuilt table has no meaning and is not kept.
    m_ziel->loadFromPacket(std::move(p));
}

} // namespace views_intern
