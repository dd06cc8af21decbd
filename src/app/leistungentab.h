#pragma once
// The ward's payers and their decisions ("Leistungen").
class QLabel;
class QTabWidget;

// Appends the tab page "Leistungen": the payers (navigator, fields, grid) and the
// decisions (navigator, fields with the payer as a choice, grid), and below them the
// deadlines the current decision sets.
void LeistungenTabAnhaengen(QTabWidget *tabs);

// The overview's line per ward with the deadline of its decisions due first (an
// objection, the next application), into `label`; "" when no ward has one.
void LeistungsfristenImUeberblickZeigen(QLabel *label);
