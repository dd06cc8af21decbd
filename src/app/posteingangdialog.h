#pragma once
// "Posteingang...": a letter (PDF, JPEG or PNG, from the scanner's folder or dropped
// onto the window) is filed with a ward with the day of receipt, the sender and a
// subject; its text is then recognised in the background (progress, "Abbrechen") and
// its searchable PDF/A filed beside it.
#include <QString>

class QMenu;
class QWidget;

// Appends "Posteingang..." and "Posteingang scannen..." to `menue`.
void PosteingangMenueEinrichten(QMenu *menue);
// Lets `fenster` take PDF, JPEG and PNG files dropped on it as incoming post of the
// ward it shows.
void PosteingangAblageEinrichten(QWidget *fenster);
// The command: with `datei` empty a file is chosen first.
void Posteingang(QWidget *eltern, const QString &datei = {});
// "Posteingang scannen...": one page from the attached scanner, then as above; without
// scanner the message says how a scan gets in otherwise.
void PosteingangScannen(QWidget *eltern);
