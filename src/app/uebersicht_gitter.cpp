#include "uebersicht_gitter.h"

#include "app/form4.h"
#include "store/datamodule.h"
#include "ui/dbgrid.h"
#include "ui/dbnavigator.h"
#include "views/stichtagliste.h"
#include "views/uebersicht.h"

#include <QTabWidget>

#include <cmath>

namespace {

// The grid measures its columns in digits of its font; the widths are given in pixels
// at the usual font size, so they are converted once with the grid's own font.
int zeichenFuer(const DBGrid &grid, int pixel) {
    const int ziffer = qMax(1, grid.fontMetrics().horizontalAdvance(QLatin1Char('0')));
    return qMax(1, int(std::lround(double(pixel - 10) / ziffer)));
}

// Both tables are rebuilt from the case data: what is typed into them would be gone
// with the next rebuild, so they are shown for reading and moving only.
void nurLesen(DBGrid *grid, DBNavigator *navigator) {
    grid->setReadOnly(true);
    if (navigator)
        for (DBNavigator::Button b : {DBNavigator::Insert, DBNavigator::Delete, DBNavigator::Edit, DBNavigator::Post,
                                      DBNavigator::Cancel})
            navigator->setButtonVisible(b, false);
}

} // namespace

void UebersichtGridEinrichten(DBGrid *grid) {
    if (!grid || !grid->dataSource() || !grid->dataSource()->dataSet() || !grid->dataSource()->dataSet()->isActive())
        return;
    QList<DatasetModel::Column> spalten;
    for (const UebersichtGridSpalte &s : UebersichtGridSpalten(grid->dataSource()->dataSet()))
        spalten.append({s.feldName, s.titel, zeichenFuer(*grid, s.breitePx), false});
    grid->setColumns(spalten);
    for (int i = 0; i < spalten.size(); ++i)
        grid->setColumnHidden(i, false);
    nurLesen(grid, grid->window() ? grid->window()->findChild<DBNavigator *>(QStringLiteral("DBNavigator9")) : nullptr);
}

void StichtagGridEinrichten(DBGrid *grid) {
    if (!grid || !gCdsStichtage || !gDsStichtage)
        return;
    grid->setDataSource(gDsStichtage);
    QList<DatasetModel::Column> spalten;
    for (const StichtagGridSpalte &s : StichtagGridSpalten())
        spalten.append({s.feldName, s.titel, zeichenFuer(*grid, s.breitePx), false});
    grid->setColumns(spalten);
    for (int i = 0; i < spalten.size(); ++i)
        grid->setColumnHidden(i, false);
    nurLesen(grid, nullptr);
}

void StichtagListeAktualisierenSicher(TForm4 *form) {
    if (!form || !DataModule3)
        return;
    StichtagListeDatasetSicherstellen(form);
    StichtagGridEinrichten(form->DBGridStichtage);
    if (form->DBNavigatorStichtage) {
        form->DBNavigatorStichtage->setDataSource(gDsStichtage);
        if (form->DBGridStichtage)
            nurLesen(form->DBGridStichtage, form->DBNavigatorStichtage);
    }
    if (form->PageControl1 && form->TabSheetStichtage) {
        const int index = form->PageControl1->indexOf(form->TabSheetStichtage);
        if (index >= 0)
            form->PageControl1->setTabText(index, QStringLiteral("Stichtage"));
    }
    StichtagListeNeuAufbauen();
}

ListenGrid ListenGridVon(const DBGrid &grid) {
    ListenGrid r;
    r.quelle = grid.dataSource();
    const QList<DatasetModel::Column> &spalten = grid.columns();
    for (int i = 0; i < spalten.size(); ++i)
        r.spalten.append({spalten.at(i).fieldName, spalten.at(i).title, !grid.isColumnHidden(i)});
    return r;
}

void ErstelleDBGridAlsODT(DBGrid *grid, const QString &path, const QString &title) {
    if (!grid) {
        ErstelleDBGridAlsODT(static_cast<const ListenGrid *>(nullptr), path, title);
        return;
    }
    const ListenGrid g = ListenGridVon(*grid);
    ErstelleDBGridAlsODT(&g, path, title);
}
