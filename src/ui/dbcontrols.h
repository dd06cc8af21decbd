#pragma once
// Data-aware controls: thin Qt widgets that show a field of a data source's current
// record and write the user's input back.
//
// Common behaviour:
// - A control shows the current record's field: the display text (money "1.234,50 €")
//   while it is not being edited, the edit text ("1234,50", dates "dd.MM.yyyy") while
//   it has the focus. A closed dataset or a missing field leaves it empty and disabled.
// - Typing puts the dataset into edit state (an empty dataset gets a new record). The
//   value is written when the edit is finished: Return, leaving the control, or
//   commitPendingEdits() (the navigator, the grid and the lookup drop-down call it
//   before they move the record; commands of the windows call it before they read
//   or save data).
// - A value the engine rejects is shown through messages().showError; the control
//   keeps the typed text and the dataset stays in edit state.
// - Read-only fields (read-only flag, auto-increment, calculated) and controls set
//   read-only with setReadOnly() cannot be changed, and look so (NurLesenDarstellen).
// - While the dataset's controls are disabled the data source sends nothing; the
//   controls follow again with the one refresh of enableControls().
#include "dataset/dataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVariantList>

#include <functional>

// Anything that may hold a user's change not yet written to its dataset. Instances
// register themselves for commitPendingEdits().
class PendingEditor {
public:
    PendingEditor();
    virtual ~PendingEditor();
    PendingEditor(const PendingEditor &) = delete;
    PendingEditor &operator=(const PendingEditor &) = delete;

    virtual Dataset *pendingDataset() const = 0;
    virtual bool hasPendingEdit() const = 0;
    // Writes the change; false when the engine refused it (the message was shown).
    virtual bool commitPendingEdit() = 0;
    virtual void discardPendingEdit() = 0;
};

// Writes the changes every control holds for `dataset` (every dataset for nullptr)
// into the current record. False when a value was refused; the dataset then stays
// in edit state and the control keeps the text.
bool commitPendingEdits(Dataset *dataset = nullptr);
// Drops the changes not yet written (before a cancel); the controls show the record.
void discardPendingEdits(Dataset *dataset = nullptr);

// The text a user edits for a field's value: money without currency sign and group
// separators ("1234,50"), dates "dd.MM.yyyy", numbers without group separators;
// Field::setAsString reads it back.
QString fieldEditText(const Field &field, const QVariant &value);
QString fieldEditText(const Field &field);
// The label the guardian reads for a control: the text of the label that names it,
// else its accessible name, else the field's display label.
QString sichtbareBeschriftung(const QWidget *control, const Field &field);
// Puts an open dataset into edit state for a user's change; an empty dataset gets
// its first record. False when the engine refused (the message was shown).
bool startRecordEdit(Dataset *dataset);
// True when a user may change the field at all.
bool isFieldWritable(const Field &field);

// The bond between one control and one field of a data source.
class FieldLink : public QObject, public PendingEditor {
    Q_OBJECT
public:
    explicit FieldLink(QWidget *control);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    void setFieldName(const QString &name);
    const QString &fieldName() const { return m_fieldName; }
    void setControlReadOnly(bool readOnly);
    bool controlReadOnly() const { return m_controlReadOnly; }

    Dataset *dataset() const;
    // The field when the dataset is open and has it (letter case ignored), else nullptr.
    Field *field() const;
    bool canModify() const;

    // The user started to change the control: puts the dataset into edit state.
    // False (after a message) when that is not possible.
    bool startEditing();
    void markModified() { m_modified = true; }
    bool isModified() const { return m_modified; }
    // Writes a pending change with `write`; false when refused (message shown).
    bool commit();
    // Shows the field again (dropping a pending change).
    void reload();
    bool isLoading() const { return m_loading; }

    // Set by the control: show the field (nullptr: inactive) and write the value.
    std::function<void(Field *)> show;
    std::function<void(Field &)> write;

    Dataset *pendingDataset() const override { return dataset(); }
    bool hasPendingEdit() const override { return m_modified; }
    bool commitPendingEdit() override { return commit(); }
    void discardPendingEdit() override;

private:
    void onRecordChanged(Field *field);
    void onStateChanged();
    void onDataChanged();

    QPointer<DataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    QString m_fieldName;
    bool m_controlReadOnly = false;
    bool m_modified = false;
    bool m_busy = false; // the link itself is changing the dataset
    bool m_committing = false;
    bool m_loading = false;
};

// The binding every data-aware control offers, kept in its FieldLink.
// Gives a text control the background of the window while it cannot be changed, so
// that a read-only field does not look like one to type into; the usual input
// background comes back when it can be changed again.
void NurLesenDarstellen(QWidget *control, bool nurLesen);

template <class Widget>
class DataAware : public Widget {
public:
    explicit DataAware(QWidget *parent) : Widget(parent), m_link(this) {}

    void setDataSource(DataSource *source) { m_link.setDataSource(source); }
    DataSource *dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString &name) { m_link.setFieldName(name); }
    QString dataField() const { return m_link.fieldName(); }
    // The control's own read-only switch (a read-only field is read-only anyway).
    void setReadOnly(bool readOnly) { m_link.setControlReadOnly(readOnly); }
    Field *field() const { return m_link.field(); }
    FieldLink &link() { return m_link; }

protected:
    FieldLink m_link;
};

class DBEdit : public DataAware<QLineEdit> {
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);
    DBEdit(DataSource *source, const QString &fieldName, QWidget *parent = nullptr);

    // Shown instead of an empty text while the field is null (a total "0,00 €").
    void setNullText(const QString &text);

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void showField(Field *f);
    QString m_nullText;
};

class DBMemo : public DataAware<QPlainTextEdit> {
    Q_OBJECT
public:
    explicit DBMemo(QWidget *parent = nullptr);
    DBMemo(DataSource *source, const QString &fieldName, QWidget *parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void showField(Field *f);
};

// Read-only display of a field's display text (totals, computed values).
class DBText : public DataAware<QLabel> {
    Q_OBJECT
public:
    explicit DBText(QWidget *parent = nullptr);
    DBText(DataSource *source, const QString &fieldName, QWidget *parent = nullptr);
};

// Check box with the texts that stand for checked and unchecked ("True"/"False",
// "1"/"0"; several accepted texts may be separated by ";", the first is written).
// There is no third state: a null field or an unknown text shows unchecked.
class DBCheckBox : public DataAware<QCheckBox> {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget *parent = nullptr);
    DBCheckBox(const QString &caption, DataSource *source, const QString &fieldName, QWidget *parent = nullptr);

    void setValueChecked(const QString &v);
    void setValueUnchecked(const QString &v);

protected:
    void nextCheckState() override;

private:
    void showField(Field *f);
    void writeField(Field &f);
    QString m_valueChecked = QStringLiteral("True");
    QString m_valueUnchecked = QStringLiteral("False");
};

// Editable drop-down: a list of proposed values, free text allowed.
class DBComboBox : public DataAware<QComboBox> {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget *parent = nullptr);
    DBComboBox(DataSource *source, const QString &fieldName, const QStringList &values, QWidget *parent = nullptr);

    void setValues(const QStringList &values);
    QStringList values() const;
    void showPopup() override;

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void showField(Field *f);
    void onTextEdited();
    void onActivated(int index);
};

// Lookup drop-down: lists the list field of every record of a list data source.
// Choosing an entry moves the list dataset to the first record (in its shown order)
// whose key field holds the chosen entry's key; the entry shown follows the list
// dataset's current record. It has no data field of its own.
class DBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    // The text of one entry, built from the list dataset's record at `row`.
    using ListText = std::function<QString(const Dataset &dataset, int row)>;

    explicit DBLookupComboBox(QWidget *parent = nullptr);
    // Entries built by `text` instead of the list field's value (empty: the list field).
    void setListText(ListText text);

    void setListSource(DataSource *source);
    void setKeyField(const QString &name);
    const QString &keyField() const { return m_keyField; }
    void setListField(const QString &name);
    void setDropDownRows(int rows) { setMaxVisibleItems(rows); }
    // Width of the opened list in pixels; 0: as wide as the control.
    void setDropDownWidth(int width);

    // The key of each entry, in list order.
    const QVariantList &keys() const { return m_keys; }
    // Chooses the entry at `index` as the user does.
    void choose(int index);

private:
    void rebuild();
    Field *findListField(const QString &name) const;

    QPointer<DataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    QString m_keyField;
    QString m_listField;
    ListText m_listText;
    QVariantList m_keys;
};
