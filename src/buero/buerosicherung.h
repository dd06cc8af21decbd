#pragma once
// The XML backup of the office database: the same data-packet files, under the same
// names, as the data folder's backup ("XML-Backup erstellen") holds, so that a backup
// of either restores into a data folder or into an empty office database.
#include <QList>
#include <QPair>
#include <QString>

class TDataModule3;

namespace buero {

class PgVerbindung;
class BueroSchluessel;

// Writes the office's datasets of `modul` as they are loaded from the office database
// (BueroDatenhaltung::ladeAlles) into the archive `zipDatei`: each dataset's files as
// saving to a data folder writes them (sensitive values protected as there), archived
// as the data folder's backup archives them. Returns the number of files. AppError
// with a German text; an existing archive is then left as it was.
int schreibeBueroXmlBackup(TDataModule3 &modul, const QString &zipDatei);

// Restores a backup archive (of an office database or of a data folder) into an
// empty office database: the archive is checked as every archive from outside, each
// office dataset of `modul` (a module of its own for this: its records are replaced)
// loaded from its file in it as from a data folder (a dataset without a file opens
// empty), and all of it moved in as uebertrageInBuerodatenbank does, all or nothing.
// Returns the count per dataset; AppError with a German text, nothing moved in.
QList<QPair<QString, int>> stelleBueroXmlBackupWiederHer(PgVerbindung &v, TDataModule3 &modul, const BueroSchluessel &bueroSchluessel,
                                                          const QString &zipDatei);

} // namespace buero
