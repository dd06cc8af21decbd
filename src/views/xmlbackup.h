#pragma once
// Backup of every dataset file of the data folder into one ZIP archive, and the
// restore from such an archive.
//
// The restore never leaves the data folder broken: an archive is checked whole
// (entry names, links, sizes, every XML file readable as a data packet) before
// anything is written; the data in memory are saved and copied into a safety folder
// before the swap; a failure during the swap or the reload puts the previous files
// back and loads them again.
#include <QString>
#include <QStringList>

#include <functional>

struct ZipEntryInfo;

// Limits of an archive the restore accepts.
inline constexpr qint64 kRestoreMaxGesamtgroesse = qint64(1) << 30; // 1 GiB unpacked
inline constexpr int kRestoreMaxEintraege = 10000;

// The steps of the restore that act on the datasets. The default steps call the
// store; the main window adds its set-up after loading (ward events, check boxes,
// detail synchronisation, overview, deadline list, booking filter).
struct RestoreSchritte {
    std::function<bool()> speichern;  // every open dataset to its files; false when one failed
    std::function<void()> schliessen; // every dataset closed, pending edits cancelled
    std::function<void()> laden;      // every dataset loaded again
    std::function<void()> einrichten; // set-up after loading; may be empty
};
RestoreSchritte StandardRestoreSchritte();

// Closes every dataset of the data module; a pending insert or edit is cancelled.
void AlleClientDataSetsSchliessenFuerRestore();

// Asks for the archive a backup is written to: the chosen name with ".zip", empty
// when the user cancelled.
QString XmlBackupZielErfragen();

// "XML-Backup erstellen": asks for the archive name and writes every "*.xml" of the
// data folder and every file below its "Betreute/" (the receipts) into it, those with
// size and SHA-256 in the archive's manifest. Names the receipts whose file is missing.
// Reports through the message seam.
void XMLBackupErstellen();

// "XML-Backup wiederherstellen": asks for the archive, confirms, checks, swaps the
// files and reloads. Reports through the message seam.
void XMLBackupWiederherstellen(const RestoreSchritte &schritte);

// ---- parts, for tests

// The proposed archive name "XML_Backup_yyyymmdd_hhnnss.zip" (the program's clock).
QString XmlBackupVorschlagName();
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
