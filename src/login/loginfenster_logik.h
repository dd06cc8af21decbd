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
// "Version " + build date + " " + build time + " / " + computer name.
QString HoleVersionsText();
// The build date "dd.mm.yyyy".
QString HoleBuildDatumDeutsch();
// The same for a build date text in the compiler's form "Mmm dd yyyy" (day padded
// with a blank, e.g. "Jan  5 2026").
QString HoleBuildDatumDeutsch(const QString &buildDate);
// The build time "hh:mm:ss".
QString HoleBuildUhrzeit();
// "01".."12" for an English month abbreviation (letter case and blanks ignored); "00" otherwise.
QString HoleMonatAlsZahl(const QString &monthName);
// The computer's name; "Unbekannter-PC" when it cannot be read.
QString HoleComputerNameWindows();
