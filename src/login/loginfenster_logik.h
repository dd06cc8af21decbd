#pragma once
// What the login window does apart from its controls: the history of user names it
// offers, the history file, and the version line with build date, build time and
// computer name.
#include <QString>
#include <QStringList>

// ---- input history (oldest first, most recent last)
inline constexpr int HISTORIE_MAX_EINTRAEGE = 20;

// Adds a text as the most recent entry: trimmed, line breaks turned into blanks, an
// entry equal without regard to letter case removed first. Empty texts are ignored.
// Nothing for a null list.
void SpeichereText(QStringList *list, const QString &text);
// Trims every entry, turns line breaks into blanks, drops empty entries and keeps
// the most recent HISTORIE_MAX_EINTRAEGE. Nothing for a null list.
void BereinigeHistorieListe(QStringList *list);
// Cleans the list and writes it as UTF-8 with byte-order mark, lines ending in CR LF,
// owner-only. Failures are ignored (the history is then not saved).
void SpeichereHistorieInDatei(QStringList *list, const QString &path);
// Replaces the list by the entries of the file (UTF-8), cleaned; an unreadable file
// gives an empty list.
void LadeHistorieAusDatei(QStringList *list, const QString &path);
// The data folder (created when missing) + fileName.
QString HoleHistorieDatei(const QString &fileName);
// Deletes "Edit2Historie.txt" from the data folder: passwords are never remembered.
void LoescheAltePasswortHistorieDatei();

// ---- version line
// "Version " + the program's version (the project's, e.g. "2026.1") + " / " + computer
// name: the version a guardian reports, never the moment it was compiled.
QString HoleVersionsText();
// The program's version, as the project names it.
QString ProgrammVersion();
// The computer's name; "Unbekannter-PC" when it cannot be read.
QString HoleComputerNameWindows();
