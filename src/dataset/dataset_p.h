#pragma once
// The private side of Dataset, shared by the files of the engine: the stored records
// and their change log (dataset_records.cpp), the view on them with filter, index
// order and master link (dataset_view.cpp), and calculated fields and aggregates
// (dataset_calc.cpp). Field objects, notifications and data sources are in
// dataset.cpp. Only these files include it.
#include "dataset.h"

#include "aggregate.h"
#include "datapacket.h"
#include "filterexpr.h"

#include <QCollator>
#include <QHash>

#include <functional>
#include <memory>
#include <vector>

// A named namespace, not an anonymous one: Dataset::Impl holds these and is seen by
// several files.
namespace dsdataset {

// The stored records by slot: their values and whether each is alive. Slots are
// never reused, so a slot number is a stable identity (bookmarks) for the whole time
// the dataset is open. A loaded table is taken over as it is.
struct RecStore {
    RowTable v;
    std::vector<bool> alive;

    size_t size() const { return v.size(); }
    void clear() {
        v.clear();
        alive.clear();
    }
    void append() {
        v.appendNull();
        alive.push_back(false);
    }
};

struct Key {
    int col;
    FieldType type;
};

} // namespace dsdataset

using dsdataset::Key;
using dsdataset::RecStore;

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
    bool eof = true;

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
        bool stored;             // vals is a copy of the stored record `slot` (no edit buffer)
        qint64 slot = -1;
    };
    Ctx *ctx = nullptr;
    qint64 cacheSlot = -1;
    quint64 cacheGen = 0;
    QVector<QVariant> cacheCalc;

    qint64 autoIncNext = 1;
    int changes = 0; // records posted or removed since the last merge (or load)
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

    // On a closed dataset; one closed because its file did not load names that failure.
    [[noreturn]] void failClosed() const;
    void checkActive() const {
        if (q->m_state == DatasetState::Inactive)
            failClosed();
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

    dsfilter::Column resolveColumn(const QString &name) const;
    Key keyFor(const QString &name) const;

    // ------------------------------------------------------------ notifications
    void emitData();
    void emitRecord(Field *f);
    void emitState();
    void notifyDetails();
    void fireAfterScroll();

    // ------------------------------------------------------------ calculated fields
    struct CtxGuard {
        Impl *d;
        Ctx *saved;
        CtxGuard(Impl *impl, Ctx *c) : d(impl), saved(impl->ctx) { d->ctx = c; }
        ~CtxGuard() { d->ctx = saved; }
    };

    void runCalc(QVector<QVariant> *vals, QVector<QVariant> *calc, bool stored, qint64 slot = -1);
    void calcCurrent();

    // ------------------------------------------------------------ order, filter, link
    void ensureOrdered();
    bool sortByNumbers();
    bool linkActive() const;
    bool linkMatches(quint32 slot) const;
    bool passesFilter(quint32 slot);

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

    void eqIndexAdd(quint32 slot, bool bySlot);
    void eqIndexRemove(quint32 slot);
    const std::vector<quint32> *withValue(int col, qint64 value);
    bool filterKey(int &col, qint64 &value);
    void rebuildView();
    void setView(std::vector<quint32> &&next);
    void reindex();
    void reindexFrom(size_t row);
    int rowOf(size_t slot);
    bool keyLess(quint32 a, quint32 b) const;
    int compareCells(quint32 a, quint32 b, const Key &k, const QCollator *coll) const;

    // A record appended to the stored order and just posted: it goes into the index
    // order and the view at its place, after every record with equal keys, exactly
    // where a full rebuild would put it, without looking at the other records one by
    // one. Only while the index order is up to date and no filter event decides.
    bool canPlaceAppended() const { return !orderedDirty; }

    bool monotonic();
    bool orderLess(quint32 a, quint32 b) const;
    bool moveChanged(quint32 slot, QVector<QVariant> old, bool keysChanged, bool eqFresh);
    void insertOrdered(quint32 slot, bool eqFresh);
    void placeAppended(quint32 slot, bool eqFresh);
    quint32 currentSlot() const { return cur >= 0 ? view[size_t(cur)] : quint32(-1); }
    void restorePosition(qint64 slot, int fallback);
    void compileFilter();
    void compileIndex();
    void compileLink();
    bool masterKey(QVector<QVariant> &out) const;
    void masterChanged();
    void moveToFirstAfterChange();

    // ------------------------------------------------------------ moves
    void moved(bool fire);

    // ------------------------------------------------------------ aggregates
    QVariant aggregateValue(const Field *f);

    // ------------------------------------------------------------ open / close
    void bindFields();
    void bindColumn(Field *f);
    void deleteAutoFields();
    void discard();
    void open();
    // Takes the rows over after checking each; `autoIncAbove` rises above every
    // auto-increment value in them.
    void takeRows(QList<QVector<QVariant>> &rows, qint64 &autoIncAbove);
    void takeTable(RowTable &&table, qint64 &autoIncAbove);
    void load(DataPacket &packet, const std::function<void(qint64 &)> &take);
    DataPacket packetHead() const;

    // ------------------------------------------------------------ new records
    void beginInsert(bool atEnd);
    // append() and insert(): a pending edit is finished and beforeInsert may refuse
    // the new record before it is begun.
    void newRecord(bool atEnd);

    // ------------------------------------------------------------ change log
};
