// The view on the stored records: index order, filter and master link, the records
// shown and moving through them. A posted record is placed into the view on its own
// where that is possible, without working the whole view out again.
#include "dataset.h"
#include "dataset_p.h"

#include "fieldvalue.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

QStringList splitNames(const QString &names) {
    QStringList out;
    for (const QString &n : names.split(QLatin1Char(';'))) {
        // Blanks around the separators are layout; names themselves are exact.
        QString t = n;
        while (!t.isEmpty() && t.front().isSpace())
            t.remove(0, 1);
        if (!t.trimmed().isEmpty())
            out << t;
    }
    return out;
}

} // namespace

// ======================================================================== Dataset::Impl

// ---------------------------------------------------------------- helpers

// The stored column a name stands for: a data or internal-calculated field
// object, or a definition without field object.
dsfilter::Column Dataset::Impl::resolveColumn(const QString &name) const {
    if (Field *f = fieldLoose(q, name)) {
        if (f->m_kind == FieldKind::Calculated)
            throw AppError(QStringLiteral("Feld '%1' ist ein berechnetes Feld").arg(name));
        if (f->m_kind == FieldKind::Aggregate)
            throw AppError(QStringLiteral("Feld '%1' ist ein Aggregatfeld").arg(name));
        if (f->m_column >= 0)
            return {f->m_column, q->m_defs.at(f->m_column).type};
    }
    const int col = defLoose(q, name);
    if (col < 0)
        throw AppError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
    return {col, q->m_defs.at(col).type};
}

Key Dataset::Impl::keyFor(const QString &name) const {
    try {
        const dsfilter::Column c = resolveColumn(name);
        if (dsvalue::category(c.type) == dsvalue::Category::Blob)
            throw AppError(
                QStringLiteral("Feld '%1' (%2) kann nicht sortiert werden").arg(name, fieldTypeName(c.type)));
        return {c.index, c.type};
    } catch (const AppError &e) {
        fail(e.text());
    }
}

// ---------------------------------------------------------------- order, filter, link

void Dataset::Impl::ensureOrdered() {
    if (!orderedDirty)
        return;
    ++orderVersion;
    ordered = order;
    if (!indexKeys.empty() && !sortByNumbers()) {
        const std::vector<Key> keys = indexKeys;
        const QCollator *coll = &collator;
        std::stable_sort(ordered.begin(), ordered.end(), [this, &keys, coll](quint32 a, quint32 b) {
            for (const Key &k : keys) {
                const int c = compareCells(a, b, k, coll);
                if (c != 0)
                    return c < 0;
            }
            return false;
        });
    }
    orderedDirty = false;
}

namespace {

// Sorts pairs of key and place by key, then place. Keys from a range not much wider
// than their number (the ward keys of the bookings) are counted into place in linear
// time; the order is the same as a comparison sort's.
void sortKeyPlacePairs(std::vector<std::pair<qint64, quint32>> &pairs) {
    if (pairs.empty())
        return;
    const auto [lo, hi] = std::minmax_element(pairs.begin(), pairs.end());
    const qint64 least = lo->first;
    const quint64 range = quint64(hi->first) - quint64(least);
    if (range >= 4 * quint64(pairs.size()) + 1024) {
        std::sort(pairs.begin(), pairs.end());
        return;
    }
    // The places come in ascending order, so each key's run keeps them ascending.
    std::vector<quint32> start(size_t(range) + 2, 0);
    for (const auto &e : pairs)
        ++start[size_t(quint64(e.first) - quint64(least)) + 1];
    for (size_t i = 1; i < start.size(); ++i)
        start[i] += start[i - 1];
    std::vector<std::pair<qint64, quint32>> sorted(pairs.size());
    for (const auto &e : pairs)
        sorted[start[size_t(quint64(e.first) - quint64(least))]++] = e;
    pairs = std::move(sorted);
}

} // namespace

// Index keys that are all numbers, dates or times are read once into a flat
// table and sorted there, instead of going through the values on each of the
// n log n comparisons. False (nothing done) when a key is a text or a value
// does not read as its type; the general sort then decides.
bool Dataset::Impl::sortByNumbers() {
    struct Num {
        bool null;
        bool real;
        qint64 i;
        double d;
    };
    const size_t k = indexKeys.size();
    for (const Key &key : indexKeys) {
        const auto cat = dsvalue::category(key.type);
        if (cat == dsvalue::Category::Text || cat == dsvalue::Category::Blob)
            return false;
    }
    // One key's value as a number; false when it does not read as its type.
    const auto read = [this](size_t slot, const Key &key, Num &e) {
        switch (dsvalue::category(key.type)) {
        case dsvalue::Category::Integer:
            return recs.v.readInt(slot, key.col, e.i);
        case dsvalue::Category::Float:
        case dsvalue::Category::Boolean:
            e.real = true;
            return recs.v.readDouble(slot, key.col, e.d);
        case dsvalue::Category::Date:
            return recs.v.readJulianDay(slot, key.col, e.i);
        case dsvalue::Category::Time:
            return recs.v.readTimeMsecs(slot, key.col, e.i);
        case dsvalue::Category::DateTime:
            return recs.v.readDateTimeMsecs(slot, key.col, e.i);
        default:
            return false;
        }
    };
    const size_t n = ordered.size();
    const auto cat0 = dsvalue::category(indexKeys[0].type);
    if (k == 1 && cat0 != dsvalue::Category::Float && cat0 != dsvalue::Category::Boolean) {
        // One integer-like key (the ward key of a detail): pairs of key and place
        // sort fastest, and the place keeps equal keys in their order. A null key
        // sorts before every value, also before the smallest integer.
        std::vector<quint32> sorted;
        sorted.reserve(n);
        std::vector<std::pair<qint64, quint32>> pairs;
        pairs.reserve(n);
        for (size_t r = 0; r < n; ++r) {
            const size_t slot = ordered[r];
            Num e{false, false, 0, 0};
            if (recs.v.isNull(slot, indexKeys[0].col))
                sorted.push_back(quint32(slot));
            else if (read(slot, indexKeys[0], e))
                pairs.push_back({e.i, quint32(r)});
            else
                return false;
        }
        sortKeyPlacePairs(pairs);
        for (const auto &e : pairs)
            sorted.push_back(ordered[e.second]);
        ordered = std::move(sorted);
        if (cat0 == dsvalue::Category::Integer) {
            // The records of each value are the runs of this very order: the ward
            // index of this column comes with it, without another pass over the records.
            eqIndex.byValue.clear();
            const size_t nulls = n - pairs.size();
            std::vector<quint32> *list = nullptr;
            for (size_t r = 0; r < pairs.size(); ++r) {
                if (!list || pairs[r].first != pairs[r - 1].first)
                    list = &eqIndex.byValue[pairs[r].first];
                list->push_back(ordered[nulls + r]);
            }
            eqIndex.col = indexKeys[0].col;
            eqIndex.dataGen = dataGen;
            eqIndex.orderVersion = orderVersion;
        }
        return true;
    }
    std::vector<Num> table(n * k);
    for (size_t r = 0; r < n; ++r) {
        const size_t slot = ordered[r];
        for (size_t j = 0; j < k; ++j) {
            Num &e = table[r * k + j];
            e = Num{recs.v.isNull(slot, indexKeys[j].col), false, 0, 0};
            if (!e.null && !read(slot, indexKeys[j], e))
                return false;
        }
    }
    std::vector<quint32> pos(n);
    std::iota(pos.begin(), pos.end(), quint32(0));
    const Num *t = table.data();
    std::stable_sort(pos.begin(), pos.end(), [t, k](quint32 a, quint32 b) {
        for (size_t j = 0; j < k; ++j) {
            const Num &x = t[a * k + j], &y = t[b * k + j];
            if (x.null || y.null) {
                if (x.null != y.null)
                    return x.null;
                continue;
            }
            if (x.real ? x.d < y.d : x.i < y.i)
                return true;
            if (x.real ? y.d < x.d : y.i < x.i)
                return false;
        }
        return false;
    });
    std::vector<quint32> sorted(n);
    for (size_t r = 0; r < n; ++r)
        sorted[r] = ordered[pos[r]];
    ordered = std::move(sorted);
    return true;
}

bool Dataset::Impl::linkActive() const { return q->m_masterSource && !splitNames(q->m_masterFields).isEmpty(); }

bool Dataset::Impl::linkMatches(quint32 slot) const {
    for (size_t i = 0; i < linkKeys.size(); ++i) {
        const int col = linkKeys[i].col;
        if (recs.v.isNull(slot, col))
            return false;
        qint64 x, y;
        if (dsvalue::category(linkKeys[i].type) == dsvalue::Category::Integer && recs.v.readInt(slot, col, x) &&
            dsvalue::readInt(linkValues[int(i)], y)) {
            if (x != y)
                return false;
            continue;
        }
        if (dsvalue::compare(recs.v.value(slot, col), linkValues[int(i)], linkKeys[i].type) != 0)
            return false;
    }
    return true;
}

// The order of one key's values in two records, as dsvalue::compare gives it.
int Dataset::Impl::compareCells(quint32 a, quint32 b, const Key &k, const QCollator *coll) const {
    switch (dsvalue::category(k.type)) {
    case dsvalue::Category::Text: {
        QStringView x, y;
        if (coll && recs.v.textView(a, k.col, x) && recs.v.textView(b, k.col, y) && !x.isEmpty() && !y.isEmpty())
            return coll->compare(x, y);
        break;
    }
    case dsvalue::Category::Integer: {
        qint64 x, y;
        if (recs.v.readInt(a, k.col, x) && recs.v.readInt(b, k.col, y))
            return x < y ? -1 : (y < x ? 1 : 0);
        break;
    }
    default:
        break;
    }
    const bool text = dsvalue::category(k.type) == dsvalue::Category::Text;
    return dsvalue::compare(recs.v.value(a, k.col), recs.v.value(b, k.col), k.type, Qt::CaseSensitive,
                            text ? coll : nullptr);
}

bool Dataset::Impl::passesFilter(quint32 slot) {
    if (filterPred && !filterPred->test(recs.v, slot))
        return false;
    if (q->onFilterRecord) {
        bool accept = true;
        QVector<QVariant> vals = recs.v.row(slot);
        Ctx c{&vals, nullptr, true, slot};
        CtxGuard g(this, &c);
        const auto handler = q->onFilterRecord;
        handler(*q, accept);
        return accept;
    }
    return true;
}

// `slot` (its values as stored now) joins the records of its value, at its place
// in index order (after the records with equal keys that come before it).
void Dataset::Impl::eqIndexAdd(quint32 slot, bool bySlot) {
    qint64 x;
    if (!recs.v.readInt(slot, eqIndex.col, x))
        return;
    std::vector<quint32> &list = eqIndex.byValue[x];
    list.insert(std::upper_bound(list.begin(), list.end(), slot,
                                 [this, bySlot](quint32 a, quint32 b) {
                                     return bySlot ? orderLess(a, b) : keyLess(a, b);
                                 }),
                slot);
}

void Dataset::Impl::eqIndexRemove(quint32 slot) {
    qint64 x;
    if (!recs.v.readInt(slot, eqIndex.col, x))
        return;
    const auto it = eqIndex.byValue.find(x);
    if (it == eqIndex.byValue.end())
        return;
    const auto jt = std::find(it->begin(), it->end(), slot);
    if (jt != it->end())
        it->erase(jt);
    if (it->empty())
        eqIndex.byValue.erase(it);
}

// The records holding `value` in the integer column `col`, in index order
// (nullptr: none).
const std::vector<quint32> *Dataset::Impl::withValue(int col, qint64 value) {
    if (eqIndex.col != col || eqIndex.dataGen != dataGen || eqIndex.orderVersion != orderVersion) {
        eqIndex.byValue.clear();
        // Records of one value mostly follow each other (the order is often by
        // this very key): the list of the previous value is used without a lookup.
        std::vector<quint32> *list = nullptr;
        qint64 last = 0;
        for (quint32 s : ordered) {
            qint64 x;
            if (!recs.v.readInt(s, col, x))
                continue;
            if (!list || x != last) {
                list = &eqIndex.byValue[x];
                last = x;
            }
            list->push_back(s);
        }
        eqIndex.col = col;
        eqIndex.dataGen = dataGen;
        eqIndex.orderVersion = orderVersion;
    }
    const auto it = eqIndex.byValue.constFind(value);
    return it == eqIndex.byValue.constEnd() ? nullptr : &*it;
}

// The promise of filterRecordKey, if any: the column and the one value the filter
// event can accept; col -1 when it can accept nothing.
bool Dataset::Impl::filterKey(int &col, qint64 &value) {
    if (!q->filterRecordKey)
        return false;
    QString name;
    QVariant v;
    const auto promise = q->filterRecordKey;
    if (!promise(name, v))
        return false;
    const int c = defLoose(q, name);
    if (c < 0 || dsvalue::category(q->m_defs.at(c).type) != dsvalue::Category::Integer)
        return false;
    col = -1;
    if (dsvalue::isNull(v))
        return true;
    if (!dsvalue::readInt(v, value))
        return false;
    col = c;
    return true;
}

// Recomputes the records shown. The record being inserted is never kept (callers
// post or cancel it first).
void Dataset::Impl::rebuildView() {
    ensureOrdered();
    int eqCol = -1;
    qint64 eqValue = 0;
    std::vector<quint32> next;
    const bool link = linkActive();
    const bool filt = q->m_filtered && (filterPred || q->onFilterRecord);
    if (!link && !filt) {
        next = ordered;
    } else if (!link && !q->onFilterRecord && filterPred && filterPred->integerEquality(eqCol, eqValue)) {
        if (const std::vector<quint32> *with = withValue(eqCol, eqValue))
            next = *with;
    } else if (!link && q->onFilterRecord && filterKey(eqCol, eqValue)) {
        // The event can only accept records of one key value: ask it about those.
        if (const std::vector<quint32> *with = eqCol >= 0 ? withValue(eqCol, eqValue) : nullptr)
            for (quint32 s : *with)
                if (passesFilter(s))
                    next.push_back(s);
    } else if (qint64 key = 0; link && linkHasKey && linkKeys.size() == 1 &&
                               dsvalue::category(linkKeys[0].type) == dsvalue::Category::Integer &&
                               dsvalue::readInt(linkValues.at(0), key)) {
        // A detail linked by one integer key: only the records of that key are looked at.
        if (const std::vector<quint32> *with = withValue(linkKeys[0].col, key))
            for (quint32 s : *with)
                if (!filt || passesFilter(s))
                    next.push_back(s);
    } else if (!link || linkHasKey) {
        next.reserve(ordered.size());
        for (quint32 s : ordered) {
            if (link && !linkMatches(s))
                continue;
            if (filt && !passesFilter(s))
                continue;
            next.push_back(s);
        }
    }
    setView(std::move(next));
}

void Dataset::Impl::setView(std::vector<quint32> &&next) {
    if (next != view)
        ++viewGen;
    view = std::move(next);
    reindex();
}

void Dataset::Impl::reindex() {
    viewPos.assign(recs.size(), -1);
    for (size_t i = 0; i < view.size(); ++i)
        viewPos[view[i]] = int(i);
    viewPosValid = view.size();
}

// After an insert into or an erase from the view at `row`. The rows after it moved
// by one; their entries in viewPos are brought up to date only when one of them is
// asked for (rowOf), so that entering records one by one stays linear. (A slot
// taken out must have been set to -1 by the caller.)
void Dataset::Impl::reindexFrom(size_t row) {
    if (viewPos.size() < recs.size())
        viewPos.resize(recs.size(), -1);
    if (row < view.size())
        viewPos[view[row]] = int(row);
    viewPosValid = std::min(viewPosValid, row);
}

// The row of a slot in the view, -1 when it is not shown.
int Dataset::Impl::rowOf(size_t slot) {
    if (slot >= viewPos.size())
        return -1;
    int p = viewPos[slot];
    if (p >= 0 && size_t(p) < view.size() && view[size_t(p)] == slot)
        return p;
    if (viewPosValid < view.size()) {
        for (size_t i = viewPosValid; i < view.size(); ++i)
            viewPos[view[i]] = int(i);
        viewPosValid = view.size();
        p = viewPos[slot];
        if (p >= 0 && size_t(p) < view.size() && view[size_t(p)] == slot)
            return p;
    }
    return -1;
}

// The index order of two records as ensureOrdered() sorts them (without the
// stored-order tie break).
bool Dataset::Impl::keyLess(quint32 a, quint32 b) const {
    for (const Key &k : indexKeys) {
        const int c = compareCells(a, b, k, &collator);
        if (c != 0)
            return c < 0;
    }
    return false;
}

bool Dataset::Impl::monotonic() {
    if (!orderMonoKnown) {
        orderMonotonic = std::is_sorted(order.begin(), order.end());
        orderMonoKnown = true;
    }
    return orderMonotonic;
}

// The index order including its tie break, while the stored order is ascending
// by slot (see orderMonotonic).
bool Dataset::Impl::orderLess(quint32 a, quint32 b) const {
    if (keyLess(a, b))
        return true;
    if (keyLess(b, a))
        return false;
    return a < b;
}

// A posted change of the stored record `slot` whose index keys changed, or which
// may have come into or gone out of the view: it moves to its new place in the
// index order and the view, one entry each, without a re-sort. `old` holds the
// values before the change. False when the order cannot be kept this way (the
// caller then works the view out again).
bool Dataset::Impl::moveChanged(quint32 slot, QVector<QVariant> old, bool keysChanged, bool eqFresh) {
    if (orderedDirty || !monotonic() || old.size() != recs.v.width())
        return false;
    if (keysChanged || eqFresh) {
        // Take the record out under its old values.
        recs.v.swapRow(slot, old);
        if (keysChanged) {
            const auto it = std::lower_bound(ordered.begin(), ordered.end(), slot,
                                             [this](quint32 a, quint32 b) { return orderLess(a, b); });
            if (it == ordered.end() || *it != slot) {
                recs.v.swapRow(slot, old);
                return false;
            }
            ordered.erase(it);
        }
        if (eqFresh)
            eqIndexRemove(slot);
        recs.v.swapRow(slot, old);
        if (keysChanged) {
            ++orderVersion;
            ordered.insert(std::upper_bound(ordered.begin(), ordered.end(), slot,
                                            [this](quint32 a, quint32 b) { return orderLess(a, b); }),
                           slot);
        }
        if (eqFresh)
            eqIndexAdd(slot, true);
    }
    const int row = rowOf(slot);
    if (row >= 0) {
        view.erase(view.begin() + row);
        viewPos[slot] = -1;
        reindexFrom(size_t(row));
    }
    const bool link = linkActive();
    const bool filt = q->m_filtered && (filterPred || q->onFilterRecord);
    if ((!link || (linkHasKey && linkMatches(slot))) && (!filt || passesFilter(slot))) {
        const auto at = std::upper_bound(view.begin(), view.end(), slot,
                                         [this](quint32 a, quint32 b) { return orderLess(a, b); });
        const size_t r = size_t(at - view.begin());
        view.insert(at, slot);
        reindexFrom(r);
        if (int(r) == row)
            return true; // the same rows in the same order: a grid keeps its place
    }
    ++viewGen;
    return true;
}

// `eqFresh`: the equality index was valid before the change and is to be kept so.
void Dataset::Impl::insertOrdered(quint32 slot, bool eqFresh) {
    ++orderVersion;
    if (indexKeys.empty())
        ordered.push_back(slot);
    else
        ordered.insert(std::upper_bound(ordered.begin(), ordered.end(), slot,
                                        [this](quint32 a, quint32 b) { return keyLess(a, b); }),
                       slot);
    if (eqFresh)
        eqIndexAdd(slot, false);
    eqIndexKeep(eqFresh);
}

void Dataset::Impl::placeAppended(quint32 slot, bool eqFresh) {
    const auto less = [this](quint32 a, quint32 b) { return keyLess(a, b); };
    insertOrdered(slot, eqFresh);
    const bool link = linkActive();
    const bool filt = q->m_filtered && (filterPred || q->onFilterRecord);
    const bool shown = (!link || (linkHasKey && linkMatches(slot))) && (!filt || passesFilter(slot));
    if (shown) {
        const auto at = indexKeys.empty() ? view.end() : std::upper_bound(view.begin(), view.end(), slot, less);
        const size_t r = size_t(at - view.begin());
        view.insert(at, slot);
        reindexFrom(r);
    }
}

// After a change of the records shown: back to `slot` when it is still shown,
// otherwise to the row `fallback` (clamped).
void Dataset::Impl::restorePosition(qint64 slot, int fallback) {
    if (slot >= 0 && rowOf(size_t(slot)) >= 0) {
        cur = rowOf(size_t(slot));
    } else if (view.empty()) {
        cur = -1;
    } else {
        cur = qBound(0, fallback, int(view.size()) - 1);
    }
    eof = view.empty();
}

void Dataset::Impl::compileFilter() {
    filterPred.reset();
    if (filterExpr)
        filterPred = dsfilter::compile(*filterExpr, q->m_filterText,
                                       [this](const QString &n) { return resolveColumn(n); }, q->m_filterOptions);
}

void Dataset::Impl::compileIndex() {
    std::vector<Key> keys;
    for (const QString &n : splitNames(q->m_indexFieldNames))
        keys.push_back(keyFor(n));
    indexKeys = std::move(keys);
    orderedDirty = true;
}

void Dataset::Impl::compileLink() {
    linkKeys.clear();
    if (!linkActive())
        return;
    const QStringList master = splitNames(q->m_masterFields);
    const QStringList index = splitNames(q->m_indexFieldNames);
    for (int i = 0; i < master.size(); ++i)
        linkKeys.push_back(keyFor(i < index.size() ? index.at(i) : master.at(i)));
}

// The master's current key converted to the detail's key types; false when the
// master shows nothing or a key value is null.
bool Dataset::Impl::masterKey(QVector<QVariant> &out) const {
    out.clear();
    Dataset *m = q->m_masterSource ? q->m_masterSource->dataSet() : nullptr;
    if (!m || !m->isActive() || m->d->cur < 0)
        return false;
    const QStringList names = splitNames(q->m_masterFields);
    for (int i = 0; i < names.size() && size_t(i) < linkKeys.size(); ++i) {
        QVariant v;
        if (Field *f = fieldLoose(m, names.at(i))) {
            v = f->value();
        } else {
            const int col = defLoose(m, names.at(i));
            if (col < 0)
                return false;
            v = m->d->editing() ? m->d->buf.value(col) : m->d->recs.v.value(m->d->currentSlot(), col);
        }
        if (dsvalue::isNull(v))
            return false;
        try {
            v = dsvalue::convert(v, linkKeys[size_t(i)].type, 0, names.at(i));
        } catch (const AppError &) {
            return false;
        }
        out.append(v);
    }
    return true;
}

// The master moved or changed: follow it when its key is another.
void Dataset::Impl::masterChanged() {
    if (!q->isActive() || !linkActive())
        return;
    QVector<QVariant> key;
    const bool has = masterKey(key);
    if (has == linkHasKey && (!has || key == linkValues))
        return;
    q->checkBrowseMode();
    linkHasKey = masterKey(linkValues);
    rebuildView();
    moveToFirstAfterChange();
}

void Dataset::Impl::moveToFirstAfterChange() {
    cur = view.empty() ? -1 : 0;
    eof = view.empty();
    calcCurrent();
    emitData();
    fireAfterScroll();
}

// ---------------------------------------------------------------- moves

void Dataset::Impl::moved(bool fire) {
    calcCurrent();
    emitData();
    if (fire)
        fireAfterScroll();
}

// ======================================================================== Dataset

// ---------------------------------------------------------------- navigation

void Dataset::first() {
    d->checkActive();
    checkBrowseMode();
    d->cur = d->view.empty() ? -1 : 0;
    d->eof = d->view.empty();
    d->moved(true);
}

void Dataset::next() {
    d->checkActive();
    checkBrowseMode();
    if (d->cur + 1 < int(d->view.size())) {
        ++d->cur;
        d->eof = false;
        d->moved(true);
    } else {
        d->eof = true;
    }
}

void Dataset::prior() {
    d->checkActive();
    checkBrowseMode();
    if (d->cur > 0) {
        --d->cur;
        d->eof = false;
        d->moved(true);
    }
}

void Dataset::last() {
    d->checkActive();
    checkBrowseMode();
    d->cur = int(d->view.size()) - 1;
    d->eof = true;
    d->moved(true);
}

bool Dataset::eof() const { return !isActive() || (!d->editing() && d->eof); }

bool Dataset::isEmpty() const { return !isActive() || (m_state != DatasetState::Insert && d->shownPosted() == 0); }

int Dataset::recordCount() const { return isActive() ? d->shownPosted() : 0; }

int Dataset::recNo() const { return isActive() ? d->cur + 1 : 0; }

void Dataset::setRecNo(int recNo) {
    d->checkActive();
    checkBrowseMode();
    if (d->view.empty())
        return;
    const int row = qBound(1, recNo, int(d->view.size())) - 1;
    const bool changed = row != d->cur;
    d->cur = row;
    d->eof = false;
    d->moved(changed);
}

int Dataset::shownCount() const { return isActive() ? int(d->view.size()) : 0; }
int Dataset::currentIndex() const { return isActive() ? d->cur : -1; }
quint64 Dataset::viewGeneration() const { return d->viewGen; }
quint64 Dataset::dataVersion() const { return d->dataGen; }

Bookmark Dataset::getBookmark() const {
    if (!isActive() || d->cur < 0 || m_state == DatasetState::Insert)
        return {};
    return Bookmark{quint64(d->currentSlot()) + 1};
}

bool Dataset::bookmarkValid(const Bookmark &b) const {
    if (!isActive() || b.isNull() || b.recordId > d->recs.size())
        return false;
    const size_t slot = size_t(b.recordId - 1);
    return d->recs.alive[slot] && d->rowOf(slot) >= 0;
}

void Dataset::gotoBookmark(const Bookmark &b) {
    d->checkActive();
    checkBrowseMode();
    if (!bookmarkValid(b))
        d->fail(QStringLiteral("Das Lesezeichen ist ungültig; der Datensatz wird nicht mehr angezeigt."));
    d->cur = d->rowOf(size_t(b.recordId - 1));
    d->eof = false;
    d->moved(true);
}

bool Dataset::locate(const QString &fieldNames, const QVariant &values, LocateOptions options) {
    d->checkActive();
    const QStringList names = splitNames(fieldNames);
    if (names.isEmpty())
        return false;
    QList<Field *> fields;
    for (const QString &n : names)
        fields << (Impl::fieldLoose(this, n) ? Impl::fieldLoose(this, n) : fieldByName(n));
    QVariantList wanted;
    if (names.size() > 1 || (values.typeId() == QMetaType::QVariantList && values.toList().size() == 1))
        wanted = values.toList();
    else
        wanted << values;
    if (wanted.size() != fields.size())
        d->fail(QStringLiteral("Locate: %1 Felder, aber %2 Werte.").arg(fields.size()).arg(wanted.size()));
    const Qt::CaseSensitivity cs =
        options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options.testFlag(LocateOption::PartialKey);
    // Convert the wanted values once; a value that cannot be one of the field's
    // values matches nothing.
    QVariantList targets;
    for (int i = 0; i < fields.size(); ++i) {
        Field *f = fields.at(i);
        if (dsvalue::isNull(wanted.at(i))) {
            targets << QVariant();
        } else if (isTextType(f->m_type)) {
            targets << dsvalue::toText(wanted.at(i), wanted.at(i).typeId() == QMetaType::QString ? FieldType::String
                                                                                                : f->m_type);
        } else {
            try {
                targets << dsvalue::convert(wanted.at(i), f->m_type, 0, f->m_fieldName);
            } catch (const AppError &) {
                return false;
            }
        }
    }
    checkBrowseMode();
    for (int row = 0; row < int(d->view.size()); ++row) {
        bool match = true;
        for (int i = 0; i < fields.size() && match; ++i) {
            const QVariant v = valueAt(row, fields.at(i));
            const QVariant &t = targets.at(i);
            if (dsvalue::isNull(t)) {
                match = dsvalue::isNull(v);
            } else if (dsvalue::isNull(v)) {
                match = false;
            } else if (isTextType(fields.at(i)->m_type)) {
                const QString s = dsvalue::toText(v, fields.at(i)->m_type);
                const QString &ts = *dsvalue::textOf(t);
                match = partial ? s.startsWith(ts, cs) : s.compare(ts, cs) == 0;
            } else {
                match = dsvalue::compare(v, t, fields.at(i)->m_type) == 0;
            }
        }
        if (match) {
            d->cur = row;
            d->eof = false;
            d->moved(true);
            return true;
        }
    }
    return false;
}

QVariant Dataset::valueAt(int row, const Field *field) const {
    if (!field || field->m_dataset != this || !isActive() || row < 0 || row >= int(d->view.size()))
        return {};
    if (field->m_kind == FieldKind::Aggregate)
        return field->value();
    if (row == d->cur && !d->ctx)
        return field->value();
    const quint32 slot = d->view[size_t(row)];
    if (qint64(slot) == d->pendingSlot)
        return {};
    if (d->hasCalc && onCalcFields &&
        (field->m_kind == FieldKind::Calculated || field->m_kind == FieldKind::InternalCalc)) {
        if (d->cacheSlot != qint64(slot) || d->cacheGen != d->dataGen) {
            QVector<QVariant> vals = d->recs.v.row(slot);
            d->runCalc(&vals, &d->cacheCalc, true, slot);
            d->cacheSlot = slot;
            d->cacheGen = d->dataGen;
        }
        if (field->m_kind == FieldKind::Calculated)
            return field->m_calcSlot >= 0 && field->m_calcSlot < d->cacheCalc.size()
                       ? d->cacheCalc.at(field->m_calcSlot)
                       : QVariant();
    }
    if (field->m_column < 0 || field->m_column >= d->recs.v.width() || d->recs.v.isNull(slot, field->m_column))
        return {};
    return d->recs.v.value(slot, field->m_column);
}

// ---------------------------------------------------------------- filter

void Dataset::setFiltered(bool on) {
    if (on == m_filtered)
        return;
    if (!isActive()) {
        m_filtered = on;
        return;
    }
    checkBrowseMode();
    if (on) {
        try {
            d->compileFilter();
        } catch (const AppError &e) {
            d->fail(e.text());
        }
    }
    m_filtered = on;
    d->rebuildView();
    d->moveToFirstAfterChange();
}

void Dataset::setFilter(const QString &text) {
    std::shared_ptr<const dsfilter::Expr> expr;
    try {
        expr = dsfilter::parse(text);
    } catch (const AppError &e) {
        d->fail(e.text());
    }
    std::unique_ptr<dsfilter::Predicate> pred;
    if (isActive() && expr) {
        try {
            pred = dsfilter::compile(*expr, text, [this](const QString &n) { return d->resolveColumn(n); },
                                     m_filterOptions);
        } catch (const AppError &e) {
            d->fail(e.text());
        }
    }
    if (isActive() && m_filtered)
        checkBrowseMode();
    m_filterText = text;
    d->filterExpr = std::move(expr);
    d->filterPred = std::move(pred);
    if (isActive() && m_filtered) {
        d->rebuildView();
        d->moveToFirstAfterChange();
    }
}

// Takes a new view setting and recompiles what depends on it; a setting that does not
// compile is taken back, and compiled again, before the failure goes on.
namespace {
template <class T, class Compile>
void nimmEinstellung(T &setting, const T &value, Compile compile) {
    const T old = setting;
    setting = value;
    try {
        compile();
    } catch (...) {
        setting = old;
        compile();
        throw;
    }
}
} // namespace

void Dataset::setFilterOptions(FilterOptions o) {
    if (o == m_filterOptions)
        return;
    if (!isActive()) {
        m_filterOptions = o;
        return;
    }
    nimmEinstellung(m_filterOptions, o, [this] { d->compileFilter(); });
    if (m_filtered) {
        checkBrowseMode();
        d->rebuildView();
        d->moveToFirstAfterChange();
    }
}

void Dataset::refresh() {
    d->checkActive();
    checkBrowseMode();
    const qint64 slot = d->cur >= 0 ? qint64(d->currentSlot()) : -1;
    const int row = d->cur;
    d->rebuildView();
    d->restorePosition(slot, row);
    const bool changed = d->cur < 0 || qint64(d->currentSlot()) != slot;
    d->moved(changed);
}

// ---------------------------------------------------------------- order and link

void Dataset::setIndexFieldNames(const QString &names) {
    if (names == m_indexFieldNames)
        return;
    if (!isActive()) {
        m_indexFieldNames = names;
        return;
    }
    nimmEinstellung(m_indexFieldNames, names, [this] {
        d->compileIndex();
        d->compileLink();
    });
    checkBrowseMode();
    const qint64 slot = d->cur >= 0 ? qint64(d->currentSlot()) : -1;
    d->linkHasKey = d->linkActive() && d->masterKey(d->linkValues);
    d->rebuildView();
    d->restorePosition(slot, 0);
    const bool changed = d->cur < 0 || qint64(d->currentSlot()) != slot;
    d->moved(changed);
}

void Dataset::setMasterSource(DataSource *source) {
    if (source == m_masterSource)
        return;
    DataSource *old = m_masterSource;
    if (old)
        old->m_details.removeAll(this);
    m_masterSource = source;
    if (source && !source->m_details.contains(this))
        source->m_details.append(this);
    if (!isActive())
        return;
    try {
        d->compileLink();
    } catch (...) {
        if (source)
            source->m_details.removeAll(this);
        m_masterSource = old;
        if (old)
            old->m_details.append(this);
        d->compileLink();
        throw;
    }
    checkBrowseMode();
    d->linkHasKey = d->linkActive() && d->masterKey(d->linkValues);
    d->rebuildView();
    d->moveToFirstAfterChange();
}

void Dataset::setMasterFields(const QString &names) {
    if (names == m_masterFields)
        return;
    if (!isActive()) {
        m_masterFields = names;
        return;
    }
    nimmEinstellung(m_masterFields, names, [this] { d->compileLink(); });
    checkBrowseMode();
    d->linkHasKey = d->linkActive() && d->masterKey(d->linkValues);
    d->rebuildView();
    d->moveToFirstAfterChange();
}
