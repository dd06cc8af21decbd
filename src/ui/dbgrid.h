#pragma once
// Data-aware grid: a table view over the records a data source's dataset shows.
// The current row follows the dataset's current record, and choosing a row moves
// the dataset there (pending edits are written first; moving posts the record).
// Cells are edited as text like the data-aware edits (Field::setAsString); a value
// the engine refuses is shown through messages().showError.
#include "dataset/datasetmodel.h"
#include "dbcontrols.h"

#include <QPointer>
#include <QTableView>

class DBGrid : public QTableView, public PendingEditor {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    // Field, title, width in characters, read-only. Empty: every visible field.
    void setColumns(const QList<DatasetModel::Column> &columns);
    const QList<DatasetModel::Column> &columns() const { return m_columns; }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    DatasetModel *datasetModel() const { return m_model; }

    Dataset *pendingDataset() const override;
    bool hasPendingEdit() const override;
    bool commitPendingEdit() override;
    void discardPendingEdit() override;

    // Focus on the current row's first cell the user can edit (after a new record).
    void focusFirstEditableCell();

    // Used by the grid's cell editor.
    bool canEditColumn(int column) const;
    bool startEditing();
    void writeCell(const QModelIndex &index, const QString &text);

protected:
    // Insert: a new record above the current row.
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void syncToDataset();
    void applyColumnWidths();

    QPointer<DataSource> m_source;
    DatasetModel *m_model = nullptr;
    QList<DatasetModel::Column> m_columns;
    QList<QMetaObject::Connection> m_connections;
    bool m_readOnly = false;
    bool m_syncing = false;
    bool m_lastWriteOk = true;
};
