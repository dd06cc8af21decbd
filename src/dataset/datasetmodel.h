#pragma once
// A table model over the records a dataset shows, for grids. QtCore only.
#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QStringList>

#include "dataset.h"

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString fieldName;
        QString title;   // empty: the field's display label
        int width = 0;   // in characters; 0: the field's display width
        bool readOnly = false;
        // Not empty: the value is chosen from these (a stored value outside them is kept
        // and offered too).
        QStringList auswahl = {};
    };

    explicit DatasetModel(DataSource *source, QObject *parent = nullptr);

    // Without columns set, every visible non-aggregate field is a column.
    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const { return m_columns; }
    Field *fieldAt(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // DisplayRole: Field::formatValue; EditRole: the value; TextAlignmentRole;
    // CheckStateRole is not used (booleans are shown as text).
    QVariant data(const QModelIndex &index, int role) const override;
    // Horizontal DisplayRole: the column title; WidthRole: the width in characters.
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    static constexpr int WidthRole = Qt::UserRole + 1;
    // Editable cells open the grid's editors; the grid writes through the field itself.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int currentRow() const; // the dataset's current record, -1 when none

private:
    Dataset *dataset() const { return m_source ? m_source->dataSet() : nullptr; }
    QList<Column> autoColumns() const;
    void onDataChanged();
    void onCurrentRecordChanged();

    QPointer<DataSource> m_source;
    QList<Column> m_columns;
    bool m_autoColumns = true;
    int m_rows = 0;            // rows as last announced to views
    quint64 m_generation = 0;  // the dataset's view generation at that moment
    QPointer<Dataset> m_shown; // the dataset those rows belong to
};
