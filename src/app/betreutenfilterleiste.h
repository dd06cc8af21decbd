#pragma once
// The filter row above the ward list of "Auf einen Blick!": active/ended, court, task,
// kind of residence, without means, next deadline within n days, overdue; a click on a
// column's header sorts by it. What is chosen is kept for the user and applied again at
// every rebuild of the list.
class DBGrid;
class QVBoxLayout;
class QWidget;

// Puts the filter row into `layout`; a change applies at once and is kept.
void BetreutenFilterLeisteEinrichten(QWidget *seite, QVBoxLayout *layout, DBGrid *grid);
// Applies the filter and order kept to the grid's list (after each rebuild).
void BetreutenFilterAnwenden(DBGrid *grid);
// Shows every row again in stored order (before a rebuild).
void BetreutenFilterAufheben(DBGrid *grid);
