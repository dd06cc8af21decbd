#include "dataset.h"

#include "aggregate.h"
#include "datapacket.h"
#include "fieldvalue.h"
#include "filterexpr.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace {

// The stored records by slot: their values and whether each is alive. Slots are
// never reused, so a slot number is a stable identity (bookmarks) for the whole time
// the dataset is open. A loaded row list is taken over as it is, without a second
// table beside it.
struct RecStore {
    QList<QVector<QVariant>> v;
    std::vector<bool> alive;

    size_t size() const { return size_t(v.size()); }
    void clear() {
        v.clear();
        alive.clear();
    }
    void append() {
        v.append(QVector<QVariant>());
        alive.push_back(false);
    }
};

struct LogEntry {
    enum Kind : quint8 { Insert, Modify, Delete } kind;
    quint32 slot;
    qsizetype pos; // position in the stored order (Insert, Delete)
    QVector<QVariant> old; // values before a Modify
};

struct Key {
    int col;
    FieldType type;
};

// Field types that share one value representation and may therefore be bound to
// each other's columns.
int typeGroup(FieldType t) {
    switch (t) {
    case FieldType::String:
    case FieldType::WideString:
        return 1;
    case FieldType::Memo:
    case FieldType::WideMemo:
        return 2;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        return 3;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return 4;
    default:
        return 100 + int(t);
    }
}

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

struct Dataset::Impl {
    Dataset *q;
    explicit Impl(Dataset *owner) : q(owner) { collator.setCaseSensitivity(Qt::CaseSensitive); }

    // records
    RecStore recs;
    std::vector<quint32> order;   // live records in stored order
    std::vector<quint32> ordered; // live records in index order
    bool orderedDirty = true;
    quint64 orderVersion = 0;     // changes whenever `ordered` does
    // Whether the stored order is ascending by slot (true after a load and while
    // records are only appended or removed). Then equal index keys are ordered by
    // slot, and a changed record can be moved to its place by a binary search.
    // Worked out again on demand after the order was changed in other ways.
    bool orderMonotonic = true;
    bool orderMonoKnown = true;
    // The records of each value of one integer column, in index order: a filter
    // "column = N" (the ward filter) then touches only the records of that value.
    // Built on first use, valid while neither the records nor the order changed.
    struct EqualityIndex {
        int col = -1;
        quint64 dataGen = 0, orderVersion = 0;
        QHash<qint64, std::vector<quint32>> byValue;
    } eqIndex;
    QHash<QString, Field *> fieldCache; // findField by the name as asked; cleared when the fields change
    std::vector<quint32> view;    // records shown (a record being inserted included)
    std::vector<int> viewPos;     // per slot: its row in view, -1 when not shown (read through rowOf)
    size_t viewPosValid = 0;      // viewPos is up to date for the rows before this one
    int cur = -1;
    bool bof = true, eof = true;

    // editing
    QVector<QVariant> buf;
    qint64 pendingSlot = -1;
    qint64 anchorSlot = -1; // insert: the record the new one goes before in stored order

    // calculated fields
    int calcCount = 0;
    bool hasCalc = false;
    QVector<QVariant> calcBuf;
    struct Ctx {
        QVector<QVariant> *vals;
        QVector<QVariant> *calc; // nullptr while filtering
        bool stored;             // vals is a stored record (no edit buffer)
    };
    Ctx *ctx = nullptr;
    qint64 cacheSlot = -1;
    quint64 cacheGen = 0;
    QVector<QVariant> cacheCalc;

    qint64 autoIncNext = 1;
    std::vector<LogEntry> log;
    QList<QPair<QString, QString>> params;

    // filter, index, link
    std::shared_ptr<const dsfilter::Expr> filterExpr;
    std::unique_ptr<dsfilter::Predicate> filterPred;
    std::vector<Key> indexKeys;
    QCollator collator;
    std::vector<Key> linkKeys;
    QVector<QVariant> linkValues;
    bool linkHasKey = false;

    // notifications
    QList<DataSource *> sources;
    bool pendingState = false;
    DatasetState stateAtDisable = DatasetState::Inactive;

    QList<Field *> autoFields;
    quint64 dataGen = 1, viewGen = 1;
    struct AggCache {
        QString text;
        std::shared_ptr<const dsaggregate::Expr> expr;
        quint64 dataGen = 0, viewGen = 0;
        QVariant value;
    };
    QHash<const Field *, AggCache> aggs;
    bool destroying = false;

    // ------------------------------------------------------------ helpers
    QString prefix() const { return q->name().isEmpty() ? QString() : q->name() + QStringLiteral(": "); }
    [[noreturn]] void fail(const QString &text) const { throw AppError(prefix() + text); }

    bool editing() const { return q->m_state == DatasetState::Edit || q->m_state == DatasetState::Insert; }
    int shownPosted() const { return int(view.size()) - (pendingSlot >= 0 ? 1 : 0); }

    void checkActive() const {
        if (q->m_state == DatasetState::Inactive)
            fail(QStringLiteral("Die Operation ist bei geschlossener Datenmenge nicht möglich."));
    }

    // Names in lists ("A; B") may carry blanks after the separator; a name is first
    // taken as written, then without surrounding blanks.
    static Field *fieldLoose(const Dataset *ds, const QString &name) {
        if (Field *f = ds->findField(name))
            return f;
        return name.trimmed() != name ? ds->findField(name.trimmed()) : nullptr;
    }
    static int defLoose(const Dataset *ds, const QString &name) {
        const int col = ds->findFieldDef(name);
        if (col >= 0 || name.trimmed() == name)
            return col;
        return ds->findFieldDef(name.trimmed());
    }

    // The stored column a name stands for: a data or internal-calculated field
    // object, or a definition without field object.
    dsfilter::Column resolveColumn(const QString &name) const {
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
    Key keyFor(const QString &name) const {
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

    // ------------------------------------------------------------ notifications
    void emitData() {
        if (q->m_disableCount > 0)
            return;
        const QList<DataSource *> list = sources;
        for (DataSource *s : list)
            emit s->dataChanged();
        notifyDetails();
    }
    void emitRecord(Field *f) {
        if (q->m_disableCount > 0)
            return;
        const QList<DataSource *> list = sources;
        for (DataSource *s : list)
            emit s->recordChanged(f);
        notifyDetails();
    }
    void emitState() {
        if (q->m_disableCount > 0) {
            pendingState = true;
            return;
        }
        const QList<DataSource *> list = sources;
        for (DataSource *s : list)
            emit s->stateChanged();
    }
    void notifyDetails() {
        const QList<DataSource *> list = sources;
        for (DataSource *s : list) {
            const QList<Dataset *> details = s->m_details;
            for (Dataset *det : details)
                det->d->masterChanged();
        }
    }
    void fireAfterScroll() {
        if (q->afterScroll) {
            const auto handler = q->afterScroll; // the handler may replace itself
            handler(*q);
        }
    }

    // ------------------------------------------------------------ calculated fields
    struct CtxGuard {
        Impl *d;
        Ctx *saved;
        CtxGuard(Impl *impl, Ctx *c) : d(impl), saved(impl->ctx) { d->ctx = c; }
        ~CtxGuard() { d->ctx = saved; }
    };

    void runCalc(QVector<QVariant> *vals, QVector<QVariant> *calc, bool stored) {
        calc->fill(QVariant(), calcCount);
        if (!hasCalc || !q->onCalcFields)
            return;
        Ctx c{vals, calc, stored};
        CtxGuard g(this, &c);
        const auto handler = q->onCalcFields;
        handler(*q);
    }

    void calcCurrent() {
        cacheSlot = -1;
        if (!hasCalc || cur < 0) {
            calcBuf.fill(QVariant(), calcCount);
            return;
        }
        if (editing())
            runCalc(&buf, &calcBuf, false);
        else
            runCalc(&recs.v[view[size_t(cur)]], &calcBuf, true);
    }

    // ------------------------------------------------------------ order, filter, link
    void ensureOrdered() {
        if (!orderedDirty)
            return;
        ++orderVersion;
        ordered = order;
        if (!indexKeys.empty() && !sortByNumbers()) {
            const std::vector<Key> keys = indexKeys;
            const QCollator *coll = &collator;
            std::stable_sort(ordered.begin(), ordered.end(), [this, &keys, coll](quint32 a, quint32 b) {
                const QVariant *ra = recs.v[a].constData();
                const QVariant *rb = recs.v[b].constData();
                for (const Key &k : keys) {
                    const bool text = dsvalue::category(k.type) == dsvalue::Category::Text;
                    const int c = dsvalue::compare(ra[k.col], rb[k.col], k.type, Qt::CaseSensitive, text ? coll : nullptr);
                    if (c != 0)
                        return c < 0;
                }
                return false;
            });
        }
        orderedDirty = false;
    }

    // Index keys that are all numbers, dates or times are read once into a flat
    // table and sorted there, instead of going through the values on each of the
    // n log n comparisons. False (nothing done) when a key is a text or a value
    // does not read as its type; the general sort then decides.
    bool sortByNumbers() {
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
        const size_t n = ordered.size();
        std::vector<Num> table(n * k);
        for (size_t r = 0; r < n; ++r) {
            const QVariant *row = recs.v[ordered[r]].constData();
            for (size_t j = 0; j < k; ++j) {
                const Key &key = indexKeys[j];
                const QVariant &v = row[key.col];
                Num &e = table[r * k + j];
                e = Num{dsvalue::isNull(v), false, 0, 0};
                if (e.null)
                    continue;
                bool ok = false;
                switch (dsvalue::category(key.type)) {
                case dsvalue::Category::Integer:
                    ok = dsvalue::readInt(v, e.i);
                    break;
                case dsvalue::Category::Float:
                case dsvalue::Category::Boolean:
                    e.real = true;
                    ok = dsvalue::readDouble(v, e.d);
                    break;
                case dsvalue::Category::Date:
                    ok = dsvalue::readJulianDay(v, e.i);
                    break;
                case dsvalue::Category::Time:
                    ok = dsvalue::readTimeMsecs(v, e.i);
                    break;
                case dsvalue::Category::DateTime:
                    ok = dsvalue::readDateTimeMsecs(v, e.i);
                    break;
                default:
                    break;
                }
                if (!ok)
                    return false;
            }
        }
        if (k == 1 && std::none_of(table.begin(), table.end(), [](const Num &e) { return e.real; })) {
            // One integer-like key (the ward key of a detail): pairs of key and place
            // sort fastest, and the place keeps equal keys in their order.
            std::vector<std::pair<qint64, quint32>> pairs(n);
            for (size_t r = 0; r < n; ++r)
                pairs[r] = {table[r].null ? std::numeric_limits<qint64>::min() : table[r].i, quint32(r)};
            // A null key sorts before every value, also before the smallest integer.
            std::vector<quint32> sorted;
            sorted.reserve(n);
            for (size_t r = 0; r < n; ++r)
                if (table[r].null)
                    sorted.push_back(ordered[r]);
            std::erase_if(pairs, [&](const std::pair<qint64, quint32> &e) { return table[e.second].null; });
            std::sort(pairs.begin(), pairs.end());
            for (const auto &e : pairs)
                sorted.push_back(ordered[e.second]);
            ordered = std::move(sorted);
            return true;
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

    bool linkActive() const { return q->m_masterSource && !splitNames(q->m_masterFields).isEmpty(); }

    bool linkMatches(const QVariant *row) const {
        for (size_t i = 0; i < linkKeys.size(); ++i) {
            const QVariant &v = row[linkKeys[i].col];
            if (dsvalue::isNull(v) || dsvalue::compare(v, linkValues[int(i)], linkKeys[i].type) != 0)
                return false;
        }
        return true;
    }

    bool passesFilter(quint32 slot) {
        QVector<QVariant> &vals = recs.v[slot];
        if (filterPred && !filterPred->test(vals.constData()))
            return false;
        if (q->onFilterRecord) {
            bool accept = true;
            Ctx c{&vals, nullptr, true};
            CtxGuard g(this, &c);
            const auto handler = q->onFilterRecord;
            handler(*q, accept);
            return accept;
        }
        return true;
    }

    bool eqIndexFresh() const {
        return eqIndex.col >= 0 && eqIndex.dataGen == dataGen && eqIndex.orderVersion == orderVersion;
    }
    // After a change the caller carried into the index itself (see eqIndexAdd and
    // eqIndexRemove): it stays valid.
    void eqIndexKeep(bool wasFresh) {
        if (wasFresh) {
            eqIndex.dataGen = dataGen;
            eqIndex.orderVersion = orderVersion;
        }
    }
    // `slot` (its values as stored now) joins the records of its value, at its place
    // in index order (after the records with equal keys that come before it).
    void eqIndexAdd(quint32 slot, bool bySlot) {
        qint64 x;
        if (!dsvalue::readInt(recs.v[slot].at(eqIndex.col), x))
            return;
        std::vector<quint32> &list = eqIndex.byValue[x];
        list.insert(std::upper_bound(list.begin(), list.end(), slot,
                                     [this, bySlot](quint32 a, quint32 b) {
                                         return bySlot ? orderLess(a, b) : keyLess(a, b);
                                     }),
                    slot);
    }
    void eqIndexRemove(quint32 slot) {
        qint64 x;
        if (!dsvalue::readInt(recs.v[slot].at(eqIndex.col), x))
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
    const std::vector<quint32> *withValue(int col, qint64 value) {
        if (eqIndex.col != col || eqIndex.dataGen != dataGen || eqIndex.orderVersion != orderVersion) {
            eqIndex.byValue.clear();
            // Records of one value mostly follow each other (the order is often by
            // this very key): the list of the previous value is used without a lookup.
            std::vector<quint32> *list = nullptr;
            qint64 last = 0;
            for (quint32 s : ordered) {
                qint64 x;
                if (!dsvalue::readInt(recs.v[s].at(col), x))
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
    bool filterKey(int &col, qint64 &value) {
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
    void rebuildView() {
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
                if (link && !linkMatches(recs.v[s].constData()))
                    continue;
                if (filt && !passesFilter(s))
                    continue;
                next.push_back(s);
            }
        }
        setView(std::move(next));
    }

    void setView(std::vector<quint32> &&next) {
        if (next != view)
            ++viewGen;
        view = std::move(next);
        reindex();
    }

    void reindex() {
        viewPos.assign(recs.size(), -1);
        for (size_t i = 0; i < view.size(); ++i)
            viewPos[view[i]] = int(i);
        viewPosValid = view.size();
    }
    // After an insert into or an erase from the view at `row`. The rows after it moved
    // by one; their entries in viewPos are brought up to date only when one of them is
    // asked for (rowOf), so that entering records one by one stays linear. (A slot
    // taken out must have been set to -1 by the caller.)
    void reindexFrom(size_t row) {
        if (viewPos.size() < recs.size())
            viewPos.resize(recs.size(), -1);
        if (row < view.size())
            viewPos[view[row]] = int(row);
        viewPosValid = std::min(viewPosValid, row);
    }
    // The row of a slot in the view, -1 when it is not shown.
    int rowOf(size_t slot) {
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
    bool keyLess(quint32 a, quint32 b) const {
        const QVariant *ra = recs.v[a].constData();
        const QVariant *rb = recs.v[b].constData();
        for (const Key &k : indexKeys) {
            const bool text = dsvalue::category(k.type) == dsvalue::Category::Text;
            const int c = dsvalue::compare(ra[k.col], rb[k.col], k.type, Qt::CaseSensitive, text ? &collator : nullptr);
            if (c != 0)
                return c < 0;
        }
        return false;
    }

    // A record appended to the stored order and just posted: it goes into the index
    // order and the view at its place, after every record with equal keys, exactly
    // where a full rebuild would put it, without looking at the other records one by
    // one. Only while the index order is up to date and no filter event decides.
    bool canPlaceAppended() const { return !orderedDirty; }

    bool monotonic() {
        if (!orderMonoKnown) {
            orderMonotonic = std::is_sorted(order.begin(), order.end());
            orderMonoKnown = true;
        }
        return orderMonotonic;
    }
    // The index order including its tie break, while the stored order is ascending
    // by slot (see orderMonotonic).
    bool orderLess(quint32 a, quint32 b) const {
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
    bool moveChanged(quint32 slot, QVector<QVariant> old, bool keysChanged, bool eqFresh) {
        if (orderedDirty || !monotonic() || old.size() != recs.v[slot].size())
            return false;
        if (keysChanged || eqFresh) {
            // Take the record out under its old values.
            std::swap(recs.v[slot], old);
            if (keysChanged) {
                const auto it = std::lower_bound(ordered.begin(), ordered.end(), slot,
                                                 [this](quint32 a, quint32 b) { return orderLess(a, b); });
                if (it == ordered.end() || *it != slot) {
                    std::swap(recs.v[slot], old);
                    return false;
                }
                ordered.erase(it);
            }
            if (eqFresh)
                eqIndexRemove(slot);
            std::swap(recs.v[slot], old);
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
        const QVariant *vals = recs.v[slot].constData();
        if ((!link || (linkHasKey && linkMatches(vals))) && (!filt || passesFilter(slot))) {
            const auto at = std::upper_bound(view.begin(), view.end(), slot,
                                             [this](quint32 a, quint32 b) { return orderLess(a, b); });
            const size_t r = size_t(at - view.begin());
            view.insert(at, slot);
            reindexFrom(r);
        }
        ++viewGen;
        return true;
    }

    // `eqFresh`: the equality index was valid before the change and is to be kept so.
    void insertOrdered(quint32 slot, bool eqFresh) {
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
    void placeAppended(quint32 slot, bool eqFresh) {
        const auto less = [this](quint32 a, quint32 b) { return keyLess(a, b); };
        insertOrdered(slot, eqFresh);
        const bool link = linkActive();
        const bool filt = q->m_filtered && (filterPred || q->onFilterRecord);
        const QVariant *row = recs.v[slot].constData();
        const bool shown = (!link || (linkHasKey && linkMatches(row))) && (!filt || passesFilter(slot));
        if (shown) {
            const auto at = indexKeys.empty() ? view.end() : std::upper_bound(view.begin(), view.end(), slot, less);
            const size_t r = size_t(at - view.begin());
            view.insert(at, slot);
            reindexFrom(r);
        }
    }

    quint32 currentSlot() const { return cur >= 0 ? view[size_t(cur)] : quint32(-1); }

    // After a change of the records shown: back to `slot` when it is still shown,
    // otherwise to the row `fallback` (clamped).
    void restorePosition(qint64 slot, int fallback) {
        if (slot >= 0 && rowOf(size_t(slot)) >= 0) {
            cur = rowOf(size_t(slot));
        } else if (view.empty()) {
            cur = -1;
        } else {
            cur = qBound(0, fallback, int(view.size()) - 1);
        }
        bof = view.empty();
        eof = view.empty();
    }

    void compileFilter() {
        filterPred.reset();
        if (filterExpr)
            filterPred = dsfilter::compile(*filterExpr, q->m_filterText,
                                           [this](const QString &n) { return resolveColumn(n); }, q->m_filterOptions);
    }

    void compileIndex() {
        std::vector<Key> keys;
        for (const QString &n : splitNames(q->m_indexFieldNames))
            keys.push_back(keyFor(n));
        indexKeys = std::move(keys);
        orderedDirty = true;
    }

    void compileLink() {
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
    bool masterKey(QVector<QVariant> &out) const {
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
                const QVector<QVariant> &vals = m->d->editing() ? m->d->buf : m->d->recs.v[m->d->currentSlot()];
                v = vals.value(col);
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
    void masterChanged() {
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

    void moveToFirstAfterChange() {
        cur = view.empty() ? -1 : 0;
        bof = true;
        eof = view.empty();
        calcCurrent();
        emitData();
        fireAfterScroll();
    }

    // ------------------------------------------------------------ moves
    void moved(bool fire) {
        calcCurrent();
        emitData();
        if (fire)
            fireAfterScroll();
    }

    // ------------------------------------------------------------ aggregates
    QVariant aggregateValue(const Field *f) {
        if (!q->isActive() || !q->m_aggregatesActive || !f->m_active || f->m_expression.trimmed().isEmpty())
            return {};
        AggCache &c = aggs[f];
        if (!c.expr || c.text != f->m_expression) {
            try {
                c.expr = dsaggregate::compile(f->m_expression, [this](const QString &n) {
                    const dsfilter::Column col = resolveColumn(n);
                    return dsaggregate::Column{col.index, col.type};
                });
            } catch (const AppError &e) {
                aggs.remove(f);
                fail(QStringLiteral("Aggregatfeld '%1': %2").arg(f->m_fieldName, e.text()));
            }
            c.text = f->m_expression;
            c.dataGen = 0;
        }
        if (c.dataGen == dataGen && c.viewGen == viewGen)
            return c.value;
        std::vector<const QVariant *> rows;
        rows.reserve(view.size());
        for (quint32 s : view)
            if (qint64(s) != pendingSlot)
                rows.push_back(recs.v[s].constData());
        c.value = dsaggregate::evaluate(*c.expr, rows);
        c.dataGen = dataGen;
        c.viewGen = viewGen;
        return c.value;
    }

    // ------------------------------------------------------------ open / close
    void bindFields() {
        bool hasObjects = false;
        for (Field *f : std::as_const(q->m_fields))
            if (!autoFields.contains(f))
                hasObjects = true;
        if (!hasObjects) {
            for (const FieldDef &def : std::as_const(q->m_defs)) {
                auto *f = new Field(q, def.name, def.type, def.size, FieldKind::Data);
                f->m_precision = def.precision;
                f->m_required = def.required;
                f->setReadOnly(def.readOnly);
                autoFields.append(f);
            }
        }
        calcCount = 0;
        hasCalc = false;
        for (Field *f : std::as_const(q->m_fields)) {
            f->m_column = -1;
            f->m_calcSlot = -1;
            switch (f->m_kind) {
            case FieldKind::Data:
            case FieldKind::InternalCalc:
                bindColumn(f);
                if (f->m_kind == FieldKind::InternalCalc)
                    hasCalc = true;
                break;
            case FieldKind::Calculated:
                f->m_calcSlot = calcCount++;
                hasCalc = true;
                break;
            case FieldKind::Aggregate:
                break;
            }
        }
        calcBuf.fill(QVariant(), calcCount);
    }

    void bindColumn(Field *f) {
        const int col = q->findFieldDef(f->m_fieldName);
        if (col < 0)
            fail(QStringLiteral("Feld '%1' nicht gefunden").arg(f->m_fieldName));
        const FieldDef &def = q->m_defs.at(col);
        if (typeGroup(def.type) != typeGroup(f->m_type))
            fail(QStringLiteral("Feld '%1' hat den falschen Typ (erwartet: %2, gespeichert: %3)")
                     .arg(f->m_fieldName, fieldTypeName(f->m_type), fieldTypeName(def.type)));
        f->m_column = col;
    }

    void deleteAutoFields() {
        const QList<Field *> list = autoFields;
        autoFields.clear();
        for (Field *f : list) {
            q->m_fields.removeOne(f);
            fieldCache.clear();
            f->m_dataset = nullptr;
            delete f;
        }
    }

    void discard() {
        recs.clear();
        order.clear();
        orderMonotonic = orderMonoKnown = true;
        ordered.clear();
        orderedDirty = true;
        view.clear();
        viewPos.clear();
        viewPosValid = 0;
        cur = -1;
        bof = eof = true;
        buf.clear();
        pendingSlot = anchorSlot = -1;
        calcBuf.clear();
        cacheSlot = -1;
        log.clear();
        filterPred.reset();
        indexKeys.clear();
        linkKeys.clear();
        linkValues.clear();
        linkHasKey = false;
        aggs.clear();
        ++dataGen;
        ++viewGen;
    }

    // Opens on the records in `recs` (stored order `order`); on failure the dataset
    // is closed again.
    void open() {
        try {
            bindFields();
            if (q->m_filtered)
                compileFilter();
            compileIndex();
            compileLink();
        } catch (...) {
            for (Field *f : std::as_const(q->m_fields)) {
                f->m_column = -1;
                f->m_calcSlot = -1;
            }
            deleteAutoFields();
            discard();
            throw;
        }
        q->m_state = DatasetState::Browse;
        q->m_modified = false;
        try {
            linkHasKey = linkActive() && masterKey(linkValues);
            rebuildView();
            cur = view.empty() ? -1 : 0;
            bof = true;
            eof = view.empty();
            calcCurrent();
        } catch (...) {
            q->close();
            throw;
        }
        emitState();
        emitData();
        fireAfterScroll();
    }

    void takeRows(QList<QVector<QVariant>> &rows) {
        const qsizetype width = q->m_defs.size();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const qsizetype n = rows.at(i).size();
            if (n != width)
                fail(QStringLiteral("Datensatz %1 hat %2 Werte, erwartet sind %3.").arg(i + 1).arg(n).arg(width));
        }
        recs.v = std::move(rows);
        rows = {};
        recs.alive.assign(recs.size(), true);
        order.resize(recs.size());
        std::iota(order.begin(), order.end(), quint32(0));
        orderMonotonic = orderMonoKnown = true;
        orderedDirty = true;
    }

    // ------------------------------------------------------------ new records
    // A new record shown at the end (append) or before the current record, in insert
    // state, with the master's key and then the OnNewRecord defaults.
    void beginInsert(bool atEnd) {
        const int pos = atEnd || cur < 0 ? int(view.size()) : cur;
        anchorSlot = atEnd || cur < 0 ? -1 : qint64(currentSlot());
        const quint32 slot = quint32(recs.size());
        recs.append();
        view.insert(view.begin() + pos, slot);
        reindexFrom(size_t(pos));
        ++viewGen;
        pendingSlot = slot;
        cur = pos;
        bof = eof = false;
        buf = QVector<QVariant>(q->m_defs.size());
        q->m_state = DatasetState::Insert;
        cacheSlot = -1;
        if (linkActive() && linkHasKey)
            for (size_t i = 0; i < linkKeys.size(); ++i)
                buf[linkKeys[i].col] = linkValues.at(int(i));
        emitState();
        try {
            if (q->onNewRecord) {
                const auto handler = q->onNewRecord;
                handler(*q);
            }
            // Defaults alone do not make the record worth keeping.
            q->m_modified = false;
            calcCurrent();
        } catch (...) {
            q->cancel();
            throw;
        }
        emitData();
        fireAfterScroll();
    }

    // ------------------------------------------------------------ change log
    void undo(LogEntry &e) {
        orderMonoKnown = false;
        switch (e.kind) {
        case LogEntry::Insert: {
            auto it = (e.pos >= 0 && size_t(e.pos) < order.size() && order[size_t(e.pos)] == e.slot)
                          ? order.begin() + e.pos
                          : std::find(order.begin(), order.end(), e.slot);
            if (it != order.end())
                order.erase(it);
            recs.alive[e.slot] = false;
            recs.v[e.slot] = QVector<QVariant>();
            break;
        }
        case LogEntry::Modify:
            recs.v[e.slot] = std::move(e.old);
            break;
        case LogEntry::Delete:
            recs.alive[e.slot] = true;
            order.insert(order.begin() + qBound(qsizetype(0), e.pos, qsizetype(order.size())), e.slot);
            break;
        }
    }

    void freeDeadSlots() {
        for (size_t s = 0; s < recs.size(); ++s)
            if (!recs.alive[s] && !recs.v.at(qsizetype(s)).isEmpty())
                recs.v[qsizetype(s)] = QVector<QVariant>();
    }
};

// ======================================================================== Field

Field::Field(Dataset *dataset, const QString &fieldName, FieldType type, int size, FieldKind kind,
             const QString &componentName)
    : QObject(dataset), m_dataset(dataset), m_fieldName(fieldName), m_type(type), m_kind(kind), m_size(size) {
    setObjectName(componentName);
    if (type == FieldType::AutoInc)
        m_readOnly = true;
    if (type == FieldType::Currency)
        m_currency = true;
    if (type == FieldType::BCD)
        m_precision = 32;
    const auto cat = dsvalue::category(type);
    if (cat == dsvalue::Category::Integer || cat == dsvalue::Category::Float)
        m_alignment = Qt::AlignRight; // numbers line up at their last digit
    if (!m_dataset)
        return;
    m_dataset->m_fields.append(this);
    m_dataset->d->fieldCache.clear();
    if (m_dataset->isActive()) {
        // A field added to an open dataset is bound at once.
        try {
            Dataset::Impl *d = m_dataset->d.get();
            if (kind == FieldKind::Data || kind == FieldKind::InternalCalc) {
                d->bindColumn(this);
                if (kind == FieldKind::InternalCalc)
                    d->hasCalc = true;
            } else if (kind == FieldKind::Calculated) {
                m_calcSlot = d->calcCount++;
                d->hasCalc = true;
                d->calcBuf.resize(d->calcCount);
            }
        } catch (...) {
            m_dataset->m_fields.removeOne(this);
            m_dataset->d->fieldCache.clear();
            throw;
        }
    }
}

Field::~Field() {
    if (m_dataset && !m_dataset->d->destroying) {
        m_dataset->m_fields.removeOne(this);
        m_dataset->d->fieldCache.clear();
        m_dataset->d->autoFields.removeOne(this);
        m_dataset->d->aggs.remove(this);
    }
}

int Field::index() const { return m_dataset ? int(m_dataset->m_fields.indexOf(const_cast<Field *>(this))) : -1; }

void Field::setSize(int size) {
    if (m_dataset && m_dataset->isActive())
        throw AppError(m_dataset->d->prefix() +
                       QStringLiteral("Die Größe von Feld '%1' kann bei geöffneter Datenmenge nicht geändert werden.")
                           .arg(m_fieldName));
    m_size = size;
}

int Field::sizeLimit() const {
    int limit = m_size;
    if (m_dataset && m_column >= 0 && m_column < m_dataset->m_defs.size()) {
        const int stored = m_dataset->m_defs.at(m_column).size;
        if (stored > 0 && (limit <= 0 || stored < limit) && isTextType(m_dataset->m_defs.at(m_column).type))
            limit = stored;
    }
    return limit;
}

void Field::setActive(bool a) { m_active = a; }

bool Field::isNull() const { return dsvalue::isNull(value()); }

QVariant Field::value() const {
    if (!m_dataset)
        return {};
    Dataset::Impl *d = m_dataset->d.get();
    if (m_kind == FieldKind::Aggregate)
        return d->aggregateValue(this);
    if (!m_dataset->isActive())
        return {};
    const QVector<QVariant> *vals = nullptr;
    const QVector<QVariant> *calc = nullptr;
    if (d->ctx) {
        vals = d->ctx->vals;
        calc = d->ctx->calc;
    } else if (d->editing()) {
        vals = &d->buf;
        calc = &d->calcBuf;
    } else if (d->cur >= 0) {
        vals = &d->recs.v[d->currentSlot()];
        calc = &d->calcBuf;
    } else {
        return {};
    }
    const QVariant *v = nullptr;
    if (m_kind == FieldKind::Calculated) {
        if (calc && m_calcSlot >= 0 && m_calcSlot < calc->size())
            v = &calc->at(m_calcSlot);
    } else if (m_column >= 0 && m_column < vals->size()) {
        v = &vals->at(m_column);
    }
    if (!v || dsvalue::isNull(*v))
        return {};
    return *v;
}

void Field::setValue(const QVariant &v) {
    if (!m_dataset)
        throw AppError(QStringLiteral("Feld '%1' gehört zu keiner Datenmenge.").arg(m_fieldName));
    Dataset::Impl *d = m_dataset->d.get();
    d->checkActive();
    const QString label = displayLabel();
    if (m_kind == FieldKind::Aggregate)
        d->fail(QStringLiteral("Feld '%1' kann nicht geändert werden.").arg(label));

    if (d->ctx && d->ctx->calc) {
        // Inside OnCalcFields only the calculated values of the record may be set.
        if (m_kind == FieldKind::Calculated) {
            if (m_calcSlot >= 0 && m_calcSlot < d->ctx->calc->size())
                (*d->ctx->calc)[m_calcSlot] = dsvalue::convert(v, m_type, sizeLimit(), label);
            return;
        }
        if (m_kind == FieldKind::InternalCalc) {
            const QVariant conv = dsvalue::convert(v, m_type, sizeLimit(), label);
            QVariant &cell = (*d->ctx->vals)[m_column];
            if (dsvalue::isNull(cell) != dsvalue::isNull(conv) || cell != conv) {
                cell = conv;
                if (d->ctx->stored)
                    ++d->dataGen;
            }
            return;
        }
    }
    if (d->ctx || !d->editing())
        d->fail(QStringLiteral("Datenmenge befindet sich nicht im Bearbeitungs- oder Einfügemodus"));
    if (m_kind != FieldKind::Data || m_readOnly)
        d->fail(QStringLiteral("Feld '%1' kann nicht geändert werden.").arg(label));
    if (m_column < 0 || m_column >= d->buf.size())
        d->fail(QStringLiteral("Feld '%1' ist an keine Spalte gebunden.").arg(m_fieldName));
    QVariant conv = dsvalue::convert(v, m_type, sizeLimit(), label);
    if (m_column < m_dataset->m_defs.size() && !m_dataset->m_defs.at(m_column).typeCode.isEmpty()) {
        // A narrower type of the file: keep the value within what the file can hold.
        qint64 lo = 0, hi = 0, i = 0;
        if (integerCodeRange(m_dataset->m_defs.at(m_column).typeCode, lo, hi) && dsvalue::readInt(conv, i) &&
            (i < lo || i > hi))
            d->fail(QStringLiteral("Der Wert %1 liegt außerhalb des erlaubten Bereichs von Feld '%2' (%3 bis %4).")
                        .arg(i)
                        .arg(label)
                        .arg(lo)
                        .arg(hi));
    }
    d->buf[m_column] = std::move(conv);
    m_dataset->m_modified = true;
    // Recalculated values change the whole record for the controls.
    const bool recalc = m_dataset->m_autoCalcFields && d->hasCalc;
    if (recalc)
        d->calcCurrent();
    d->emitRecord(recalc ? nullptr : this);
}

QString Field::asString() const { return dsvalue::toText(value(), m_type); }

void Field::setAsString(const QString &s) {
    if (!isTextType(m_type) && s.trimmed().isEmpty())
        setValue(QVariant());
    else
        setValue(s);
}

int Field::asInteger() const {
    const QVariant v = value();
    qint64 i;
    if (dsvalue::readInt(v, i))
        return int(i);
    if (const QString *s = dsvalue::textOf(v)) {
        double dd;
        if (dsvalue::parseNumber(*s, dd))
            return int(qRound64(dd));
    }
    return 0;
}

qint64 Field::asLargeInt() const {
    const QVariant v = value();
    qint64 i;
    if (dsvalue::readInt(v, i))
        return i;
    if (const QString *s = dsvalue::textOf(v)) {
        double dd;
        if (dsvalue::parseNumber(*s, dd))
            return qRound64(dd);
    }
    return 0;
}

double Field::asFloat() const {
    const QVariant v = value();
    double dd;
    if (dsvalue::readDouble(v, dd))
        return dd;
    if (const QString *s = dsvalue::textOf(v))
        if (dsvalue::parseNumber(*s, dd))
            return dd;
    return 0;
}

bool Field::asBoolean() const {
    const QVariant v = value();
    bool b;
    if (dsvalue::readBool(v, b))
        return b;
    if (const QString *s = dsvalue::textOf(v)) {
        const QString t = s->trimmed().toLower();
        return t == u"true" || t == u"1" || t == u"ja" || t == u"wahr";
    }
    return false;
}

QDate Field::asDate() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    QDateTime dt;
    if (const QString *s = dsvalue::textOf(v))
        if (dsvalue::parseDateTime(*s, dt))
            return dt.date();
    return {};
}

QDateTime Field::asDateTime() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return dt.timeSpec() == Qt::UTC ? dt : naiveDateTime(dt.date(), dt.time());
    }
    if (v.typeId() == QMetaType::QDate)
        return naiveDateTime(v.toDate());
    if (v.typeId() == QMetaType::QTime)
        return naiveDateTime(QDate(1899, 12, 30), v.toTime());
    QDateTime dt;
    if (const QString *s = dsvalue::textOf(v))
        if (dsvalue::parseDateTime(*s, dt))
            return dt;
    return {};
}

QString Field::displayText() const { return formatValue(value()); }

QString Field::formatValue(const QVariant &v) const {
    const auto cat = dsvalue::category(m_type);
    const bool money = m_currency && (cat == dsvalue::Category::Float || cat == dsvalue::Category::Integer);
    return dsvalue::toDisplay(v, m_type, money);
}

// ======================================================================== Dataset

Dataset::Dataset(QObject *owner, const QString &componentName) : QObject(owner), d(std::make_unique<Impl>(this)) {
    setObjectName(componentName);
}

Dataset::~Dataset() {
    if (m_masterSource)
        m_masterSource->m_details.removeAll(this);
    d->destroying = true;
    const QList<DataSource *> list = d->sources;
    d->sources.clear();
    for (DataSource *s : list) {
        s->m_dataset = nullptr;
        emit s->stateChanged();
        emit s->dataChanged();
        // Details of those sources now have a closed master.
        const QList<Dataset *> details = s->m_details;
        for (Dataset *det : details) {
            try {
                det->d->masterChanged();
            } catch (...) {
            }
        }
    }
    const QList<Field *> fields = m_fields;
    m_fields.clear();
    d->fieldCache.clear();
    for (Field *f : fields) {
        f->m_dataset = nullptr;
        delete f;
    }
}

QList<FieldDef> &Dataset::fieldDefs() {
    if (isActive())
        d->fail(QStringLiteral("Die Felddefinitionen können bei geöffneter Datenmenge nicht geändert werden."));
    return m_defs;
}

void Dataset::addFieldDef(const QString &name, FieldType type, int size, bool required) {
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    def.required = required;
    def.readOnly = type == FieldType::AutoInc;
    if (type == FieldType::BCD)
        def.precision = 32;
    fieldDefs().append(def);
}

int Dataset::findFieldDef(const QString &name) const {
    for (qsizetype i = 0; i < m_defs.size(); ++i)
        if (m_defs.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

Field *Dataset::findField(const QString &fieldName) const {
    // Filter events look fields up by name for every record: remembered per name.
    const auto it = d->fieldCache.constFind(fieldName);
    if (it != d->fieldCache.constEnd())
        return *it;
    Field *found = nullptr;
    for (Field *f : m_fields)
        if (f->m_fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
            found = f;
            break;
        }
    if (d->fieldCache.size() < 1024)
        d->fieldCache.insert(fieldName, found);
    return found;
}

Field *Dataset::fieldByName(const QString &fieldName) const {
    if (Field *f = findField(fieldName))
        return f;
    d->fail(QStringLiteral("Feld '%1' nicht gefunden").arg(fieldName));
}

bool Dataset::isActive() const { return m_state != DatasetState::Inactive; }

void Dataset::open() {
    if (isActive())
        return;
    if (!m_fileName.trimmed().isEmpty() && QFileInfo::exists(m_fileName)) {
        loadFromFile(m_fileName);
        return;
    }
    d->fail(QStringLiteral("Fehlender Daten-Provider oder Datenpaket"));
}

void Dataset::close() {
    if (!isActive())
        return;
    m_state = DatasetState::Inactive;
    m_modified = false;
    for (Field *f : std::as_const(m_fields)) {
        f->m_column = -1;
        f->m_calcSlot = -1;
    }
    d->deleteAutoFields();
    d->discard();
    d->emitState();
    d->emitData();
}

void Dataset::createDataSet() {
    close();
    if (m_defs.isEmpty()) {
        for (Field *f : std::as_const(m_fields)) {
            if (f->m_kind != FieldKind::Data && f->m_kind != FieldKind::InternalCalc)
                continue;
            FieldDef def;
            def.name = f->m_fieldName;
            def.type = f->m_type;
            def.size = (isTextType(f->m_type) && f->m_type != FieldType::Memo && f->m_type != FieldType::WideMemo) ||
                               f->m_type == FieldType::BCD
                           ? f->m_size
                           : 0;
            def.precision = f->m_type == FieldType::BCD ? (f->m_precision > 0 ? f->m_precision : 32) : 0;
            def.required = f->m_required;
            def.readOnly = f->m_readOnly;
            m_defs.append(def);
        }
        if (m_defs.isEmpty())
            d->fail(QStringLiteral("Die Datenmenge hat keine Felder."));
    }
    d->recs.clear();
    d->order.clear();
    d->orderMonotonic = d->orderMonoKnown = true;
    d->orderedDirty = true;
    d->autoIncNext = 1;
    d->params.clear();
    d->open();
}

// ---------------------------------------------------------------- files

void Dataset::loadFromFile(const QString &path) {
    const QString file = path.isEmpty() ? m_fileName : path;
    close();
    if (file.trimmed().isEmpty())
        d->fail(QStringLiteral("Kein Dateiname angegeben."));
    DataPacket packet = readDataPacketFile(file); // its failures name the file
    try {
        loadFromPacket(std::move(packet));
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("%1 (Datei %2)").arg(e.text(), QDir::toNativeSeparators(file)));
    }
}

void Dataset::saveToFile(const QString &path, XmlFormat format) {
    const QString file = path.isEmpty() ? m_fileName : path;
    d->checkActive();
    if (file.trimmed().isEmpty())
        d->fail(QStringLiteral("Kein Dateiname angegeben."));
    checkBrowseMode();
    writeDataPacketFile(file, toPacket(), format);
}

void Dataset::loadFromPacket(const DataPacket &packet) {
    DataPacket copy = packet;
    loadFromPacket(std::move(copy));
}

void Dataset::loadFromPacket(DataPacket &&packet) {
    close();
    m_defs = std::move(packet.fields);
    d->params = std::move(packet.params);
    try {
        d->takeRows(packet.rows);
    } catch (...) {
        d->discard();
        throw;
    }
    qint64 next = qMax<qint64>(1, packet.autoIncValue);
    for (qsizetype c = 0; c < m_defs.size(); ++c) {
        if (m_defs.at(c).type != FieldType::AutoInc)
            continue;
        for (const QVector<QVariant> &r : std::as_const(d->recs.v)) {
            qint64 i;
            if (dsvalue::readInt(r.at(c), i) && i >= next)
                next = i + 1;
        }
    }
    d->autoIncNext = next;
    d->open();
}

DataPacket Dataset::toPacket() const {
    DataPacket p;
    p.fields = m_defs;
    p.params = d->params;
    if (!isActive())
        return p;
    p.rows.reserve(qsizetype(d->order.size()));
    for (quint32 s : d->order)
        p.rows.append(d->recs.v[s]); // implicitly shared, no deep copy
    for (const FieldDef &def : m_defs)
        if (def.type == FieldType::AutoInc)
            p.autoIncValue = d->autoIncNext;
    return p;
}

// ---------------------------------------------------------------- editing

void Dataset::append() {
    d->checkActive();
    checkBrowseMode();
    if (beforeInsert)
        beforeInsert(*this);
    d->beginInsert(true);
}

void Dataset::insert() {
    d->checkActive();
    checkBrowseMode();
    if (beforeInsert)
        beforeInsert(*this);
    d->beginInsert(false);
}

void Dataset::edit() {
    d->checkActive();
    if (d->editing())
        return;
    if (d->cur < 0) { // nothing to edit: a new record, as users of such an engine expect
        append();
        return;
    }
    d->buf = d->recs.v[d->currentSlot()];
    m_state = DatasetState::Edit;
    m_modified = false;
    d->emitState();
}

void Dataset::post() {
    d->checkActive();
    if (!d->editing())
        return;
    for (Field *f : std::as_const(m_fields)) {
        if (f->m_kind != FieldKind::Data || f->m_column < 0 || f->m_type == FieldType::AutoInc || !f->m_required)
            continue;
        if (dsvalue::isNull(d->buf.at(f->m_column)))
            d->fail(QStringLiteral("Feld '%1' muss einen Wert haben").arg(f->displayLabel()));
    }
    const int oldRow = d->cur;
    qint64 slot = -1;
    bool appended = false;
    const bool eqFresh = d->eqIndexFresh();
    if (m_state == DatasetState::Insert) {
        slot = d->pendingSlot;
        for (qsizetype c = 0; c < m_defs.size(); ++c) {
            if (m_defs.at(c).type != FieldType::AutoInc)
                continue;
            qint64 given;
            if (dsvalue::readInt(d->buf.at(c), given)) {
                d->autoIncNext = qMax(d->autoIncNext, given + 1);
            } else {
                d->buf[c] = int(d->autoIncNext);
                ++d->autoIncNext;
            }
        }
        // Internal-calculated values go into the record with it.
        d->runCalc(&d->buf, &d->calcBuf, false);
        d->recs.v[qsizetype(slot)] = std::move(d->buf);
        d->recs.alive[size_t(slot)] = true;
        qsizetype pos = qsizetype(d->order.size());
        if (d->anchorSlot >= 0) {
            auto it = std::find(d->order.begin(), d->order.end(), quint32(d->anchorSlot));
            pos = it - d->order.begin();
        }
        appended = d->anchorSlot < 0;
        if (!appended)
            d->orderMonotonic = false; // a new slot before older ones
        d->order.insert(d->order.begin() + pos, quint32(slot));
        if (m_logChanges)
            d->log.push_back(LogEntry{LogEntry::Insert, quint32(slot), pos, {}});
        d->pendingSlot = -1;
        d->anchorSlot = -1;
        if (appended && d->canPlaceAppended()) {
            // Take the new record out of the row it was typed in and put it where the
            // order, filter and link place it: one entry moves, nothing is re-sorted.
            const int typedRow = d->rowOf(size_t(slot));
            d->view.erase(d->view.begin() + typedRow);
            d->viewPos[size_t(slot)] = -1;
            d->reindexFrom(size_t(typedRow));
            d->placeAppended(quint32(slot), eqFresh);
            {
                d->buf = QVector<QVariant>();
                ++d->dataGen;
                d->eqIndexKeep(eqFresh);
                if (d->rowOf(size_t(slot)) != typedRow)
                    ++d->viewGen; // the rows shown changed
                m_state = DatasetState::Browse;
                m_modified = false;
                d->restorePosition(slot, oldRow);
                d->bof = d->eof = d->view.empty();
                if (d->cur < 0 || qint64(d->currentSlot()) != slot)
                    d->calcCurrent();
                else
                    d->cacheSlot = -1;
                d->emitState();
                d->emitData();
                return;
            }
        }
    } else {
        slot = d->currentSlot();
        bool keysChanged = false;
        bool eqChanged = false;
        const QVector<QVariant> old = d->recs.v[qsizetype(slot)];
        if (m_modified) {
            d->runCalc(&d->buf, &d->calcBuf, false);
            QVector<QVariant> &vals = d->recs.v[qsizetype(slot)];
            for (const Key &k : d->indexKeys)
                keysChanged = keysChanged || dsvalue::compare(vals.at(k.col), d->buf.at(k.col), k.type) != 0;
            if (eqFresh) {
                const int c = d->eqIndex.col;
                eqChanged = dsvalue::compare(vals.at(c), d->buf.at(c), m_defs.at(c).type) != 0;
            }
            if (m_logChanges)
                d->log.push_back(LogEntry{LogEntry::Modify, quint32(slot), -1, vals});
            vals = std::move(d->buf);
        }
        d->buf = QVector<QVariant>();
        ++d->dataGen;
        m_state = DatasetState::Browse;
        m_modified = false;
        // The record keeps its row when its order keys are unchanged and it still
        // passes link and filter: no need to look at every other record.
        const bool filt = m_filtered && (d->filterPred || onFilterRecord);
        const QVariant *row = d->recs.v[size_t(slot)].constData();
        if (!keysChanged && !eqChanged && (!d->linkActive() || (d->linkHasKey && d->linkMatches(row))) &&
            (!filt || d->passesFilter(quint32(slot)))) {
            d->eqIndexKeep(eqFresh);
            d->cacheSlot = -1;
            d->emitState();
            d->emitData();
            return;
        }
        if (d->moveChanged(quint32(slot), old, keysChanged, eqFresh)) {
            d->eqIndexKeep(eqFresh);
        } else {
            d->orderedDirty = true;
            d->rebuildView();
        }
        d->restorePosition(slot, oldRow);
        if (d->cur >= 0)
            d->bof = d->eof = false;
        if (d->cur < 0 || qint64(d->currentSlot()) != slot)
            d->calcCurrent();
        d->emitState();
        d->emitData();
        return;
    }
    d->buf = QVector<QVariant>();
    // A record appended under a filter event: it goes into the index order at its
    // place; the view is worked out again (the event decides about every record).
    if (appended && !d->orderedDirty)
        d->insertOrdered(quint32(slot), false);
    else
        d->orderedDirty = true;
    ++d->dataGen;
    m_state = DatasetState::Browse;
    m_modified = false;
    d->rebuildView();
    d->restorePosition(slot, oldRow);
    d->bof = d->eof = false;
    if (d->view.empty())
        d->bof = d->eof = true;
    if (d->cur < 0 || qint64(d->currentSlot()) != slot)
        d->calcCurrent();
    else
        d->cacheSlot = -1;
    d->emitState();
    d->emitData();
}

void Dataset::cancel() {
    if (!d->editing())
        return;
    d->buf = QVector<QVariant>();
    const bool wasInsert = m_state == DatasetState::Insert;
    m_state = DatasetState::Browse;
    m_modified = false;
    if (wasInsert) {
        const int row = d->rowOf(size_t(d->pendingSlot));
        d->view.erase(d->view.begin() + row);
        d->viewPos[size_t(d->pendingSlot)] = -1;
        d->pendingSlot = d->anchorSlot = -1;
        d->reindexFrom(size_t(row));
        ++d->viewGen;
        d->cur = d->view.empty() ? -1 : qMin(row, int(d->view.size()) - 1);
        d->bof = d->eof = d->view.empty();
        d->calcCurrent();
        d->emitState();
        d->emitData();
        d->fireAfterScroll();
        return;
    }
    d->calcCurrent();
    d->emitState();
    d->emitData();
}

void Dataset::remove() {
    d->checkActive();
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (d->cur < 0)
        d->fail(QStringLiteral("Die Datenmenge ist leer; es gibt keinen Datensatz zum Löschen."));
    const bool wasEdit = m_state == DatasetState::Edit;
    d->buf = QVector<QVariant>();
    m_state = DatasetState::Browse;
    m_modified = false;
    const quint32 slot = d->currentSlot();
    const bool eqFresh = d->eqIndexFresh();
    if (eqFresh)
        d->eqIndexRemove(slot);
    const auto it = std::find(d->order.begin(), d->order.end(), slot);
    const qsizetype pos = it - d->order.begin();
    if (it != d->order.end())
        d->order.erase(it);
    if (!d->orderedDirty) {
        const auto jt = std::find(d->ordered.begin(), d->ordered.end(), slot);
        if (jt != d->ordered.end())
            d->ordered.erase(jt);
        ++d->orderVersion;
    }
    d->recs.alive[slot] = false;
    if (m_logChanges)
        d->log.push_back(LogEntry{LogEntry::Delete, slot, pos, {}});
    else
        d->recs.v[slot] = QVector<QVariant>();
    const int row = d->cur;
    d->view.erase(d->view.begin() + row);
    d->viewPos[slot] = -1;
    d->reindexFrom(size_t(row));
    ++d->viewGen;
    ++d->dataGen;
    d->eqIndexKeep(eqFresh);
    const bool wasLast = row >= int(d->view.size());
    d->cur = d->view.empty() ? -1 : qMin(row, int(d->view.size()) - 1);
    d->bof = d->view.empty();
    d->eof = d->view.empty() || wasLast;
    d->calcCurrent();
    if (wasEdit)
        d->emitState();
    d->emitData();
    d->fireAfterScroll();
}

void Dataset::checkBrowseMode() {
    if (!isActive() || !d->editing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

// ---------------------------------------------------------------- navigation

void Dataset::first() {
    d->checkActive();
    checkBrowseMode();
    d->cur = d->view.empty() ? -1 : 0;
    d->bof = true;
    d->eof = d->view.empty();
    d->moved(true);
}

void Dataset::next() {
    d->checkActive();
    checkBrowseMode();
    if (d->cur + 1 < int(d->view.size())) {
        ++d->cur;
        d->bof = d->eof = false;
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
        d->bof = d->eof = false;
        d->moved(true);
    } else {
        d->bof = true;
    }
}

void Dataset::last() {
    d->checkActive();
    checkBrowseMode();
    d->cur = int(d->view.size()) - 1;
    d->eof = true;
    d->bof = d->view.empty();
    d->moved(true);
}

bool Dataset::eof() const { return !isActive() || (!d->editing() && d->eof); }
bool Dataset::bof() const { return !isActive() || (!d->editing() && d->bof); }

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
    d->bof = d->eof = false;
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
    d->bof = d->eof = false;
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
            d->bof = d->eof = false;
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
    QVector<QVariant> &vals = d->recs.v[slot];
    if (qint64(slot) == d->pendingSlot)
        return {};
    if (d->hasCalc && onCalcFields &&
        (field->m_kind == FieldKind::Calculated || field->m_kind == FieldKind::InternalCalc)) {
        if (d->cacheSlot != qint64(slot) || d->cacheGen != d->dataGen) {
            d->runCalc(&vals, &d->cacheCalc, true);
            d->cacheSlot = slot;
            d->cacheGen = d->dataGen;
        }
        if (field->m_kind == FieldKind::Calculated)
            return field->m_calcSlot >= 0 && field->m_calcSlot < d->cacheCalc.size()
                       ? d->cacheCalc.at(field->m_calcSlot)
                       : QVariant();
    }
    if (field->m_column < 0 || field->m_column >= vals.size())
        return {};
    const QVariant &v = vals.at(field->m_column);
    return dsvalue::isNull(v) ? QVariant() : v;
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

// ---------------------------------------------------------------- aggregates, change log

void Dataset::setAggregatesActive(bool on) { m_aggregatesActive = on; }

int Dataset::changeCount() const { return int(d->log.size()); }

void Dataset::mergeChangeLog() {
    d->log.clear();
    d->freeDeadSlots();
}

void Dataset::cancelUpdates() {
    if (!isActive())
        return;
    cancel();
    if (d->log.empty())
        return;
    const qint64 slot = d->cur >= 0 ? qint64(d->currentSlot()) : -1;
    const int row = d->cur;
    for (auto it = d->log.rbegin(); it != d->log.rend(); ++it)
        d->undo(*it);
    d->log.clear();
    d->freeDeadSlots();
    d->orderedDirty = true;
    ++d->dataGen;
    d->rebuildView();
    d->restorePosition(slot, row);
    const bool changed = d->cur < 0 || qint64(d->currentSlot()) != slot;
    d->moved(changed);
}

// ---------------------------------------------------------------- controls

void Dataset::disableControls() {
    if (m_disableCount++ == 0) {
        d->pendingState = false;
        d->stateAtDisable = m_state;
    }
}

void Dataset::enableControls() {
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (d->pendingState || d->stateAtDisable != m_state)
        d->emitState();
    d->pendingState = false;
    d->emitData();
}

void Dataset::attachSource(DataSource *s) {
    if (!s)
        return;
    if (!d->sources.contains(s))
        d->sources.append(s);
    if (s->m_dataset != this)
        s->setDataSet(this);
}

void Dataset::detachSource(DataSource *s) {
    d->sources.removeAll(s);
    if (s && s->m_dataset == this)
        s->setDataSet(nullptr);
}

// ======================================================================== DataSource

DataSource::DataSource(QObject *owner, const QString &componentName) : QObject(owner) {
    setObjectName(componentName);
}

DataSource::~DataSource() {
    if (m_dataset)
        m_dataset->d->sources.removeAll(this);
    m_dataset = nullptr;
    const QList<Dataset *> details = m_details;
    m_details.clear();
    for (Dataset *det : details) {
        det->m_masterSource = nullptr;
        try {
            // Without master the link no longer restricts the detail.
            if (det->isActive()) {
                det->d->linkKeys.clear();
                det->d->linkHasKey = false;
                det->d->rebuildView();
                det->d->moveToFirstAfterChange();
            }
        } catch (...) {
        }
    }
}

void DataSource::setDataSet(Dataset *ds) {
    if (ds == m_dataset)
        return;
    Dataset *old = m_dataset;
    m_dataset = ds;
    if (old)
        old->d->sources.removeAll(this);
    if (ds && !ds->d->sources.contains(this))
        ds->d->sources.append(this);
    emit stateChanged();
    emit dataChanged();
    const QList<Dataset *> details = m_details;
    for (Dataset *det : details)
        det->d->masterChanged();
}

DatasetState DataSource::state() const { return m_dataset ? m_dataset->state() : DatasetState::Inactive; }
