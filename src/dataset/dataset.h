#pragma once
// In-memory datasets: typed fields, a current record, filters, index order,
// master-detail links, aggregates, calculated fields and a change log, stored as
// XML data-packet files. Field values follow the value conventions of fieldtypes.h.
// Every failure is an AppError with a German text.
#include "basis/apperror.h"
#include "fieldtypes.h"

#include <QDateTime>
#include <QFlags>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

enum class FieldKind { Data, Calculated, InternalCalc, Aggregate };

enum class DatasetState { Inactive, Browse, Edit, Insert };

class Dataset;
class DataSource;

// A field object: how the program and the windows see one column of a dataset
// (or a calculated value, or an aggregate). Its objectName() is the component name
// (e.g. "cdsKontenBIC"). Field objects are children of their dataset.
class Field : public QObject {
    Q_OBJECT
public:
    // Creates a field object of `dataset` (appended to its field list). For Data and
    // InternalCalc fields the column of the same name holds the values; for a dataset
    // without stored definitions these fields define the columns.
    Field(Dataset *dataset, const QString &fieldName, FieldType type, int size = 0,
          FieldKind kind = FieldKind::Data, const QString &componentName = {});
    ~Field() override;

    Dataset *dataset() const { return m_dataset; }
    const QString &fieldName() const { return m_fieldName; }
    FieldType dataType() const { return m_type; }
    FieldKind kind() const { return m_kind; }

    int size() const { return m_size; }
    void setSize(int size); // AppError while the dataset is open
    int precision() const { return m_precision; }
    void setPrecision(int p) { m_precision = p; }

    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void setDisplayLabel(const QString &s) { m_displayLabel = s; }
    int displayWidth() const { return m_displayWidth; }
    void setDisplayWidth(int w) { m_displayWidth = w; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool r) { m_readOnly = r || m_type == FieldType::AutoInc; } // auto-increment stays read-only
    bool isRequired() const { return m_required; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    bool isCurrency() const { return m_currency; } // money display "#,##0.00 €"
    void setCurrency(bool c) { m_currency = c; }
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment a) { m_alignment = a; }

    // Aggregates: expression such as "SUM(KontoStand)" or "SUM(Einnahme) - SUM(Ausgabe)".
    void setExpression(const QString &e) { m_expression = e; }
    void setActive(bool a);

    // Value of the current record (or of the record being calculated or filtered);
    // null while the dataset is closed.
    // Aggregates: the value over the records the dataset shows now; null when the
    // dataset's or the field's aggregates are off, or nothing is summed.
    bool isNull() const;
    QVariant value() const;
    // Writes need edit or insert state (calculated fields: also during OnCalcFields).
    // The value is converted to the field's type; a text longer than size(), a value
    // that does not convert, or a write to a read-only field raises AppError.
    // An empty text is stored as null (the engine keeps no empty texts).
    void setValue(const QVariant &v);
    void clear() { setValue(QVariant()); }

    QString asString() const; // null -> ""; numbers and dates in German notation
    // Empty text -> null. Numbers by the German rules: '.' groups thousands, ',' separates
    // the decimals ("12.000", "1.234,56", "12,5"); an ambiguous text such as "12.5" raises
    // AppError, and so does a fraction for an integer field. Dates "dd.MM.yyyy" or
    // "yyyy-MM-dd", optionally with a time. Characters XML cannot hold are removed
    // from texts (also by setValue).
    void setAsString(const QString &s);
    int asInteger() const;    // null -> 0
    qint64 asLargeInt() const;
    double asFloat() const;   // null -> 0
    bool asBoolean() const;   // null -> false
    QDate asDate() const;
    QDateTime asDateTime() const;

    // Text for display in the German locale: money "1.234,50 €", dates "dd.MM.yyyy",
    // date-times "dd.MM.yyyy hh:mm:ss" (time part left out at midnight), booleans
    // "True"/"False" as the engine shows them, null "".
    QString displayText() const;
    // The same for a value of this field's type (used by the item model for other rows).
    QString formatValue(const QVariant &v) const;

private:
    friend class Dataset;
    Dataset *m_dataset;
    QString m_fieldName;
    FieldType m_type;
    FieldKind m_kind;
    int m_size;
    int m_precision = 0;
    QString m_displayLabel;
    int m_displayWidth = 0;
    bool m_readOnly = false;
    bool m_required = false;
    bool m_visible = true;
    bool m_currency = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QString m_expression;
    bool m_active = false;
    int m_column = -1; // stored column index while open (Data / InternalCalc)
    int m_calcSlot = -1; // slot for Calculated values
    int sizeLimit() const; // size() narrowed to the stored column's width
};

// An opaque position of one record. A null bookmark points nowhere.
struct Bookmark {
    quint64 recordId = 0;
    bool isNull() const { return recordId == 0; }
};

struct DataPacket;
struct CompactPacket;
class RowTable;

class Dataset : public QObject {
    Q_OBJECT
public:
    // The component name becomes objectName(); messages name the dataset by it.
    explicit Dataset(QObject *owner = nullptr, const QString &componentName = {});
    ~Dataset() override;

    QString name() const { return objectName(); }

    // ---- definitions and field objects
    // Stored definitions. May be changed only while the dataset is closed.
    const QList<FieldDef> &fieldDefs() const { return m_defs; }
    QList<FieldDef> &fieldDefs(); // AppError while open
    void addFieldDef(const QString &name, FieldType type, int size = 0, bool required = false);
    int findFieldDef(const QString &name) const; // index, letter case ignored; -1 if none

    // All field objects in order (data, calculated and aggregate fields). A dataset
    // without field objects gets one data field per definition when it opens, and
    // loses them again when it closes.
    const QList<Field *> &fields() const { return m_fields; }
    Field *findField(const QString &fieldName) const; // letter case ignored; nullptr
    Field *fieldByName(const QString &fieldName) const; // AppError naming dataset and field

    // ---- opening and closing
    bool isActive() const;
    DatasetState state() const { return m_state; }
    // Loads fileName() when that file exists; otherwise AppError
    // ("Fehlender Daten-Provider oder Datenpaket").
    void open();
    void close(); // discards records and the change log
    // Opens empty from the definitions (or, without definitions, from the data and
    // internal-calculated field objects, which then become the definitions).
    void createDataSet();

    // ---- files
    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &f) { m_fileName = f; }
    // Closes the dataset, takes the file's declarations as definitions, binds the
    // field objects to them (a field object without a column, or of another type,
    // fails), loads the current records and opens. On failure the dataset is closed.
    void loadFromFile(const QString &path = {});
    // Writes the current records (never a change log), atomically: on failure the
    // previous file is whole and AppError carries the system's reason.
    void saveToFile(const QString &path = {}, XmlFormat format = XmlFormat::Utf8);
    // The same in memory (used by the two above and by tests).
    void loadFromPacket(const DataPacket &packet);
    void loadFromPacket(DataPacket &&packet); // takes the rows over without copying them
    // loadFromFile for a packet already read from `file` (elsewhere, e.g. on another
    // thread): the same result and the same messages.
    void loadFromPacket(DataPacket &&packet, const QString &file);
    // The same for a compact reading (readDataPacketFileCompact).
    void loadFromPacket(CompactPacket &&packet, const QString &file);
    // The notes of the last loading for the user (DataPacket::warnings), e.g. bytes of
    // a UTF-8 file that were no UTF-8; empty after close().
    const QStringList &loadWarnings() const { return m_loadWarnings; }
    DataPacket toPacket() const; // every record, in stored order, filter and link ignored
    // The same records in a compact table (packet.rows empty), for writing them on
    // another thread while this dataset goes on.
    CompactPacket toCompactPacket() const;
    // One stored column (fieldDefs index) of every record, in stored order, filter
    // and link ignored: toPacket's values of that column without the others.
    QVector<QVariant> storedColumn(int column) const;
    // Reads every stored record in stored order, filter, range and link ignored,
    // without moving the cursor or changing what the dataset shows (a pending edit
    // is not seen): `visit` gets the table and the row of each record in it, which
    // stay valid while nothing changes the dataset. Nothing while closed.
    void forEachStored(const std::function<void(const RowTable &, size_t)> &visit) const;

    // ---- editing
    void append();
    void insert(); // before the current record
    void edit(); // on an empty dataset: append()
    void post();   // required fields, then auto-increment, change log, calculated fields
    void cancel();
    void remove(); // Delete; in insert state the same as cancel()
    void checkBrowseMode(); // post when modified, cancel an unmodified edit
    bool isModified() const { return m_modified; } // OnNewRecord defaults do not count

    // ---- navigation over the records the dataset shows (filter, link and index in force);
    // every move first finishes a pending edit (checkBrowseMode)
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool isEmpty() const;
    int recordCount() const;
    int recNo() const; // 1-based, 0 when empty
    void setRecNo(int recNo);

    Bookmark getBookmark() const;
    bool bookmarkValid(const Bookmark &b) const; // the record exists and is shown
    void gotoBookmark(const Bookmark &b);        // AppError when not valid
    void freeBookmark(Bookmark &b) { b = Bookmark(); }

    // fieldNames: one name or several separated by ';'; values: a value or a
    // QVariantList with one value per field.
    bool locate(const QString &fieldNames, const QVariant &values, LocateOptions options = {});

    // Reads a field of the shown record at `row` (0-based) without moving the cursor;
    // calculated fields are computed for that record.
    QVariant valueAt(int row, const Field *field) const;
    // Rows shown including a record being inserted (what a grid shows), the current
    // row among them (-1 when none), and a number that changes whenever the
    // sequence of shown records changes (for item models).
    int shownCount() const;
    int currentIndex() const;
    quint64 viewGeneration() const;
    // A number that changes whenever the stored records may have changed (a post, a
    // delete, a load): who wrote the records can tell later whether they are still
    // what was written.
    quint64 dataVersion() const;

    // ---- filter
    bool isFiltered() const { return m_filtered; }
    void setFiltered(bool on);           // moves to the first record
    const QString &filter() const { return m_filterText; }
    // Comparisons of a field with a number, a quoted text ('' for a quote; a trailing
    // '*' matches a prefix) or a quoted date ('dd.mm.yyyy' or 'yyyy-mm-dd'); = <> < <=
    // > >=, AND, OR, NOT, parentheses, IS [NOT] NULL; [names with blanks]. A text
    // that does not parse or names an unknown field raises AppError and changes nothing.
    void setFilter(const QString &text);
    FilterOptions filterOptions() const { return m_filterOptions; }
    void setFilterOptions(FilterOptions o);
    // Re-evaluates filter text and OnFilterRecord for every record.
    void refresh();

    // ---- order and master-detail link
    // Index: ascending by the named fields, nulls first, texts in the collation of the
    // default locale; equal keys keep the stored order.
    // Link: while MasterSource and MasterFields are set, only the records whose first
    // index fields equal the master's current MasterFields values are shown (nothing
    // when the master is closed, empty or its key is null); the link follows every move
    // of the master and a new record gets the master's key before OnNewRecord.
    const QString &indexFieldNames() const { return m_indexFieldNames; }
    void setIndexFieldNames(const QString &names); // "A;B", stable, current record kept
    DataSource *masterSource() const { return m_masterSource; }
    void setMasterSource(DataSource *source);
    const QString &masterFields() const { return m_masterFields; }
    void setMasterFields(const QString &names);

    // ---- aggregates
    void setAggregatesActive(bool on);

    // ---- calculated fields
    void setAutoCalcFields(bool on) { m_autoCalcFields = on; }

    // ---- change log
    int changeCount() const; // posts and removals since the last merge or load
    void mergeChangeLog();
    void setLogChanges(bool on) { m_logChanges = on; }

    // ---- display updates of attached data sources
    void disableControls();
    void enableControls(); // the last one sends one refresh
    bool controlsDisabled() const { return m_disableCount > 0; }

    // ---- events (read, replace or detach by assigning)
    // Runs in append() and insert() before the new record is begun (after a pending
    // edit was finished); throwing refuses the new record.
    std::function<void(Dataset &)> beforeInsert;
    std::function<void(Dataset &)> onNewRecord;
    // Runs in post() before anything is checked or stored, the values typed still in
    // the record; throwing refuses the post and the record stays in edit.
    std::function<void(Dataset &)> beforePost;
    // Runs in remove() on a stored record before it goes; throwing keeps it.
    std::function<void(Dataset &)> beforeDelete;
    // For whoever keeps the records elsewhere (e.g. a database server), apart from the
    // events above, which the windows use. beforeStore runs in post() after the
    // required fields were checked and before the record is stored or given an
    // auto-increment value: `values` are its stored columns (fieldDefs() order) and
    // may be changed, read-only ones included. Throwing refuses the post; the record
    // stays in edit. afterPost runs once the record is stored and the dataset browses;
    // afterDelete once a stored record is gone, with the values it had.
    std::function<void(Dataset &, QVector<QVariant> &values)> beforeStore;
    std::function<void(Dataset &)> afterPost;
    std::function<void(Dataset &, const QVector<QVariant> &values)> afterDelete;
    std::function<void(Dataset &)> afterScroll;
    std::function<void(Dataset &)> onCalcFields;
    std::function<void(Dataset &, bool &accept)> onFilterRecord;
    // Optional companion of onFilterRecord: names an integer field and gives the only
    // value of it the event can accept at this moment (a null value: it accepts
    // none); returning false promises nothing. The engine then asks the event only
    // about the records holding that value, found through an index of the field.
    std::function<bool(QString &fieldName, QVariant &value)> filterRecordKey;

private:
    friend class Field;
    friend class DataSource;
    struct Impl;
    void postRecord();
    std::unique_ptr<Impl> d;
    QList<FieldDef> m_defs;
    QList<Field *> m_fields;
    DatasetState m_state = DatasetState::Inactive;
    QString m_fileName;
    QStringList m_loadWarnings;
    bool m_modified = false;
    bool m_filtered = false;
    QString m_filterText;
    FilterOptions m_filterOptions;
    QString m_indexFieldNames;
    DataSource *m_masterSource = nullptr;
    QString m_masterFields;
    bool m_aggregatesActive = false;
    bool m_autoCalcFields = true;
    bool m_logChanges = true;
    int m_disableCount = 0;
};

// Connects controls (and detail datasets) to a dataset. Signals are held back while
// the dataset's controls are disabled.
class DataSource : public QObject {
    Q_OBJECT
    friend class Dataset;

public:
    explicit DataSource(QObject *owner = nullptr, const QString &componentName = {});
    ~DataSource() override;

    Dataset *dataSet() const { return m_dataset; }
    void setDataSet(Dataset *ds);

signals:
    // The records shown or the current position changed (scroll, open, close, filter,
    // refresh, enableControls).
    void dataChanged();
    // A field of the current record changed value (nullptr: the whole record).
    void recordChanged(Field *field);
    // The state (browse, edit, insert, inactive) changed.
    void stateChanged();

private:
    Dataset *m_dataset = nullptr;
    QList<Dataset *> m_details; // datasets that use this source as their master
};
