#pragma once
// The contact log's tab ("Kontakte") and the report commands of the "Bericht" menu.
class QMenu;
class QTabWidget;
class TForm4;

// Appends the tab page "Kontakte": navigator, the fields of one contact, the grid of the
// current ward's contacts and the count since the last report (also in the caption).
void KontakteTabAnhaengen(QTabWidget *tabs);
// Appends "Anfangsbericht mit Vermögensverzeichnis..." and "Jahresbericht..." to `bericht`
// of the main window `form`.
void BerichtMenueKontakteEinrichten(TForm4 *form, QMenu *bericht);
