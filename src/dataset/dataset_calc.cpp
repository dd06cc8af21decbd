// Calculated fields (the values the calc handler sets, for the current record and
// for any row shown) and aggregate fields over the records shown.
#include "dataset.h"
#include "dataset_p.h"

// ======================================================================== Dataset::Impl

// ---------------------------------------------------------------- calculated fields

void Dataset::Impl::runCalc(QVector<QVariant> *vals, QVector<QVariant> *calc, bool stored, qint64 slot) {
    // The buffer is reset to calcCount nulls before anything else, so a dataset without calculated
    // fields or without a handler still yields a buffer of the right width with every value null.
    calc->fill(QVariant(), calcCount);
    if (!hasCalc || !q->onCalcFields)
        return;
    // CtxGuard points field reads at these buffers while the handler runs, and restores the
    // previous context on return or throw, so a run started inside another hands the outer one its
    // context back.
    Ctx c{vals, calc, stored, slot};
    CtxGuard g(this, &c);
    // The handler is called through a copy, so it can replace onCalcFields while it runs.
    const auto handler = q->onCalcFields;
    handler(*q);
}

void Dataset::Impl::calcCurrent() {
    cacheSlot = -1;
    if (!hasCalc || cur < 0) {
        calcBuf.fill(QVariant(), calcCount);
        return;
    }
    // While editing, the handler reads the unposted edit buffer directly. In browse it reads a
    // copy of the stored row under the cursor, flagged as stored with its slot.
    if (editing()) {
        runCalc(&buf, &calcBuf, false);
    } else {
        const quint32 slot = view[size_t(cur)];
        QVector<QVariant> vals = recs.v.row(slot);
        runCalc(&vals, &calcBuf, true, slot);
    }
}

// ---------------------------------------------------------------- aggregates

QVariant Dataset::Impl::aggregateValue(const Field *f) {
    // A null result covers a closed dataset, aggregates switched off, an inactive field or a blank
    // expression.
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
            // The entry is dropped before fail throws. The next call then compiles again instead
            // of finding a half-set cache entry.
            aggs.remove(f);
            fail(QStringLiteral("Aggregatfeld '%1': %2").arg(f->m_fieldName, e.text()));
        }
        c.text = f->m_expression;
        // Impl's dataGen starts at 1 and only rises, so 0 never matches and the new expression is
        // always evaluated.
        c.dataGen = 0;
    }
    if (c.dataGen == dataGen && c.viewGen == viewGen)
        return c.value;
    // The record being inserted is left out. With view {4, 7, 9} and pendingSlot 9, only slots 4
    // and 7 are aggregated.
    std::vector<quint32> rows;
    rows.reserve(view.size());
    for (quint32 s : view)
        if (qint64(s) != pendingSlot)
            rows.push_back(s);
    c.value = dsaggregate::evaluate(*c.expr, recs.v, rows);
    c.dataGen = dataGen;
    c.viewGen = viewGen;
    return c.value;
}

// ======================================================================== Dataset

// ---------------------------------------------------------------- aggregates

void Dataset::setAggregatesActive(bool on) { m_aggregatesActive = on; }
