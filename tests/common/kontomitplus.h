#pragma once
// A step the window tests and the screenshot tool take alike: an account made with "+"
// in the accounts grid of the main window.
#include "ui/dbgrid.h"
#include "ui/dbnavigator.h"

#include <QStringList>
#include <QTabWidget>
#include <QWidget>

// Shows the "Finanzen" tab, presses "+", types `zellen` into the new row's cells (kind,
// name, IBAN; empty ones left alone) and posts it. False when the grid or its navigator
// is missing or the row was not stored.
inline bool kontoMitPlus(QWidget *fenster, const QStringList &zellen) {
    if (auto *tabs = fenster->findChild<QTabWidget *>(QStringLiteral("PageControl1")))
        tabs->setCurrentIndex(3);
    auto *nav = fenster->findChild<DBNavigator *>(QStringLiteral("DBNavigator5"));
    auto *grid = fenster->findChild<DBGrid *>(QStringLiteral("DBGridKonten"));
    if (!nav || !grid)
        return false;
    nav->trigger(DBNavigator::Insert);
    const int zeile = grid->datasetModel()->currentRow();
    for (int s = 0; s < zellen.size(); ++s)
        if (!zellen[s].isEmpty())
            grid->writeCell(grid->datasetModel()->index(zeile, s), zellen[s]);
    nav->trigger(DBNavigator::Post);
    return grid->dataSource()->dataSet()->state() == DatasetState::Browse;
}
