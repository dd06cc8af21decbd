#pragma once
// Navigator bar for a data source: first, prior, next, last, insert, delete, edit,
// post, cancel, refresh. "+" adds the new record at the end (a grid's Insert key
// inserts above the current row); "−" asks "Datensatz löschen?" first. The buttons'
// enabled states follow the dataset; every action writes the controls' pending edits
// first (cancel drops them), and a failure of the engine is shown through
// messages().showError.
#include "dataset/dataset.h"

#include <QPointer>
#include <QWidget>

class QToolButton;

// Puts the focus on a new record's first field: a control, or a grid's first cell the
// user can edit in the current row.
void fokusAufNeuenDatensatz(QWidget *control);

class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    static constexpr int ButtonCount = Refresh + 1;

    explicit DBNavigator(QWidget *parent = nullptr);
    explicit DBNavigator(DataSource *source, QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    void setButtonVisible(Button b, bool visible);
    // The control that gets the focus after "+" (the new record's first field); a
    // grid puts it on the new row's first cell it can edit.
    void setFocusAfterInsert(QWidget *control) { m_focusAfterInsert = control; }

    QToolButton *button(Button b) const { return m_buttons[b]; }
    // Runs a button's action as a click does (also when the button is disabled).
    void trigger(Button b);

private:
    void updateButtons();

    QPointer<DataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    QToolButton *m_buttons[ButtonCount] = {};
    QPointer<QWidget> m_focusAfterInsert;
};
