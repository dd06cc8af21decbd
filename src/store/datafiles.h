#pragma once
// The data folder and the dataset files: where the folder is, which files belong to
// a dataset, which of them is loaded, and the load and save of all data.
//
// Each dataset has up to three candidate files; loading reads the newest of them,
// saving writes all of them with the same content. Sensitive values are unprotected
// right after loading and protected for the time of writing.
#include "geschuetztspeichern.h"

#include <QString>
#include <QStringList>

class Dataset;

// ---- folders
// The folder of the running program file. Tests point it elsewhere.
QString ProgrammOrdner();
// Sets the program folder for tests; an empty text returns to the real one.
void setProgrammOrdnerForTesting(const QString &folder);
// Where the data folder is: a "DATA" beside the program that exists and can be
// written; else the program folder when it is writable ("DATA" is created there);
// else the per-user data folder of the application. A "DATA" beside the program that
// exists but cannot be written is refused with `fehler` (basis stays empty): its data
// must never be replaced silently by an empty folder elsewhere. An installed program
// (its folder below /usr or /opt) always uses the per-user data folder.
struct DatenOrdnerStatus {
    QString basis; // no trailing separator
    QString fehler;
};
DatenOrdnerStatus DatenOrdnerPruefen();
// The folder that holds what the program keeps beside itself (the data folder and
// the document folders), by the rule above. No trailing separator.
QString BasisOrdner();
// The data folder "DATA" in the base folder, with a trailing "/"; created owner-only
// on the way.
QString PortableDataDir();
// The same folder, as the main window names it.
QString DataDir();

// ---- file names of the datasets
// Sets the file name to the data folder + fileName; nothing for a null or open dataset.
void SetPortableFileName(Dataset *dataset, const QString &fileName);
// Gives the twelve file-bound datasets of the data module their files.
void SetPortableDataFileNames();

// ---- candidate files
// A path is absolute when it starts with "/", with a drive ("C:\") or with "\\".
bool PfadIstAbsolut(const QString &path);
// Appends the trimmed path unless it is empty or already listed (letter case ignored).
void AddDateiKandidat(QStringList &list, const QString &path);
// The candidate files of a dataset in `dir` (trailing separator optional). The stored
// file names use "\" as separator; it is read as "/".
QStringList BuildCDSDateiKandidaten(const Dataset *dataset, const QString &dir);
// The files a dataset is loaded from and written to: its candidates, and for the
// profile also the profile window's own "UserDat.xml", so that both always agree.
QStringList DateienDesDatasets(const Dataset *dataset, const QString &dir);
// The candidate with the strictly newest write time (ties: the earlier); "" if none exists.
// A symbolic link is never taken.
QString NeuesteVorhandeneDatei(const QStringList &list);

// ---- backups
// Limits of an archive a restore accepts (into the data folder or an office).
inline constexpr qint64 kRestoreMaxGesamtgroesse = qint64(1) << 30; // 1 GiB unpacked
inline constexpr int kRestoreMaxEintraege = 10000;

// ---- leftovers of killed writes
// Remembers the folder a backup archive is written into (the last few), so that each
// start removes the partial archive a killed backup left there ("….zip.XXXXXX").
void SicherungsOrdnerMerken(const QString &ordner);
// Removes what killed backups and restores left: partial archives in the remembered
// folders and the restore's extraction folders ("_RestoreTemp_…") in the data folder
// `dir`. Returns how many were removed. Called at start by LoadAllData.
int SicherungsResteEntfernen(const QString &dir);

// ---- load and save of all data
// True once LoadAllData has started in this run.
extern bool gLoadAllDataAttempted;
// Loads every dataset of the data module from its newest candidate file, or opens
// it empty; a failure is told per dataset and the others still load. A symbolic
// link at one of a dataset's names is told and not read. Shows nothing: returns the
// texts the window shows, in order (failures and the files' load warnings).
QStringList LoadAllData();
// Writes every open dataset to all its candidate files, the wards first; a failure
// of one dataset does not stop the others. Each failure goes to `fehler` when given;
// nothing is shown. True when every dataset was written.
bool SaveAllData(QStringList *fehler = nullptr);
// Writes the datasets with posted changes not yet in their files (a dataset in edit
// or insert state waits for its post). Returns one text per dataset that could not
// be written; nothing is shown.
QStringList SpeichereGeaenderteDaten();
// Finishes a pending edit; a pending detail record without ward key gets the key of
// the current ward first.
void PostIfNeeded(Dataset *dataset);
