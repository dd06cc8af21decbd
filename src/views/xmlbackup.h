#pragma once
// Backup of every dataset file of the data folder into one ZIP archive, and the
// restore from such an archive.
//
// The restore never leaves the data folder broken: an archive is checked whole
// (entry names, links, sizes, every XML file readable as a data packet) before
// anything is written; the data in memory are saved and copied into a safety folder
// before the swap; a failure during the swap or the reload puts the previous files
// back and loads them again.
#include "dienste/filedialogs.h"

#include <QString>
#include <QStringList>

#include <functional>

struct ZipEntryInfo;

// The steps of the restore that act on the datasets. The default steps call the
// store; the main window adds its set-up after loading (ward events, check boxes,
// detail synchronisation, overview, deadline list, booking filter).
struct RestoreSchritte {
    std::function<QStringList()> speichern; // every open dataset to its files; the failures (none: all saved)
    std::function<void()> schliessen;       // every dataset closed, pending edits cancelled
    std::function<QStringList()> laden;     // every dataset loaded again; what the loading tells
    std::function<void()> einrichten;       // set-up after loading; may be empty
};
RestoreSchritte StandardRestoreSchritte();

// Closes every dataset of the data module; a pending insert or edit is cancelled.
void AlleClientDataSetsSchliessenFuerRestore();

// The save dialog's request for the archive a backup is written to, proposing
// "XML_Backup_yyyymmdd_hhnnss.zip" (the program's clock). The window asks; the answer
// gets ".zip" through XmlBackupMitZipEndung.
FileDialogRequest XmlBackupZielAnfrage();

// "XML-Backup erstellen": when there is something to back up, asks for the archive
// name through `zielErfragen` (the window's dialog; empty: cancelled) and writes every
// "*.xml" of the data folder and every file below its "Betreute/" (the receipts) into
// it, those with size and SHA-256 in the archive's manifest. Names the receipts whose
// file is missing. Shows nothing: returns what the window tells (empty when cancelled).
QString XMLBackupErstellen(const std::function<QString()> &zielErfragen);

// The caption of the restore's question, and the open dialog for its archive.
inline const QString kRestoreTitel = QStringLiteral("XML-Backup wiederherstellen");
FileDialogRequest RestoreArchivAnfrage();
// "XML-Backup wiederherstellen" with the archive the user chose: confirms through
// `bestaetigen` (the window's Yes/No question with kRestoreTitel; true for Yes),
// checks, swaps the files and reloads. Shows nothing: returns what the window tells,
// in order (none when the user said No).
QStringList XMLBackupWiederherstellen(const RestoreSchritte &schritte, const QString &archiv,
                                      const std::function<bool(const QString &frage)> &bestaetigen);

// ---- parts, for tests

// The chosen name with ".zip" appended unless it already ends so (letter case ignored).
QString XmlBackupMitZipEndung(const QString &path);
// Checks an archive as the restore does before extracting it; AppError naming the
// first entry or limit that is not acceptable, or a file below "Betreute/" whose size
// or SHA-256 differs from the archive's manifest (or that is missing from either).
// Returns the names of the XML entries in archive order (empty for an archive with no
// XML files); `betreutenDateien` gets those of the files below "Betreute/".
QStringList RestoreArchivPruefen(const QString &archivePath, QStringList *betreutenDateien = nullptr);
// The note on the key backup that the backup's messages carry.
QString SchluesselSicherungHinweis();
