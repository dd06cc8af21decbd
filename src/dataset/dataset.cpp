// Field objects, the field definitions of a dataset, the notifications to its data
// sources and DataSource itself. The records, the view and the calculated values
// are in dataset_records.cpp, dataset_view.cpp and dataset_calc.cpp.
#include "dataset.h"
#include "dataset_p.h"

#include "fieldvalue.h"

// ======================================================================== Dataset::Impl

// ---------------------------------------------------------------- notifications

void Dataset::Impl::emitData() {
    // While controls are disabled the signal is simply dropped; no flag is kept, because
    // enableControls always ends with one emitData.
    if (q->m_disableCount > 0)
        return;
    // The sources are iterated over a copy, so a slot that calls setDataSet, which adds to or
    // removes from `sources`, cannot disturb the loop.
    const QList<DataSource *> list = sources;
    for (DataSource *s : list)
        emit s->dataChanged();
    // The detail datasets are told after the sources. They re-filter against the master's new
    // current record, so a link follows every scroll or reload.
    notifyDetails();
}

// `f` names the changed field; setValue passes nullptr when recalculated fields made the whole
// record change.
void Dataset::Impl::emitRecord(Field *f) {
    if (q->m_disableCount > 0)
        return;
    const QList<DataSource *> list = sources;
    for (DataSource *s : list)
        emit s->recordChanged(f);
    notifyDetails();
}

void Dataset::Impl::emitState() {
    // Unlike data signals, a held-back state change is remembered. enableControls then sends it
    // even if the state has returned to its value at disable time, for example Browse to Edit and
    // back to Browse.
    if (q->m_disableCount > 0) {
        pendingState = true;
        return;
    }
    const QList<DataSource *> list = sources;
    for (DataSource *s : list)
        emit s->stateChanged();
}

void Dataset::Impl::notifyDetails() {
    const QList<DataSource *> list = sources;
    for (DataSource *s : list) {
        // Copied for the same reason as `sources`, because masterChanged may run code that changes
        // this source's detail list.
        const QList<Dataset *> details = s->m_details;
        for (Dataset *det : details)
            det->d->masterChanged();
    }
}

void Dataset::Impl::fireAfterScroll() {
    if (q->afterScroll) {
        // Calling a copy keeps the callable alive when the handler assigns afterScroll during its
        // own run.
        const auto handler = q->afterScroll; // the handler may replace itself
        handler(*q);
    }
}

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
    // The cache is cleared because findField also caches misses as nullptr. A stale miss for this
    // name would otherwise hide the new field.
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
                // Calculated fields get the next free slot in calcBuf. For example, with two
                // calculated fields calcCount is 2, this field gets slot 2, calcCount becomes 3
                // and calcBuf is grown to 3.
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
    // While the dataset is being destroyed its lists are cleared wholesale, so the per-field
    // removal is skipped. Otherwise every list holding this field is purged to leave no dangling
    // pointer.
    if (m_dataset && !m_dataset->d->destroying) {
        m_dataset->m_fields.removeOne(this);
        m_dataset->d->fieldCache.clear();
        m_dataset->d->autoFields.removeOne(this);
        m_dataset->d->aggs.remove(this);
    }
}

void Field::setSize(int size) {
    if (m_dataset && m_dataset->isActive())
        throw AppError(m_dataset->d->prefix() +
                       QStringLiteral("Die Größe von Feld '%1' kann bei geöffneter Datenmenge nicht geändert werden.")
                           .arg(m_fieldName));
    m_size = size;
}

int Field::sizeLimit() const {
    // For text columns the smaller positive width wins. Field size 0 with stored 40 gives 40, 50
    // with 40 gives 40, and 30 with 40 gives 30. Other types keep the field's size.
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
    // The sources are tried in order: a calculation or filter context, then the edit buffer, then
    // the current stored record.
    if (d->ctx) {
        vals = d->ctx->vals;
        calc = d->ctx->calc;
    } else if (d->editing()) {
        vals = &d->buf;
        calc = &d->calcBuf;
    } else if (d->cur >= 0) {
        // A stored record is read straight from the row table. Only calculated values come from
        // calcBuf.
        if (m_kind != FieldKind::Calculated) {
            // A stored record: read the one value, without the whole record.
            const quint32 slot = d->currentSlot();
            if (m_column < 0 || m_column >= d->recs.v.width() || d->recs.v.isNull(slot, m_column))
                return {};
            return d->recs.v.value(slot, m_column);
        }
        calc = &d->calcBuf;
    } else {
        return {};
    }
    const QVariant *v = nullptr;
    if (m_kind == FieldKind::Calculated) {
        if (calc && m_calcSlot >= 0 && m_calcSlot < calc->size())
            v = &calc->at(m_calcSlot);
    } else if (vals && m_column >= 0 && m_column < vals->size()) {
        v = &vals->at(m_column);
    }
    // Every null representation is returned as an invalid QVariant, so callers see one kind of
    // null.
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

    // Inside OnCalcFields only Calculated and InternalCalc fields take writes here. Data fields
    // fall through to the state check below and fail.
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
            // Only a real change is written. Comparing nullness too keeps a null and a non-null
            // value from counting as equal.
            if (dsvalue::isNull(cell) != dsvalue::isNull(conv) || cell != conv) {
                cell = conv;
                // For a stored record the new value also goes into the row table, and dataGen is
                // advanced so the stored data counts as changed.
                if (d->ctx->stored) {
                    if (d->ctx->slot >= 0)
                        d->recs.v.setValue(size_t(d->ctx->slot), m_column, conv);
                    ++d->dataGen;
                }
            }
            return;
        }
    }
    // A context without calc, or no edit or insert state, refuses the write.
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
        // When the file's type code has an integer range, an integer outside lo..hi is refused
        // before it reaches the buffer.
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
    // With recalculation every calculated field may have changed, so nullptr signals the whole
    // record.
    d->emitRecord(recalc ? nullptr : this);
}

QString Field::asString() const { return dsvalue::toText(value(), m_type); }

void Field::setAsString(const QString &s) {
    // A blank text for a non-text field means null, so clearing a number cell does not fail
    // conversion.
    if (!isTextType(m_type) && s.trimmed().isEmpty())
        setValue(QVariant());
    else
        setValue(s);
}

int Field::asInteger() const {
    const QVariant v = value();
    qint64 i;
    // Integers are returned directly. Text is parsed and rounded with qRound64, so a parsed 2.5
    // gives 3. Anything else gives 0.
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

double Field::asFloat() const { return dsvalue::asFloat(value()); }
bool Field::asBoolean() const { return dsvalue::asBoolean(value()); }
QDate Field::asDate() const { return dsvalue::asDate(value()); }
QDateTime Field::asDateTime() const { return dsvalue::asDateTime(value()); }

QString Field::displayText() const { return formatValue(value()); }

QString Field::formatValue(const QVariant &v) const {
    const auto cat = dsvalue::category(m_type);
    // The money format applies only to numeric types; a currency flag on other types is ignored.
    const bool money = m_currency && (cat == dsvalue::Category::Float || cat == dsvalue::Category::Integer);
    return dsvalue::toDisplay(v, m_type, money);
}

// ======================================================================== Dataset

Dataset::Dataset(QObject *owner, const QString &componentName) : QObject(owner), d(std::make_unique<Impl>(this)) {
    setObjectName(componentName);
}

Dataset::~Dataset() {
    // The master source must forget this dataset so it never calls masterChanged on freed memory.
    if (m_masterSource)
        m_masterSource->m_details.removeAll(this);
    // Set before the fields are deleted so ~Field skips its bookkeeping.
    d->destroying = true;
    const QList<DataSource *> list = d->sources;
    d->sources.clear();
    for (DataSource *s : list) {
        // Sources are detached before they signal, so their slots already see no dataset.
        s->m_dataset = nullptr;
        emit s->stateChanged();
        emit s->dataChanged();
        // Details of those sources now have a closed master.
        const QList<Dataset *> details = s->m_details;
        for (Dataset *det : details) {
            // Errors from details are swallowed because a destructor must not throw.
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
        // Nulling the back pointer makes ~Field leave the already cleared lists alone.
        f->m_dataset = nullptr;
        delete f;
    }
}

QList<FieldDef> &Dataset::fieldDefs() {
    // addFieldDef also goes through this accessor, so adding definitions fails while open too.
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
    // Linear search. When names differ only in letter case, the first definition wins.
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
    // Beyond 1024 spellings, lookups are no longer cached and scan the field list each time.
    if (d->fieldCache.size() < 1024)
        d->fieldCache.insert(fieldName, found);
    return found;
}

Field *Dataset::fieldByName(const QString &fieldName) const {
    if (Field *f = findField(fieldName))
        return f;
    // fail raises the AppError, so no return follows.
    d->fail(QStringLiteral("Feld '%1' nicht gefunden").arg(fieldName));
}

bool Dataset::isActive() const { return m_state != DatasetState::Inactive; }

// ---------------------------------------------------------------- controls

void Dataset::disableControls() {
    // Only the outermost call records the state. Nested calls just count; for example, disabling
    // twice needs two enables.
    if (m_disableCount++ == 0) {
        d->pendingState = false;
        d->stateAtDisable = m_state;
    }
}

void Dataset::enableControls() {
    // An enable without a matching disable is ignored.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (d->pendingState || d->stateAtDisable != m_state)
        d->emitState();
    d->pendingState = false;
    // One data refresh is always sent when the last disable ends, standing in for every signal
    // dropped meanwhile.
    d->emitData();
}

// ======================================================================== DataSource

DataSource::DataSource(QObject *owner, const QString &componentName) : QObject(owner) {
    setObjectName(componentName);
}

DataSource::~DataSource() {
    if (m_dataset)
        m_dataset->d->sources.removeAll(this);
    m_dataset = nullptr;
    // Each detail loses its master. Open ones clear their link keys, show all records again and
    // move to the first. Errors are swallowed inside the destructor.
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
    // Setting the same dataset again sends no signals.
    if (ds == m_dataset)
        return;
    Dataset *old = m_dataset;
    m_dataset = ds;
    if (old)
        old->d->sources.removeAll(this);
    // The check keeps one source from being listed twice.
    if (ds && !ds->d->sources.contains(this))
        ds->d->sources.append(this);
    // Signals go out even when the new dataset is null, so controls clear themselves.
    emit stateChanged();
    emit dataChanged();
    const QList<Dataset *> details = m_details;
    // Details re-link to the new dataset's current record, or show nothing when it is closed.
    for (Dataset *det : details)
        det->d->masterChanged();
}
