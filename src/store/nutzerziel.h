#pragma once
// Files the program writes at a path the user chose (the deadline calendar, documents,
// lists, exports, backups, the key backup): such a path never replaces what the
// program keeps itself. One check for all of them.
#include <QString>

// Empty when a file may be written at `pfad`; otherwise why not, in German: a path that
// is not complete, a symbolic link or a folder at its name, a place inside the data
// folder (its datasets, settings and receipts), the key file or a file beside it.
QString NutzerZielAbgelehnt(const QString &pfad);
// The same check; AppError with the reason.
void NutzerZielPruefen(const QString &pfad);
