#include "uebersicht_quellen.h"

#include "dataset/datapacket.h"
#include "dataset/fieldvalue.h"
#include "store/cdshelfer.h"

#include <utility>

namespace views_intern {

Position merkePosition(Dataset *ds) {
    Position p;
    p.ds = ds;
    if (ds && ds->isActive() && !ds->isEmpty())
        p.bookmark = ds->getBookmark();
    return p;
}

void stellePositionWiederHer(const Position &p) {
    if (!p.ds || !p.ds->isActive() || p.bookmark.isNull())
        return;
    try {
        if (p.ds->bookmarkValid(p.bookmark))
            p.ds->gotoBookmark(p.bookmark);
    } catch (const std::exception &) {
        // the record is gone: the dataset stays where restoring its view put it
    }
}

QHash<int, int> ersteZeileJeBetreuter(Dataset *ds, const QStringList &schluesselNamen) {
    QHash<int, int> r;
    const Field *key = ErstesFeld(ds, schluesselNamen);
    if (!key)
        return r;
    const int n = ds->shownCount();
    r.reserve(n);
    for (int row = 0; row < n; ++row) {
        const QVariant v = ds->valueAt(row, key);
        qint64 id;
        if (dsvalue::readInt(v, id) && !r.contains(int(id)))
            r.insert(int(id), row);
    }
    return r;
}

QString textAn(Dataset *ds, int row, const Field *f) {
    if (!ds || !f)
        return {};
    try {
        return dsvalue::toText(ds->valueAt(row, f), f->dataType()).trimmed();
    } catch (const std::exception &) {
        return {};
    }
}

int ganzzahlAn(Dataset *ds, int row, const Field *f) {
    if (!ds || !f)
        return 0;
    qint64 i;
    return dsvalue::readInt(ds->valueAt(row, f), i) ? int(i) : 0;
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

void TabellenInhalt::neueZeile() { m_rows.append(QVector<QVariant>(m_defs.size())); }

void TabellenInhalt::setze(int spalte, const QVariant &wert) {
    if (spalte < 0 || spalte >= m_defs.size() || m_rows.isEmpty())
        return;
    const FieldDef &def = m_defs.at(spalte);
    QVariant v = wert;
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
    m_rows.clear();
    // Filter, order and the link are settings of the dataset object and stay; the
    // change log of a rebuilt table has no meaning and is not kept.
    m_ziel->loadFromPacket(std::move(p));
}

} // namespace views_intern
