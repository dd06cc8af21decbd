#include "dbnavigator.h"

#include "dbcontrols.h"
#include "dbgrid.h"
#include "dienste/services.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace {

struct ButtonInfo {
    const char *name;
    const char *glyph;
    const char *tip;
};

// Glyphs drawn from the common symbol fonts; tool tips in the program's language.
const ButtonInfo kButtons[DBNavigator::ButtonCount] = {
    {"First", "|\u25C0", "Erster Datensatz"},
    {"Prior", "\u25C0", "Vorheriger Datensatz"},
    {"Next", "\u25B6", "Nächster Datensatz"},
    {"Last", "\u25B6|", "Letzter Datensatz"},
    {"Insert", "+", "Datensatz einfügen"},
    {"Delete", "\u2212", "Datensatz löschen"},
    {"Edit", "\u25B2", "Datensatz bearbeiten"},
    {"Post", "\u2714", "Bearbeitung speichern"},
    {"Cancel", "\u2716", "Bearbeitung abbrechen"},
    {"Refresh", "\u21BB", "Daten aktualisieren"},
};

} // namespace

void fokusAufNeuenDatensatz(QWidget *control) {
    if (!control)
        return;
    if (auto *grid = qobject_cast<DBGrid *>(control)) {
        grid->focusFirstEditableCell();
        return;
    }
    control->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->selectAll();
}

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int i = 0; i < ButtonCount; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("nb") + QLatin1String(kButtons[i].name));
        b->setText(QString::fromUtf8(kButtons[i].glyph));
        b->setToolTip(QString::fromUtf8(kButtons[i].tip));
        b->setAccessibleName(b->toolTip());
        b->setFocusPolicy(Qt::NoFocus); // the focus stays in the control being edited
        b->setAutoRaise(false);
        b->setMinimumWidth(30);
        const Button which = static_cast<Button>(i);
        connect(b, &QToolButton::clicked, this, [this, which] { trigger(which); });
        layout->addWidget(b);
        m_buttons[i] = b;
    }
    layout->addStretch(1);
    updateButtons();
}

DBNavigator::DBNavigator(DataSource *source, QWidget *parent) : DBNavigator(parent) { setDataSource(source); }

void DBNavigator::setDataSource(DataSource *source) {
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source) {
        m_connections << connect(source, &DataSource::dataChanged, this, &DBNavigator::updateButtons)
                      << connect(source, &DataSource::stateChanged, this, &DBNavigator::updateButtons)
                      << connect(source, &DataSource::recordChanged, this, &DBNavigator::updateButtons)
                      << connect(source, &QObject::destroyed, this, &DBNavigator::updateButtons);
    }
    updateButtons();
}

void DBNavigator::setButtonVisible(Button b, bool visible) { m_buttons[b]->setVisible(visible); }

void DBNavigator::updateButtons() {
    Dataset *ds = m_source ? m_source->dataSet() : nullptr;
    if (ds && ds->controlsDisabled())
        return;
    const bool active = ds && ds->isActive();
    const bool editing = active && (ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert);
    const bool empty = !active || ds->isEmpty();
    const int recNo = empty ? 0 : ds->recNo();
    const int count = empty ? 0 : ds->recordCount();
    const bool up = active && !empty && recNo > 1;
    const bool down = active && !empty && recNo < count;
    m_buttons[First]->setEnabled(up);
    m_buttons[Prior]->setEnabled(up);
    m_buttons[Next]->setEnabled(down);
    m_buttons[Last]->setEnabled(down);
    m_buttons[Insert]->setEnabled(active);
    m_buttons[Delete]->setEnabled(active && !empty);
    m_buttons[Edit]->setEnabled(active && !editing && !empty);
    m_buttons[Post]->setEnabled(editing);
    m_buttons[Cancel]->setEnabled(editing);
    m_buttons[Refresh]->setEnabled(active);
}

void DBNavigator::trigger(Button b) {
    Dataset *ds = m_source ? m_source->dataSet() : nullptr;
    if (!ds || !ds->isActive())
        return;
    try {
        if (b == Cancel) {
            discardPendingEdits(ds);
            ds->cancel();
            return;
        }
        if (b == Delete) {
            if (ds->isEmpty())
                return;
            if (!messages().askYesNo(kAppTitle, QStringLiteral("Datensatz löschen?"), MsgIcon::Question))
                return;
            discardPendingEdits(ds);
            ds->remove();
            return;
        }
        // Every other action takes the typed values along, as leaving the control would.
        if (!commitPendingEdits(ds))
            return;
        if (b == First || b == Prior || b == Next || b == Last)
            ds->checkBrowseMode(); // leaving the record posts it
        switch (b) {
        case First: ds->first(); break;
        case Prior: ds->prior(); break;
        case Next: ds->next(); break;
        case Last: ds->last(); break;
        case Insert:
            ds->append(); // at the end, where a guardian looks for it
            fokusAufNeuenDatensatz(m_focusAfterInsert);
            break;
        case Edit: ds->edit(); break;
        case Post: ds->post(); break;
        case Refresh:
            ds->checkBrowseMode();
            ds->refresh();
            break;
        case Delete:
        case Cancel: break;
        }
    } catch (const std::exception &e) {
        messages().showError(failureText(e));
    }
    updateButtons();
}
