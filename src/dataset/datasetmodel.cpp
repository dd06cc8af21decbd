/*
 * Shows the records of whatever Dataset a DataSource currently provides as a flat Qt table, one
 * row per shown record and one column per Column entry. The model keeps a snapshot of what views
 * were last told: the dataset pointer, row count, view generation and column names. Every source
 * signal leads to onDataChanged, which compares the live dataset with that snapshot and either
 * resets the model or repaints every cell. Columns are rebuilt from the fields until setColumns is
 * called; after that the given list stays fixed.
 */
#include "datasetmodel.h"

DatasetModel::DatasetModel(DataSource *source, QObject *parent) : QAbstractTableModel(parent), m_source(source) {
    if (source) {
        connect(source, &DataSource::dataChanged, this, &DatasetModel::onDataChanged);
        connect(source, &DataSource::recordChanged, this, &DatasetModel::onCurrentRecordChanged);
        // State changes go through the same snapshot comparison, so a dataset that is opened,
        // closed or swapped triggers a reset.
        connect(source, &DataSource::stateChanged, this, &DatasetModel::onDataChanged);
    }
    // The first snapshot is taken without a reset because no view can be attached yet.
    Dataset *ds = dataset();
    m_shown = ds;
    m_rows = ds ? ds->shownCount() : 0;
    m_generation = ds ? ds->viewGeneration() : 0;
    m_columns = autoColumns();
}

QList<DatasetModel::Column> DatasetModel::autoColumns() const {
    QList<Column> cols;
    Dataset *ds = dataset();
    if (!ds)
        return cols;
    // Columns follow the field order. Title, width and read-only stay at their defaults, so
    // headerData and flags fall back to the field.
    for (Field *f : ds->fields())
        if (f->isVisible() && f->kind() != FieldKind::Aggregate)
            cols.append(Column{f->fieldName(), {}, 0, false});
    return cols;
}

void DatasetModel::setColumns(const QList<Column> &columns) {
    beginResetModel();
    m_columns = columns;
    // From here on onDataChanged keeps these columns instead of rebuilding them from the fields.
    m_autoColumns = false;
    endResetModel();
}

Field *DatasetModel::fieldAt(int column) const {
    Dataset *ds = dataset();
    // Columns are tied to fields by name, so a column whose field no longer exists yields null and
    // its cells stay empty.
    if (!ds || column < 0 || column >= m_columns.size())
        return nullptr;
    return ds->findField(m_columns.at(column).fieldName);
}

int DatasetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int DatasetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant DatasetModel::data(const QModelIndex &index, int role) const {
    Dataset *ds = dataset();
    // Rows are checked against the announced count, not the live dataset, so a view asking between
    // a dataset change and the reset gets an empty value.
    if (!ds || !index.isValid() || index.row() >= m_rows)
        return {};
    Field *f = fieldAt(index.column());
    if (!f)
        return {};
    try {
        switch (role) {
        case Qt::DisplayRole:
            return f->formatValue(ds->valueAt(index.row(), f));
        case Qt::EditRole:
            return ds->valueAt(index.row(), f);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(f->alignment() | Qt::AlignVCenter));
        default:
            return {};
        }
    } catch (const std::exception &) {
        // A failing calculation must not take the painting view down with it.
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    const Column &c = m_columns.at(section);
    Field *f = fieldAt(section);
    if (role == Qt::DisplayRole)
        return !c.title.isEmpty() ? c.title : (f ? f->displayLabel() : c.fieldName);
    if (role == WidthRole)
        return c.width > 0 ? c.width : (f ? f->displayWidth() : 0);
    return {};
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    Field *f = fieldAt(index.column());
    // Only plain data fields can become editable, and either the field or the column can forbid
    // it.
    if (f && f->kind() == FieldKind::Data && !f->isReadOnly() && !m_columns.at(index.column()).readOnly)
        fl |= Qt::ItemIsEditable;
    return fl;
}

int DatasetModel::currentRow() const {
    Dataset *ds = dataset();
    return ds ? ds->currentIndex() : -1;
}

void DatasetModel::onDataChanged() {
    Dataset *ds = dataset();
    const int rows = ds ? ds->shownCount() : 0;
    const quint64 gen = ds ? ds->viewGeneration() : 0;
    // With fixed columns, m_columns is compared with itself, so only the dataset, row count and
    // generation decide.
    QList<Column> cols = m_autoColumns ? autoColumns() : m_columns;
    bool sameCols = cols.size() == m_columns.size();
    for (qsizetype i = 0; sameCols && i < cols.size(); ++i)
        sameCols = cols.at(i).fieldName == m_columns.at(i).fieldName;
    // Any structural difference resets. Otherwise every cell is announced as changed; for example,
    // 10 rows and 3 columns repaint (0,0) to (9,2).
    if (ds != m_shown || rows != m_rows || gen != m_generation || !sameCols) {
        beginResetModel();
        m_shown = ds;
        m_rows = rows;
        m_generation = gen;
        m_columns = cols;
        endResetModel();
        return;
    }
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
}

void DatasetModel::onCurrentRecordChanged() {
    const int row = currentRow();
    // A current row outside the announced range means the snapshot may be stale, so the full
    // comparison runs instead.
    if (row < 0 || row >= m_rows || m_columns.isEmpty()) {
        onDataChanged();
        return;
    }
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}
