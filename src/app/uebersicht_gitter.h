#pragma once
// The grids of the overview and the deadline list, and how the list export sees the
// overview grid.
#include "views/listenexport.h"

class DBGrid;
class TForm4;

// Columns of the overview grid for the fields its dataset has, in fixed order;
// nothing unless the grid shows an open dataset.
void UebersichtGridEinrichten(DBGrid *grid);
// Connects the grid to the deadline list and gives it its nine columns.
void StichtagGridEinrichten(DBGrid *grid);
// Rebuilds the deadline list of the window: dataset, grid, navigator, tab caption, rows.
void StichtagListeAktualisierenSicher(TForm4 *form);
// The grid's data source and its columns with title and visibility.
ListenGrid ListenGridVon(const DBGrid &grid);
// The list export of a grid (null: no grid).
void ErstelleDBGridAlsODT(DBGrid *grid, const QString &path, const QString &title);
