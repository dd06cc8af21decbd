// The stored records of a dataset and their change log: opening and closing,
// loading and saving, editing (append, insert, edit, post, cancel, remove), the
// auto-increment values, and taking logged changes back.
#include "dataset.h"
#include "dataset_p.h"

#include "datapacket.h"
#include "fieldvalue.h"
#include "ladefehler.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <numeric>

namespace {

// Field types that share one value representation and may therefore be bound to
// each other's columns.
int typeGroup(FieldType t) {
    // String and WideString both give 1, so such a field binds to either column. Any type outside
    // the four groups gets 100 plus its own value and matches only itself.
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

} // namespace

// ======================================================================== Dataset::Impl

// ---------------------------------------------------------------- open / close

void Dataset::Impl::bindFields() {
    // Columns get fields of their own only when every field present was made here earlier, or
    // there are none. Each made field copies the declaration's precision, required flag and
    // read-only flag.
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
    // Bindings are redone on every open. Each Calculated field takes the next calcBuf slot, so
    // three of them get 0, 1 and 2 and calcCount becomes 3. Aggregate fields get neither a column
    // nor a slot.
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

void Dataset::Impl::bindColumn(Field *f) {
    // A field without a declared column of its name, or with a type in another group than the
    // column's, fails the open with an AppError that names the field.
    const int col = q->findFieldDef(f->m_fieldName);
    if (col < 0)
        fail(QStringLiteral("Feld '%1' nicht gefunden").arg(f->m_fieldName));
    const FieldDef &def = q->m_defs.at(col);
    if (typeGroup(def.type) != typeGroup(f->m_type))
        fail(QStringLiteral("Feld '%1' hat den falschen Typ (erwartet: %2, gespeichert: %3)")
                 .arg(f->m_fieldName, fieldTypeName(f->m_type), fieldTypeName(def.type)));
    f->m_column = col;
}

void Dataset::Impl::deleteAutoFields() {
    // The list is copied and emptied first. fieldCache is cleared because it may still hold
    // pointers to the fields being deleted.
    const QList<Field *> list = autoFields;
    autoFields.clear();
    for (Field *f : list) {
        q->m_fields.removeOne(f);
        fieldCache.clear();
        f->m_dataset = nullptr;
        delete f;
    }
}

void Dataset::Impl::discard() {
    recs.clear();
    order.clear();
    orderMonotonic = orderMonoKnown = true;
    ordered.clear();
    orderedDirty = true;
    view.clear();
    viewPos.clear();
    viewPosValid = 0;
    cur = -1;
    eof = true;
    buf.clear();
    pendingSlot = anchorSlot = -1;
    calcBuf.clear();
    cacheSlot = -1;
    changes = 0;
    filterPred.reset();
    indexKeys.clear();
    linkKeys.clear();
    linkValues.clear();
    linkHasKey = false;
    aggs.clear();
    // The generations are raised, never reset, so no cached aggregate or equality index can match
    // old data again.
    ++dataGen;
    ++viewGen;
}

// Opens on the records in `recs` (stored order `order`); on failure the dataset
// is closed again.
void Dataset::Impl::open() {
    // If binding or compiling filter, index or link throws, bindings and made fields are undone
    // and the records discarded before the error goes on.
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
    // Browse is set before the view is built. If building fails, close(), which does nothing on an
    // inactive dataset, can still take everything down.
    q->m_state = DatasetState::Browse;
    q->m_modified = false;
    try {
        linkHasKey = linkActive() && masterKey(linkValues);
        rebuildView();
        // The cursor starts on the first shown row, or at -1 with eof when nothing is shown.
        cur = view.empty() ? -1 : 0;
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

void Dataset::Impl::takeRows(QList<QVector<QVariant>> &rows, qint64 &autoIncAbove) {
    const qsizetype width = q->m_defs.size();
    // All rows are checked before any is taken. Counting is from 1: a third row with 4 of 5 values
    // is reported as record 3.
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows.at(i).size() != width)
            fail(QStringLiteral("Datensatz %1 hat %2 Werte, erwartet sind %3.").arg(i + 1).arg(rows.at(i).size()).arg(width));
    RowTable table{int(width)};
    for (QVector<QVariant> &r : rows) {
        table.appendRow(r.constData());
        r = QVector<QVariant>(); // each record is held once: given back as it is taken over
    }
    rows = {};
    takeTable(std::move(table), autoIncAbove);
}

void Dataset::Impl::takeTable(RowTable &&table, qint64 &autoIncAbove) {
    const int width = int(q->m_defs.size());
    if (table.width() != width)
        fail(QStringLiteral("Die Datensätze haben %1 Werte, erwartet sind %2.").arg(table.width()).arg(width));
    // autoIncAbove ends one above the largest readable AutoInc value, never below its start.
    // Values 3, 9, 5 from a start of 1 give 10, while a start of 12 stays 12.
    for (int c = 0; c < width; ++c) {
        if (q->m_defs.at(c).type != FieldType::AutoInc)
            continue;
        for (size_t r = 0; r < table.size(); ++r) {
            qint64 v;
            if (table.readInt(r, c, v) && v >= autoIncAbove)
                autoIncAbove = v + 1;
        }
    }
    // Every taken row is alive and the stored order is slots 0..n-1, which is ascending, so the
    // index order only has to be rebuilt.
    recs.v = std::move(table);
    recs.alive.assign(recs.size(), true);
    order.resize(recs.size());
    std::iota(order.begin(), order.end(), quint32(0));
    orderMonotonic = orderMonoKnown = true;
    orderedDirty = true;
}

// ---------------------------------------------------------------- new records

// A new record shown at the end (append) or before the current record, in insert
// state, with the master's key and then the OnNewRecord defaults.
void Dataset::Impl::beginInsert(bool atEnd) {
    // Append, or insert on an empty view, adds the row at the end with no anchor. Insert otherwise
    // takes the cursor's row and remembers that record. With the cursor on row 2 showing slot 8,
    // the new slot goes to row 2 and anchorSlot is 8.
    const int pos = atEnd || cur < 0 ? int(view.size()) : cur;
    anchorSlot = atEnd || cur < 0 ? -1 : qint64(currentSlot());
    // The new slot is always past every existing one, and recs.append adds it as a null row not
    // yet alive.
    const quint32 slot = quint32(recs.size());
    recs.append();
    view.insert(view.begin() + pos, slot);
    // Rows from pos onward moved down one, so their view positions are refreshed from there.
    reindexFrom(size_t(pos));
    ++viewGen;
    pendingSlot = slot;
    cur = pos;
    eof = false;
    buf = QVector<QVariant>(q->m_defs.size());
    q->m_state = DatasetState::Insert;
    cacheSlot = -1;
    // With an active link and a master key, the link columns are filled from the master's values
    // before OnNewRecord runs, so the handler can still override them.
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
        // If OnNewRecord or the calc handler throws, cancel removes the pending row again before
        // the error goes on.
        q->cancel();
        throw;
    }
    emitData();
    fireAfterScroll();
}

// ---------------------------------------------------------------- change log

// ======================================================================== Dataset

namespace {
// Kept as a property of the object, so that the rule needs no change of the class
// every part of the program includes.
constexpr char kLadeFehler[] = "kuravioLadeFehler";
} // namespace

void SetzeLadeFehler(Dataset &dataset, const QString &grund) {
    // An empty reason stores an invalid QVariant, so LadeFehler afterwards returns an empty
    // string.
    dataset.setProperty(kLadeFehler, grund.isEmpty() ? QVariant() : QVariant(grund));
}

QString LadeFehler(const Dataset &dataset) { return dataset.property(kLadeFehler).toString(); }

void Dataset::Impl::failClosed() const {
    // A recorded load failure is thrown as it is, without the dataset-name prefix, instead of the
    // general closed-dataset message.
    if (const QString grund = LadeFehler(*q); !grund.isEmpty())
        throw AppError(grund);
    fail(QStringLiteral("Die Operation ist bei geschlossener Datenmenge nicht möglich."));
}

void Dataset::open() {
    if (isActive())
        return;
    // Only an existing file under m_fileName can be opened here. Everything else fails, and an
    // active dataset stays as it is.
    if (!m_fileName.trimmed().isEmpty() && QFileInfo::exists(m_fileName)) {
        loadFromFile(m_fileName);
        return;
    }
    d->fail(QStringLiteral("Fehlender Daten-Provider oder Datenpaket"));
}

void Dataset::close() {
    if (!isActive())
        return;
    // Inactive is set first, then bindings are cleared, made fields deleted and the records
    // discarded. Listeners hear of it last.
    m_state = DatasetState::Inactive;
    m_modified = false;
    m_loadWarnings.clear();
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
    // Opening empty would replace the records of the file that did not load.
    if (const QString grund = LadeFehler(*this); !grund.isEmpty())
        throw AppError(grund);
    close();
    // Without declarations they are derived from the Data and InternalCalc field objects. Size is
    // kept only for non-memo text types and BCD, and a BCD field without precision gets 32. A
    // String of size 40 keeps 40, while a Memo gets 0.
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
    // The dataset starts from an empty table of the declared width, with numbering back at 1 and
    // no parameters.
    d->recs.v.reset(int(m_defs.size()));
    d->recs.alive.clear();
    d->order.clear();
    d->orderMonotonic = d->orderMonoKnown = true;
    d->orderedDirty = true;
    d->autoIncNext = 1;
    d->params.clear();
    d->open();
}

// ---------------------------------------------------------------- files

void Dataset::loadFromFile(const QString &path) {
    // An empty path means m_fileName. The dataset is closed before the name is checked, so even a
    // failing call leaves it closed.
    const QString file = path.isEmpty() ? m_fileName : path;
    close();
    if (file.trimmed().isEmpty())
        d->fail(QStringLiteral("Kein Dateiname angegeben."));
    loadFromPacket(readDataPacketFileCompact(file), file); // reading failures name the file
}

void Dataset::loadFromPacket(DataPacket &&packet, const QString &file) {
    close();
    try {
        loadFromPacket(std::move(packet));
    } catch (const AppError &e) {
        // Only AppError messages are extended, with the file's native path in parentheses. Other
        // exceptions pass unchanged.
        throw AppError(QStringLiteral("%1 (Datei %2)").arg(e.text(), QDir::toNativeSeparators(file)));
    }
}

void Dataset::loadFromPacket(CompactPacket &&packet, const QString &file) {
    close();
    try {
        // The compact packet hands its table over whole through takeTable, not row by row.
        d->load(packet.packet, [&](qint64 &next) { d->takeTable(std::move(packet.table), next); });
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("%1 (Datei %2)").arg(e.text(), QDir::toNativeSeparators(file)));
    }
}

void Dataset::saveToFile(const QString &path, XmlFormat format) {
    const QString file = path.isEmpty() ? m_fileName : path;
    d->checkActive();
    if (file.trimmed().isEmpty())
        d->fail(QStringLiteral("Kein Dateiname angegeben."));
    // A pending edit is posted or cancelled first, so the file holds only posted records, in
    // stored order.
    checkBrowseMode();
    writeDataPacketFile(file, toCompactPacket(), format);
}

void Dataset::loadFromPacket(const DataPacket &packet) {
    // The copy keeps the caller's packet intact, because takeRows empties the rows it takes.
    DataPacket copy = packet;
    loadFromPacket(std::move(copy));
}

void Dataset::loadFromPacket(DataPacket &&packet) {
    close();
    d->load(packet, [&](qint64 &next) { d->takeRows(packet.rows, next); });
}

// Takes the declarations of `packet` and the records `take` gives, and opens.
void Dataset::Impl::load(DataPacket &packet, const std::function<void(qint64 &)> &take) {
    q->m_defs = std::move(packet.fields);
    params = std::move(packet.params);
    // Numbering starts at the packet's value but at least 1. take then lifts it above every stored
    // AutoInc value. If take throws, the records are discarded, though m_defs and params already
    // come from the packet.
    qint64 next = qMax<qint64>(1, packet.autoIncValue);
    try {
        take(next);
    } catch (...) {
        discard();
        throw;
    }
    autoIncNext = next;
    q->m_loadWarnings = std::move(packet.warnings);
    // A successful take clears any earlier load-failure mark before opening.
    SetzeLadeFehler(*q, {});
    open();
}

// A packet of this dataset without its records: declarations, parameters and, while
// open, the next auto-increment value.
DataPacket Dataset::Impl::packetHead() const {
    DataPacket p;
    p.fields = q->m_defs;
    p.params = params;
    // autoIncValue is set only while open and only when some column is AutoInc.
    if (q->isActive())
        for (const FieldDef &def : q->m_defs)
            if (def.type == FieldType::AutoInc)
                p.autoIncValue = autoIncNext;
    return p;
}

CompactPacket Dataset::toCompactPacket() const {
    CompactPacket p;
    p.packet = d->packetHead();
    if (isActive())
        p.table = d->recs.v.select(d->order);
    return p;
}

QVector<QVariant> Dataset::storedColumn(int column) const {
    QVector<QVariant> out;
    // A closed dataset or a column outside 0..width-1 gives an empty vector.
    if (!isActive() || column < 0 || column >= d->recs.v.width())
        return out;
    out.reserve(qsizetype(d->order.size()));
    for (quint32 s : d->order)
        out.append(d->recs.v.value(s, column));
    return out;
}

void Dataset::forEachStored(const std::function<void(const RowTable &, size_t)> &visit) const {
    if (!isActive())
        return;
    for (quint32 s : d->order)
        visit(d->recs.v, s);
}

DataPacket Dataset::toPacket() const {
    DataPacket p = d->packetHead();
    if (!isActive())
        return p;
    p.rows.reserve(qsizetype(d->order.size()));
    for (quint32 s : d->order)
        p.rows.append(d->recs.v.row(s));
    return p;
}

// ---------------------------------------------------------------- editing

void Dataset::Impl::newRecord(bool atEnd) {
    checkActive();
    q->checkBrowseMode();
    // beforeInsert runs after any pending edit is finished. If it throws, no record is begun.
    if (q->beforeInsert)
        q->beforeInsert(*q);
    beginInsert(atEnd);
}

void Dataset::append() { d->newRecord(true); }

void Dataset::insert() { d->newRecord(false); }

void Dataset::edit() {
    d->checkActive();
    if (d->editing())
        return;
    if (d->cur < 0) { // nothing to edit: a new record, as users of such an engine expect
        append();
        return;
    }
    // The buffer is a copy of the stored row. m_modified starts false, so an untouched edit is
    // cancelled rather than posted by checkBrowseMode.
    d->buf = d->recs.v.row(d->currentSlot());
    m_state = DatasetState::Edit;
    m_modified = false;
    d->emitState();
}

void Dataset::post() {
    d->checkActive();
    if (!d->editing())
        return;
    if (beforePost)
        beforePost(*this); // throwing refuses the post; the record stays in edit
    // Only bound Data fields marked required are checked. AutoInc fields are exempt because
    // postRecord numbers them.
    for (Field *f : std::as_const(m_fields)) {
        if (f->m_kind != FieldKind::Data || f->m_column < 0 || f->m_type == FieldType::AutoInc || !f->m_required)
            continue;
        if (dsvalue::isNull(d->buf.at(f->m_column)))
            d->fail(QStringLiteral("Feld '%1' muss einen Wert haben").arg(f->displayLabel()));
    }
    if (beforeStore) {
        QVector<QVariant> values = d->buf;
        beforeStore(*this, values);
        for (qsizetype c = 0; c < m_defs.size() && c < values.size(); ++c) {
            // Only columns whose nullness or value beforeStore changed are converted to the
            // column's type and written back. A shorter returned vector leaves the remaining
            // columns unchanged.
            if (dsvalue::isNull(values.at(c)) == dsvalue::isNull(d->buf.at(c)) && values.at(c) == d->buf.at(c))
                continue;
            d->buf[c] = dsvalue::convert(values.at(c), m_defs.at(c).type, m_defs.at(c).size, m_defs.at(c).name);
            m_modified = true;
        }
    }
    postRecord();
    if (afterPost)
        afterPost(*this);
}

void Dataset::postRecord() {
    const int oldRow = d->cur;
    qint64 slot = -1;
    bool appended = false;
    // Freshness is read before dataGen rises. The record moves below keep the equality index valid
    // through eqIndexKeep.
    const bool eqFresh = d->eqIndexFresh();
    if (m_state == DatasetState::Insert) {
        slot = d->pendingSlot;
        for (qsizetype c = 0; c < m_defs.size(); ++c) {
            if (m_defs.at(c).type != FieldType::AutoInc)
                continue;
            qint64 given;
            // A given value is kept and numbering moves past it; an empty one gets the next
            // number. With autoIncNext 5, a record with 12 keeps it and next becomes 13, while one
            // without gets 5 and next becomes 6.
            if (dsvalue::readInt(d->buf.at(c), given)) {
                d->autoIncNext = qMax(d->autoIncNext, given + 1);
            } else {
                d->buf[c] = int(d->autoIncNext);
                ++d->autoIncNext;
            }
        }
        // Internal-calculated values go into the record with it.
        d->runCalc(&d->buf, &d->calcBuf, false);
        d->recs.v.setRow(size_t(slot), d->buf.constData());
        d->recs.alive[size_t(slot)] = true;
        qsizetype pos = qsizetype(d->order.size());
        // With an anchor, the new slot goes into stored order just before it; without one it goes
        // at the end.
        if (d->anchorSlot >= 0) {
            auto it = std::find(d->order.begin(), d->order.end(), quint32(d->anchorSlot));
            pos = it - d->order.begin();
        }
        appended = d->anchorSlot < 0;
        if (!appended)
            d->orderMonotonic = false; // a new slot before older ones
        d->order.insert(d->order.begin() + pos, quint32(slot));
        if (m_logChanges)
            ++d->changes;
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
                // viewGen rises only when the record ended up in another row than the one it was
                // typed in.
                if (d->rowOf(size_t(slot)) != typedRow)
                    ++d->viewGen; // the rows shown changed
                m_state = DatasetState::Browse;
                m_modified = false;
                d->restorePosition(slot, oldRow);
                d->eof = d->view.empty();
                // When the cursor stays on the posted record, calcBuf still holds the values
                // computed just before storing, so only the slot cache is dropped.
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
        // The old values are kept to compare order keys and the equality column. Only a modified
        // record is recalculated, written back and counted as a change.
        const QVector<QVariant> old = d->recs.v.row(size_t(slot));
        if (m_modified) {
            d->runCalc(&d->buf, &d->calcBuf, false);
            for (const Key &k : d->indexKeys)
                keysChanged = keysChanged || dsvalue::compare(old.at(k.col), d->buf.at(k.col), k.type) != 0;
            if (eqFresh) {
                const int c = d->eqIndex.col;
                eqChanged = dsvalue::compare(old.at(c), d->buf.at(c), m_defs.at(c).type) != 0;
            }
            if (m_logChanges)
                ++d->changes;
            d->recs.v.setRow(size_t(slot), d->buf.constData());
        }
        d->buf = QVector<QVariant>();
        ++d->dataGen;
        m_state = DatasetState::Browse;
        m_modified = false;
        // The record keeps its row when its order keys are unchanged and it still
        // passes link and filter: no need to look at every other record.
        const bool filt = m_filtered && (d->filterPred || onFilterRecord);
        // With unchanged keys and equality column, and a record that still passes link and filter,
        // the record keeps its row and the view is left as it was.
        if (!keysChanged && !eqChanged && (!d->linkActive() || (d->linkHasKey && d->linkMatches(quint32(slot)))) &&
            (!filt || d->passesFilter(quint32(slot)))) {
            d->eqIndexKeep(eqFresh);
            d->cacheSlot = -1;
            d->emitState();
            d->emitData();
            return;
        }
        // Otherwise moveChanged tries to shift just this record. Failing that, the index order is
        // marked dirty and the whole view is rebuilt.
        if (d->moveChanged(quint32(slot), old, keysChanged, eqFresh)) {
            d->eqIndexKeep(eqFresh);
        } else {
            d->orderedDirty = true;
            d->rebuildView();
        }
        d->restorePosition(slot, oldRow);
        if (d->cur >= 0)
            d->eof = false;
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
    // This path rebuilds the view from scratch; eof then only tells whether anything is shown.
    d->rebuildView();
    d->restorePosition(slot, oldRow);
    d->eof = false;
    if (d->view.empty())
        d->eof = true;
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
        // Cancelling an insert removes the typed row and keeps the cursor at that row, or on the
        // new last row. Cancelling at row 5 of 6 leaves 5 rows with the cursor at 4.
        const int row = d->rowOf(size_t(d->pendingSlot));
        d->view.erase(d->view.begin() + row);
        d->viewPos[size_t(d->pendingSlot)] = -1;
        d->pendingSlot = d->anchorSlot = -1;
        d->reindexFrom(size_t(row));
        ++d->viewGen;
        d->cur = d->view.empty() ? -1 : qMin(row, int(d->view.size()) - 1);
        d->eof = d->view.empty();
        d->calcCurrent();
        d->emitState();
        d->emitData();
        d->fireAfterScroll();
        return;
    }
    // Cancelling an edit only drops the buffer; calculated values are taken again from the stored
    // row.
    d->calcCurrent();
    d->emitState();
    d->emitData();
}

void Dataset::remove() {
    d->checkActive();
    // In insert state, removing means cancelling the new record.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (d->cur < 0)
        d->fail(QStringLiteral("Die Datenmenge ist leer; es gibt keinen Datensatz zum Löschen."));
    if (beforeDelete)
        beforeDelete(*this); // throwing keeps the record
    // The row is copied before it is nulled, and only when afterDelete will receive it.
    const QVector<QVariant> removed = afterDelete ? d->recs.v.row(d->currentSlot()) : QVector<QVariant>();
    const bool wasEdit = m_state == DatasetState::Edit;
    d->buf = QVector<QVariant>();
    m_state = DatasetState::Browse;
    m_modified = false;
    const quint32 slot = d->currentSlot();
    // The slot leaves the equality index, the stored order and, if current, the index order.
    // orderVersion rises with the latter, and eqIndexKeep marks the adjusted index fresh again.
    const bool eqFresh = d->eqIndexFresh();
    if (eqFresh)
        d->eqIndexRemove(slot);
    const auto it = std::find(d->order.begin(), d->order.end(), slot);
    if (it != d->order.end())
        d->order.erase(it);
    if (!d->orderedDirty) {
        const auto jt = std::find(d->ordered.begin(), d->ordered.end(), slot);
        if (jt != d->ordered.end())
            d->ordered.erase(jt);
        ++d->orderVersion;
    }
    // The slot stays in the table as a dead null row, so every other slot number keeps its
    // meaning.
    d->recs.alive[slot] = false;
    d->recs.v.setNull(slot);
    if (m_logChanges)
        ++d->changes;
    const int row = d->cur;
    d->view.erase(d->view.begin() + row);
    d->viewPos[slot] = -1;
    d->reindexFrom(size_t(row));
    ++d->viewGen;
    ++d->dataGen;
    d->eqIndexKeep(eqFresh);
    // eof is set when the last shown row goes. Removing row 3 of 4 leaves cur 2 with eof true,
    // while removing row 1 of 4 leaves cur 1 on the next record with eof false.
    const bool wasLast = row >= int(d->view.size());
    d->cur = d->view.empty() ? -1 : qMin(row, int(d->view.size()) - 1);
    d->eof = d->view.empty() || wasLast;
    d->calcCurrent();
    // State is announced only when an edit was abandoned by the removal.
    if (wasEdit)
        d->emitState();
    d->emitData();
    d->fireAfterScroll();
    if (afterDelete)
        afterDelete(*this, removed);
}

void Dataset::checkBrowseMode() {
    if (!isActive() || !d->editing())
        return;
    // A changed record is posted and an unchanged one cancelled, so a new record holding only
    // OnNewRecord defaults is dropped.
    if (m_modified)
        post();
    else
        cancel();
}

// ---------------------------------------------------------------- change log

int Dataset::changeCount() const { return d->changes; }

// Only the counter of posted and removed records is reset; no record is touched.
void Dataset::mergeChangeLog() { d->changes = 0; }
