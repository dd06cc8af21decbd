/*
 * Data-aware Qt controls that show one field of a dataset's current record and write edited values
 * back. An editing control holds a FieldLink. The link follows its DataSource's signals, finds the
 * field by name, and calls the control's show and write callbacks. The first edit starts an edit
 * or insert on the record and marks the link modified. commit writes the value on Return, on focus
 * loss or on a choice. A list of live PendingEditor objects lets commitPendingEdits and
 * discardPendingEdits settle typed values before the record moves. DBLookupComboBox lists a
 * source's records and moves the dataset to the chosen one.
 */
#include "dbcontrols.h"

#include "datumseingabe.h"
#include "dienste/services.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QSignalBlocker>

// A read-only control gets the application's window brush as its base, and an editable one gets
// the normal base brush. The palette is left untouched when its base already matches.
void NurLesenDarstellen(QWidget *control, bool nurLesen) {
    if (!control)
        return;
    const QPalette standard = QApplication::palette(control);
    QPalette p = control->palette();
    const QBrush grund = standard.brush(nurLesen ? QPalette::Window : QPalette::Base);
    if (p.brush(QPalette::Base) == grund)
        return;
    p.setBrush(QPalette::Base, grund);
    control->setPalette(p);
}

// ---------------------------------------------------------------- pending edits

namespace {

// The PendingEditor constructor adds to this list and the destructor removes from it, so the list
// holds only live editors.
QList<PendingEditor *> &pendingEditors() {
    static QList<PendingEditor *> editors;
    return editors;
}

// True when the popup that takes the focus belongs to `w` itself (its own drop-down
// list or context menu): the user has not left the control.
bool ownPopupActive(const QWidget *w) {
    // The walk goes from the active popup up through its parents. A popup whose parent chain
    // reaches w belongs to w.
    for (QWidget *p = QApplication::activePopupWidget(); p; p = p->parentWidget())
        if (p == w)
            return true;
    return false;
}

// Leaving the control finishes the edit; switching to another application does not.
bool focusLossFinishesEdit(const QWidget *w, const QFocusEvent *e) {
    // When another application takes activation, the typed text simply stays pending and the link
    // stays modified.
    if (e->reason() == Qt::ActiveWindowFocusReason)
        return false;
    // A popup of some other widget does finish the edit.
    return !(e->reason() == Qt::PopupFocusReason && ownPopupActive(w));
}

// After a refused value the user stays in the control, as with the classic controls.
void returnFocusLater(QWidget *w) {
    // The control may be gone before the queued call runs; the QPointer then skips it. Queuing
    // sets the focus only after the current focus change has completed.
    QPointer<QWidget> p(w);
    QMetaObject::invokeMethod(
        w,
        [p] {
            if (p && p->isVisible() && p->isEnabled())
                p->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

// Finishes the edit when the focus really leaves the control; false when the value
// was refused (the focus then comes back).
bool finishOnFocusLoss(QWidget *w, QFocusEvent *e, FieldLink &link) {
    // True also when the edit is not finished, so callers treat the text as kept rather than
    // refused.
    if (!focusLossFinishesEdit(w, e))
        return true;
    if (link.commit())
        return true;
    if (e->reason() != Qt::PopupFocusReason)
        returnFocusLater(w);
    return false;
}

QLocale editLocale() {
    QLocale l;
    // Without group separators the text reads back as typed. Under a German locale, for example,
    // 1234.5 becomes "1234,5" and not "1.234,5".
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

} // namespace

// The first label anywhere in the window whose buddy is this control and whose text is not blank
// wins. Next comes the accessible name, then the field's display label. The text is returned raw,
// ampersands and colons included.
QString sichtbareBeschriftung(const QWidget *control, const Field &field) {
    if (control) {
        for (const QLabel *l : control->window()->findChildren<QLabel *>())
            if (l->buddy() == control && !l->text().trimmed().isEmpty())
                return l->text();
        if (!control->accessibleName().isEmpty())
            return control->accessibleName();
    }
    return field.displayLabel();
}

PendingEditor::PendingEditor() { pendingEditors().append(this); }

PendingEditor::~PendingEditor() { pendingEditors().removeAll(this); }

// Stops at the first editor whose commit fails and returns false; later editors keep their typed
// text. A null dataset means all editors.
bool commitPendingEdits(Dataset *dataset) {
    // Copy: writing may create or destroy controls through the data's handlers.
    const QList<PendingEditor *> editors = pendingEditors();
    for (PendingEditor *e : editors) {
        // An editor destroyed by an earlier commit's handlers is no longer in the list and is
        // skipped instead of being dereferenced.
        if (!pendingEditors().contains(e) || !e->hasPendingEdit())
            continue;
        if (dataset && e->pendingDataset() != dataset)
            continue;
        if (!e->commitPendingEdit())
            return false;
    }
    return true;
}

// Unlike commit, discarding never stops early. A null dataset discards every pending edit.
void discardPendingEdits(Dataset *dataset) {
    const QList<PendingEditor *> editors = pendingEditors();
    for (PendingEditor *e : editors) {
        if (!pendingEditors().contains(e) || !e->hasPendingEdit())
            continue;
        if (!dataset || e->pendingDataset() == dataset)
            e->discardPendingEdit();
    }
}

// ---------------------------------------------------------------- field texts

QString fieldEditText(const Field &field, const QVariant &value) {
    // An empty or null field edits as an empty text.
    if (!value.isValid() || value.isNull())
        return {};
    // These are edit texts, not display texts: currency has two decimals, floats have up to 15
    // significant digits, integers have no separators, and dates are dd.MM.yyyy. For example,
    // currency 3.5 becomes "3,50" under a German locale.
    switch (field.dataType()) {
    case FieldType::Currency:
        return editLocale().toString(value.toDouble(), 'f', 2);
    case FieldType::Float:
    case FieldType::BCD:
        if (field.isCurrency())
            return editLocale().toString(value.toDouble(), 'f', 2);
        return editLocale().toString(value.toDouble(), 'g', 15);
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
        return QString::number(value.toLongLong());
    case FieldType::Date:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
    case FieldType::WideMemo:
        return value.toString();
    default:
        return field.formatValue(value);
    }
}

QString fieldEditText(const Field &field) { return fieldEditText(field, field.value()); }

// Only plain data fields and internal calculated fields are written. Read-only and auto-increment
// fields never are.
bool isFieldWritable(const Field &field) {
    return !field.isReadOnly() && field.dataType() != FieldType::AutoInc &&
           (field.kind() == FieldKind::Data || field.kind() == FieldKind::InternalCalc);
}

// ---------------------------------------------------------------- FieldLink

FieldLink::FieldLink(QWidget *control) : QObject(control) {}

// Changing the source drops the old connections and any typed text before the control shows the
// new field.
void FieldLink::setDataSource(DataSource *source) {
    if (m_source == source)
        return;
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_modified = false;
    m_source = source;
    if (source) {
        m_connections << connect(source, &DataSource::dataChanged, this, &FieldLink::onDataChanged)
                      << connect(source, &DataSource::recordChanged, this, &FieldLink::onRecordChanged)
                      << connect(source, &DataSource::stateChanged, this, &FieldLink::onStateChanged)
                      << connect(source, &QObject::destroyed, this, [this] {
                             // When the source is destroyed, pending text is dropped and the
                             // control is shown empty through show(nullptr).
                             m_modified = false;
                             if (show)
                                 show(nullptr);
                         });
    }
    reload();
}

void FieldLink::setFieldName(const QString &name) {
    if (m_fieldName == name)
        return;
    m_fieldName = name;
    m_modified = false;
    reload();
}

void FieldLink::setControlReadOnly(bool readOnly) {
    m_controlReadOnly = readOnly;
    if (!m_modified)
        reload();
}

Dataset *FieldLink::dataset() const { return m_source ? m_source->dataSet() : nullptr; }

// Returns null for a missing or inactive dataset or for a blank name. An exact lookup comes first,
// then a trimmed, case-insensitive one, so "Name " also finds "NAME".
Field *FieldLink::field() const {
    Dataset *ds = dataset();
    const QString wanted = m_fieldName.trimmed();
    if (!ds || !ds->isActive() || wanted.isEmpty())
        return nullptr;
    if (Field *f = ds->findField(m_fieldName))
        return f;
    // Stored names may carry trailing blanks that the control's name lacks, or the
    // other way round.
    for (Field *f : ds->fields())
        if (f->fieldName().trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

bool FieldLink::canModify() const {
    const Field *f = field();
    // All three must hold: the field exists, the control is not set read-only, and the field is
    // writable.
    return f && !m_controlReadOnly && isFieldWritable(*f);
}

// A failure is shown in a message box and reported as false; the callers then reload the control,
// which reverts what was typed.
bool startRecordEdit(Dataset *dataset) {
    try {
        // Typing into an empty dataset starts its first record.
        if (dataset->isEmpty())
            dataset->insert();
        else
            dataset->edit();
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
        return false;
    }
    return true;
}

bool FieldLink::startEditing() {
    if (!canModify())
        return false;
    Dataset *ds = dataset();
    if (ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert)
        return true;
    // m_busy makes this link ignore the dataset signals that edit or insert emit. Otherwise they
    // would reload the control and wipe the first keystroke.
    m_busy = true;
    const bool ok = startRecordEdit(ds);
    m_busy = false;
    return ok;
}

bool FieldLink::commit() {
    if (!m_modified)
        return true;
    // Showing the error box moves the focus, and that focus loss calls commit again. False keeps
    // the text and avoids a second write.
    if (m_committing) // the error box of this very commit took the focus
        return false;
    Field *f = field();
    // With no field, no write right or no write callback, the typed text is dropped and true lets
    // the focus leave.
    if (!f || !canModify() || !write) {
        m_modified = false;
        reload();
        return true;
    }
    m_committing = true;
    m_busy = true;
    try {
        Dataset *ds = f->dataset();
        // The record may have been posted or cancelled since the first keystroke, for example by
        // another control, so editing is started again.
        if (ds->state() != DatasetState::Edit && ds->state() != DatasetState::Insert) {
            if (ds->isEmpty())
                ds->insert();
            else
                ds->edit();
            f = field(); // looked up again after the state change
        }
        if (f)
            write(*f);
    } catch (const std::exception &e) {
        m_busy = false;
        messages().showError(failureText(e));
        m_committing = false;
        return false;
    }
    m_busy = false;
    m_committing = false;
    m_modified = false;
    reload(); // the value as the engine holds it ("1.1.26" -> "01.01.2026")
    return true;
}

void FieldLink::reload() {
    if (!show)
        return;
    Dataset *ds = dataset();
    // While controls are disabled, reload does nothing and m_modified stays as it was.
    if (ds && ds->controlsDisabled())
        return; // the refresh of enableControls follows
    // Every reload discards typed text; callers check isModified first when the text is meant to
    // be kept.
    m_modified = false;
    m_loading = true;
    show(field());
    m_loading = false;
}

void FieldLink::discardPendingEdit() {
    if (!m_modified)
        return;
    m_modified = false;
    reload();
}

void FieldLink::onDataChanged() {
    if (!m_busy)
        reload();
}

void FieldLink::onRecordChanged(Field *changed) {
    // m_busy is set during this link's own write, so the signals that the write causes are
    // ignored.
    if (m_busy)
        return;
    // Text being typed stays while other fields change, also when their change
    // recalculates the whole record; only a write to this control's own field
    // replaces it.
    if (m_modified && changed != field())
        return;
    reload();
}

void FieldLink::onStateChanged() {
    if (m_busy)
        return;
    // While the record is still being edited, typed text stays. After a post or cancel without it,
    // the control shows the record.
    if (m_modified) {
        // A post or cancel without this control's text: show what the record holds.
        Dataset *ds = dataset();
        const bool editing = ds && (ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert);
        if (editing)
            return;
    }
    reload();
}

// ---------------------------------------------------------------- DBEdit

DBEdit::DBEdit(QWidget *parent) : DataAware(parent) {
    m_link.show = [this](Field *f) { showField(f); };
    // The visible label goes along so that a refused date names the caption the user sees.
    m_link.write = [this](Field &f) { SchreibeEingabeText(f, text(), sichtbareBeschriftung(this, f)); };
    // textEdited fires only for user typing, not for setText. If no edit can start, the reload
    // takes the keystroke back.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_link.isModified())
            return;
        if (!m_link.startEditing()) {
            m_link.reload();
            return;
        }
        m_link.markModified();
    });
    // Return writes the value without leaving the control.
    connect(this, &QLineEdit::returnPressed, this, [this] { m_link.commit(); });
    showField(nullptr);
}

DBEdit::DBEdit(DataSource *source, const QString &fieldName, QWidget *parent) : DBEdit(parent) {
    setDataField(fieldName);
    setDataSource(source);
}

void DBEdit::showField(Field *f) {
    // Without a field the control is cleared, read-only and disabled.
    if (!f) {
        clear();
        QLineEdit::setReadOnly(true);
        NurLesenDarstellen(this, true);
        setEnabled(false);
        return;
    }
    setEnabled(true);
    QLineEdit::setReadOnly(!m_link.canModify());
    NurLesenDarstellen(this, isReadOnly());
    // Text fields are limited to their declared size. Other types get 32767, the QLineEdit
    // default.
    setMaxLength(isTextType(f->dataType()) && f->size() > 0 ? f->size() : 32767);
    setAlignment(f->alignment() | Qt::AlignVCenter);
    // While focused the control shows the edit form, and otherwise the display form. focusInEvent
    // and focusOutEvent reload to switch between them.
    QString t = hasFocus() ? fieldEditText(*f) : f->displayText();
    // The null text appears only in a control that cannot modify, so an editable one never holds
    // it as typed text.
    if (t.isEmpty() && f->isNull() && !m_nullText.isEmpty() && !m_link.canModify())
        t = m_nullText;
    // Skipping an unchanged setText keeps the cursor and selection where they are.
    if (t != text())
        setText(t);
}

void DBEdit::setNullText(const QString &text) {
    m_nullText = text;
    if (!m_link.isModified())
        m_link.reload();
}

void DBEdit::focusInEvent(QFocusEvent *e) {
    QLineEdit::focusInEvent(e);
    if (!m_link.isModified())
        m_link.reload();
}

void DBEdit::focusOutEvent(QFocusEvent *e) {
    QLineEdit::focusOutEvent(e);
    // The control goes back to the display text after a successful or empty commit. It does not
    // after a window switch that leaves text pending, and not when the focus goes to a popup.
    if (finishOnFocusLoss(this, e, m_link) && !m_link.isModified() && e->reason() != Qt::PopupFocusReason)
        m_link.reload(); // back to the display text
}

void DBEdit::keyPressEvent(QKeyEvent *e) {
    // Escape takes back what was typed, like the classic data-aware edits.
    if (e->key() == Qt::Key_Escape && m_link.isModified()) {
        m_link.discardPendingEdit();
        // The restored value is selected, so the next keystroke replaces it.
        selectAll();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------- DBMemo

namespace {

// CR LF and lone CR both become LF, so comparisons with toPlainText match. For example,
// "a\r\nb\rc" becomes "a\nb\nc".
QString memoDisplayText(QString s) {
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

} // namespace

DBMemo::DBMemo(QWidget *parent) : DataAware(parent) {
    m_link.show = [this](Field *f) { showField(f); };
    m_link.write = [this](Field &f) {
        QString t = toPlainText();
        // Keep the line breaks the stored text had (files shared with Windows use CR LF).
        if (f.asString().contains(QStringLiteral("\r\n")))
            t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        f.setAsString(t);
    };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // setPlainText during a reload also fires textChanged; the isLoading check keeps that from
        // starting an edit.
        if (m_link.isLoading() || m_link.isModified())
            return;
        if (!m_link.startEditing()) {
            m_link.reload();
            return;
        }
        m_link.markModified();
    });
    showField(nullptr);
}

DBMemo::DBMemo(DataSource *source, const QString &fieldName, QWidget *parent) : DBMemo(parent) {
    setDataField(fieldName);
    setDataSource(source);
}

void DBMemo::showField(Field *f) {
    if (!f) {
        clear();
        QPlainTextEdit::setReadOnly(true);
        NurLesenDarstellen(this, true);
        setEnabled(false);
        return;
    }
    setEnabled(true);
    QPlainTextEdit::setReadOnly(!m_link.canModify());
    NurLesenDarstellen(this, isReadOnly());
    const QString t = memoDisplayText(f->asString());
    if (t != toPlainText())
        setPlainText(t);
}

void DBMemo::focusOutEvent(QFocusEvent *e) {
    QPlainTextEdit::focusOutEvent(e);
    finishOnFocusLoss(this, e, m_link);
}

void DBMemo::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape && m_link.isModified()) {
        m_link.discardPendingEdit();
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------- DBText

DBText::DBText(QWidget *parent) : DataAware(parent) {
    // Display only: there is no write callback, and a missing field shows an empty text.
    m_link.show = [this](Field *f) { setText(f ? f->displayText() : QString()); };
    setTextFormat(Qt::PlainText);
}

DBText::DBText(DataSource *source, const QString &fieldName, QWidget *parent) : DBText(parent) {
    setDataField(fieldName);
    setDataSource(source);
}

// ---------------------------------------------------------------- DBCheckBox

namespace {

// values is a semicolon list of alternatives compared trimmed and case-insensitively. "J;Ja;1"
// with "ja" gives true.
bool matchesValue(const QString &values, const QString &text) {
    for (const QString &v : values.split(QLatin1Char(';')))
        if (v.trimmed().compare(text.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The first alternative is what gets written: "J;Ja" writes "J".
QString firstValue(const QString &values) { return values.section(QLatin1Char(';'), 0, 0).trimmed(); }

} // namespace

DBCheckBox::DBCheckBox(QWidget *parent) : DataAware(parent) {
    setTristate(false);
    m_link.show = [this](Field *f) { showField(f); };
    m_link.write = [this](Field &f) { writeField(f); };
    showField(nullptr);
}

DBCheckBox::DBCheckBox(const QString &caption, DataSource *source, const QString &fieldName, QWidget *parent)
    : DBCheckBox(parent) {
    setText(caption);
    setDataField(fieldName);
    setDataSource(source);
}

void DBCheckBox::setValueChecked(const QString &v) {
    m_valueChecked = v;
    if (!m_link.isModified())
        m_link.reload();
}

void DBCheckBox::setValueUnchecked(const QString &v) {
    m_valueUnchecked = v;
    if (!m_link.isModified())
        m_link.reload();
}

void DBCheckBox::showField(Field *f) {
    setTristate(false);
    if (!f) {
        setChecked(false);
        setEnabled(false);
        return;
    }
    setEnabled(true);
    bool on = false;
    if (!f->isNull())
        on = f->dataType() == FieldType::Boolean ? f->asBoolean() : matchesValue(m_valueChecked, f->asString());
    setChecked(on);
}

void DBCheckBox::writeField(Field &f) {
    if (f.dataType() == FieldType::Boolean)
        f.setValue(isChecked());
    else
        f.setAsString(firstValue(isChecked() ? m_valueChecked : m_valueUnchecked));
}

// Overriding nextCheckState catches user toggles by click or key. The new state is written at
// once, and setChecked does not come through here.
void DBCheckBox::nextCheckState() {
    // Never a third state; a read-only box does not toggle at all.
    if (!m_link.canModify() || !m_link.startEditing())
        return;
    setChecked(!isChecked());
    m_link.markModified();
    m_link.commit();
}

// ---------------------------------------------------------------- DBComboBox

DBComboBox::DBComboBox(QWidget *parent) : DataAware(parent) {
    // Editable with NoInsert, so typed text is written to the field but never added to the list.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    m_link.show = [this](Field *f) { showField(f); };
    m_link.write = [this](Field &f) { f.setAsString(currentText()); };
    connect(lineEdit(), &QLineEdit::textEdited, this, &DBComboBox::onTextEdited);
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { m_link.commit(); });
    connect(this, &QComboBox::activated, this, &DBComboBox::onActivated);
    showField(nullptr);
}

DBComboBox::DBComboBox(DataSource *source, const QString &fieldName, const QStringList &values, QWidget *parent)
    : DBComboBox(parent) {
    setValues(values);
    setDataField(fieldName);
    setDataSource(source);
}

void DBComboBox::setValues(const QStringList &values) {
    {
        // Blocked so that rebuilding the list emits none of the box's signals.
        const QSignalBlocker block(this);
        clear();
        addItems(values);
    }
    if (!m_link.isModified())
        m_link.reload();
}

QStringList DBComboBox::values() const {
    QStringList r;
    for (int i = 0; i < count(); ++i)
        r << itemText(i);
    return r;
}

void DBComboBox::showPopup() {
    // A read-only box does not open its list.
    if (m_link.canModify())
        QComboBox::showPopup();
}

void DBComboBox::showField(Field *f) {
    const QSignalBlocker block(this);
    if (!f) {
        setCurrentIndex(-1);
        setEditText(QString());
        lineEdit()->setReadOnly(true);
        NurLesenDarstellen(lineEdit(), true);
        setEnabled(false);
        return;
    }
    setEnabled(true);
    lineEdit()->setReadOnly(!m_link.canModify());
    NurLesenDarstellen(lineEdit(), lineEdit()->isReadOnly());
    lineEdit()->setMaxLength(isTextType(f->dataType()) && f->size() > 0 ? f->size() : 32767);
    const QString t = fieldEditText(*f);
    // An exact match selects that item. Otherwise the index becomes -1 and the text is set as edit
    // text, so values outside the list still show.
    setCurrentIndex(findText(t, Qt::MatchExactly));
    if (currentText() != t)
        setEditText(t);
}

void DBComboBox::onTextEdited() {
    if (m_link.isModified())
        return;
    if (!m_link.startEditing()) {
        m_link.reload();
        return;
    }
    m_link.markModified();
}

void DBComboBox::onActivated(int) {
    // Wheel and arrow keys also choose entries; a read-only box only shows the field.
    if (!m_link.canModify()) {
        m_link.reload();
        return;
    }
    if (!m_link.isModified()) {
        if (!m_link.startEditing()) {
            m_link.reload();
            return;
        }
        m_link.markModified();
    }
    m_link.commit();
}

void DBComboBox::focusOutEvent(QFocusEvent *e) {
    QComboBox::focusOutEvent(e);
    finishOnFocusLoss(this, e, m_link);
}

void DBComboBox::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape && m_link.isModified()) {
        m_link.discardPendingEdit();
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

// ---------------------------------------------------------------- DBLookupComboBox

DBLookupComboBox::DBLookupComboBox(QWidget *parent) : QComboBox(parent) {
    setEditable(false);
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::choose);
    rebuild();
}

void DBLookupComboBox::setListSource(DataSource *source) {
    if (m_source == source)
        return;
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source) {
        m_connections << connect(source, &DataSource::dataChanged, this, &DBLookupComboBox::rebuild)
                      << connect(source, &DataSource::recordChanged, this, &DBLookupComboBox::rebuild)
                      << connect(source, &DataSource::stateChanged, this, &DBLookupComboBox::rebuild)
                      << connect(source, &QObject::destroyed, this, &DBLookupComboBox::rebuild);
    }
    rebuild();
}

void DBLookupComboBox::setKeyField(const QString &name) {
    m_keyField = name;
    rebuild();
}

void DBLookupComboBox::setListField(const QString &name) {
    m_listField = name;
    rebuild();
}

void DBLookupComboBox::setListText(ListText text) {
    m_listText = std::move(text);
    rebuild();
}

void DBLookupComboBox::setDropDownWidth(int width) {
    // A width of zero or less sets no minimum.
    view()->setMinimumWidth(width > 0 ? width : 0);
}

Field *DBLookupComboBox::findListField(const QString &name) const {
    Dataset *ds = m_source ? m_source->dataSet() : nullptr;
    if (!ds || !ds->isActive() || name.trimmed().isEmpty())
        return nullptr;
    return ds->findField(name);
}

void DBLookupComboBox::rebuild() {
    Dataset *ds = m_source ? m_source->dataSet() : nullptr;
    if (ds && ds->controlsDisabled())
        return;
    const QSignalBlocker block(this);
    Field *key = findListField(m_keyField);
    // Without a list field, the key field's values are shown.
    Field *list = findListField(m_listField.isEmpty() ? m_keyField : m_listField);
    m_keys.clear();
    if (!key || !list) {
        clear();
        setEnabled(false);
        return;
    }
    setEnabled(true);
    QStringList texts;
    // m_keys and the item texts are filled row by row in parallel, so item i selects the key of
    // row i.
    const int rows = ds->shownCount(); // a record being inserted is listed too
    for (int row = 0; row < rows; ++row) {
        m_keys << ds->valueAt(row, key);
        texts << (m_listText ? m_listText(*ds, row) : list->formatValue(ds->valueAt(row, list)));
    }
    QStringList shown;
    for (int i = 0; i < count(); ++i)
        shown << itemText(i);
    // The items are replaced only when their texts differ, so unchanged data does not reset the
    // list.
    if (texts != shown) {
        clear();
        addItems(texts);
    }
    const int current = ds->currentIndex();
    // The selection follows the dataset's current record; an index outside the list selects
    // nothing.
    setCurrentIndex(current >= 0 && current < count() ? current : -1);
}

void DBLookupComboBox::choose(int index) {
    Dataset *ds = m_source ? m_source->dataSet() : nullptr;
    if (!ds || index < 0 || index >= m_keys.size())
        return;
    const QVariant key = m_keys.at(index);
    try {
        // The current record's typed values go with it, as on every record move.
        if (commitPendingEdits(ds)) {
            Field *keyField = findListField(m_keyField);
            if (keyField) {
                ds->checkBrowseMode(); // leaving the record posts it
                ds->locate(keyField->fieldName(), key);
            }
        }
    } catch (const std::exception &e) {
        // Errors from posting or locating are shown. The rebuild after them still puts the
        // selection back on the actual current record.
        messages().showError(failureText(e));
    }
    rebuild(); // shows the record the dataset is on now
}
