#include "dbgrid.h"

#include "dbcontrols.h"

#include "datumseingabe.h"
#include "dienste/services.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

class DBGridDelegate final : public QStyledItemDelegate {
public:
    explicit DBGridDelegate(DBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override {
        if (!m_grid->canEditColumn(index.column()))
            return nullptr;
        Field *f = m_grid->datasetModel()->fieldAt(index.column());
        DBGrid *grid = m_grid;
        if (const QStringList wahl = auswahl(index.column()); !wahl.isEmpty()) {
            auto *box = new QComboBox(parent);
            box->setFrame(false);
            box->addItems(wahl);
            QObject::connect(box, &QComboBox::activated, box, [grid, box] {
                if (grid->startEditing())
                    box->setProperty("gewaehlt", true);
            });
            return box;
        }
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setMaxLength(isTextType(f->dataType()) && f->size() > 0 ? f->size() : 32767);
        editor->setAlignment(f->alignment() | Qt::AlignVCenter);
        QObject::connect(editor, &QLineEdit::textEdited, editor, [grid, editor] {
            if (!grid->startEditing())
                editor->setModified(false);
        });
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            if (box->property("gewaehlt").toBool())
                return; // keep what the user chose
            const QString wert = index.data(Qt::EditRole).toString();
            if (box->findText(wert) < 0)
                box->insertItem(0, wert);
            box->setCurrentIndex(box->findText(wert));
            return;
        }
        auto *e = qobject_cast<QLineEdit *>(editor);
        Field *f = m_grid->datasetModel()->fieldAt(index.column());
        if (!e || !f)
            return;
        if (e->isModified())
            return; // keep what the user typed
        e->setText(fieldEditText(*f, index.data(Qt::EditRole)));
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            if (box->property("gewaehlt").toBool())
                m_grid->writeCell(index, box->currentText());
            return;
        }
        auto *e = qobject_cast<QLineEdit *>(editor);
        if (e && e->isModified())
            m_grid->writeCell(index, e->text());
    }

private:
    QStringList auswahl(int column) const {
        const QList<DatasetModel::Column> &spalten = m_grid->datasetModel()->columns();
        return column < spalten.size() ? spalten.at(column).auswahl : QStringList();
    }

    DBGrid *m_grid;
};

} // namespace

DBGrid::DBGrid(QWidget *parent) : QTableView(parent) {
    setItemDelegate(new DBGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setHighlightSections(false);
    setEnabled(false);
}

DBGrid::~DBGrid() {
    for (const auto &c : m_connections)
        disconnect(c);
}

void DBGrid::setDataSource(DataSource *source) {
    if (m_source == source && m_model)
        return;
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_source = source;
    QItemSelectionModel *oldSelection = selectionModel();
    DatasetModel *oldModel = m_model;
    m_model = nullptr;
    if (source) {
        // The model is connected to the source first, so it is up to date when the
        // grid follows the source's signals.
        m_model = new DatasetModel(source, this);
        if (!m_columns.isEmpty())
            m_model->setColumns(m_columns);
        setModel(m_model);
        m_connections << connect(source, &DataSource::dataChanged, this, &DBGrid::syncToDataset)
                      << connect(source, &DataSource::stateChanged, this, &DBGrid::syncToDataset)
                      << connect(source, &DataSource::recordChanged, this, &DBGrid::syncToDataset)
                      << connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
                             applyColumnWidths();
                             syncToDataset();
                         })
                      << connect(m_model, &QAbstractItemModel::rowsInserted, this, &DBGrid::syncToDataset)
                      << connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DBGrid::syncToDataset)
                      << connect(m_model, &QAbstractItemModel::layoutChanged, this, &DBGrid::syncToDataset);
    } else {
        setModel(nullptr);
    }
    if (oldSelection && oldSelection != selectionModel())
        oldSelection->deleteLater();
    delete oldModel;
    applyColumnWidths();
    syncToDataset();
}

void DBGrid::setColumns(const QList<DatasetModel::Column> &columns) {
    m_columns = columns;
    if (m_model) {
        m_model->setColumns(columns);
        applyColumnWidths();
        syncToDataset();
    }
}

void DBGrid::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
}

void DBGrid::applyColumnWidths() {
    if (!m_model)
        return;
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < m_model->columnCount(); ++c) {
        int chars = c < m_model->columns().size() ? m_model->columns().at(c).width : 0;
        if (chars <= 0)
            if (Field *f = m_model->fieldAt(c))
                chars = f->displayWidth();
        // Never narrower than the column's title: a cut-off title reads as a fault.
        const QString titel = m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int titelBreite = horizontalHeader()->fontMetrics().horizontalAdvance(titel) + 20;
        if (chars > 0 || !titel.isEmpty())
            setColumnWidth(c, qMax(chars * digit + 10, titelBreite));
    }
}

void DBGrid::syncToDataset() {
    Dataset *ds = m_source ? m_source->dataSet() : nullptr;
    if (ds && ds->controlsDisabled())
        return;
    const bool active = m_model && ds && ds->isActive();
    setEnabled(active);
    if (!active)
        return;
    const int row = m_model->currentRow();
    m_syncing = true;
    if (row < 0 || row >= m_model->rowCount()) {
        if (currentIndex().isValid())
            selectionModel()->clear();
    } else if (currentIndex().row() != row || !selectionModel()->isRowSelected(row, QModelIndex())) {
        const int column = qMax(currentIndex().column(), 0);
        if (column < m_model->columnCount())
            selectionModel()->setCurrentIndex(m_model->index(row, column),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_syncing = false;
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QTableView::currentChanged(current, previous); // writes an open cell editor first
    if (m_syncing || !m_model || !current.isValid() || current.row() == m_model->currentRow())
        return;
    Dataset *ds = m_source ? m_source->dataSet() : nullptr;
    if (!ds)
        return;
    try {
        if (commitPendingEdits(ds)) {
            ds->checkBrowseMode(); // leaving the record posts it
            ds->setRecNo(current.row() + 1);
        }
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
    }
    if (m_model->currentRow() != current.row()) // refused: back to the dataset's record
        QMetaObject::invokeMethod(this, &DBGrid::syncToDataset, Qt::QueuedConnection);
}

bool DBGrid::canEditColumn(int column) const {
    if (m_readOnly || !m_model)
        return false;
    if (column < m_model->columns().size() && m_model->columns().at(column).readOnly)
        return false;
    const Field *f = m_model->fieldAt(column);
    return f && isFieldWritable(*f);
}

bool DBGrid::startEditing() {
    Dataset *ds = m_source ? m_source->dataSet() : nullptr;
    if (!ds || !ds->isActive())
        return false;
    if (ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert)
        return true;
    return startRecordEdit(ds);
}

void DBGrid::writeCell(const QModelIndex &index, const QString &text) {
    m_lastWriteOk = false;
    Dataset *ds = m_source ? m_source->dataSet() : nullptr;
    Field *f = m_model ? m_model->fieldAt(index.column()) : nullptr;
    if (!ds || !f || !canEditColumn(index.column()))
        return;
    try {
        if (ds->state() == DatasetState::Browse && !ds->isEmpty() && ds->recNo() != index.row() + 1)
            ds->setRecNo(index.row() + 1);
        if (!startEditing())
            return;
        SchreibeEingabeText(*f, text, m_model->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString());
        m_lastWriteOk = true;
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
    }
}

void DBGrid::focusFirstEditableCell() {
    setFocus(Qt::OtherFocusReason);
    if (!m_model)
        return;
    syncToDataset();
    const int row = m_model->currentRow();
    if (row < 0 || row >= m_model->rowCount())
        return;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (isColumnHidden(c) || !canEditColumn(c))
            continue;
        m_syncing = true;
        selectionModel()->setCurrentIndex(m_model->index(row, c),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_syncing = false;
        scrollTo(m_model->index(row, c));
        return;
    }
}

void DBGrid::keyPressEvent(QKeyEvent *event) {
    Dataset *ds = m_source ? m_source->dataSet() : nullptr;
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier && ds && ds->isActive() &&
        !m_readOnly) {
        event->accept();
        try {
            if (commitPendingEdits(ds)) {
                ds->insert(); // above the current row, on purpose
                focusFirstEditableCell();
            }
        } catch (const std::exception &e) {
            messages().showError(failureText(e));
        }
        return;
    }
    QTableView::keyPressEvent(event);
}

Dataset *DBGrid::pendingDataset() const { return m_source ? m_source->dataSet() : nullptr; }

bool DBGrid::hasPendingEdit() const { return state() == QAbstractItemView::EditingState; }

bool DBGrid::commitPendingEdit() {
    QWidget *editor = indexWidget(currentIndex());
    if (!editor)
        return true;
    m_lastWriteOk = true;
    commitData(editor);
    if (m_lastWriteOk)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    return m_lastWriteOk;
}

void DBGrid::discardPendingEdit() {
    if (QWidget *editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}
