#pragma once
// The main window's key commands in the "Backup" menu: back up the protection key
// under a passphrase, restore a key backup; and the notice after loading when
// protected values could not be opened.
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// "Schlüssel sichern...": a save dialog, the passphrase typed twice, the key backup.
void SchluesselSichernClick(QWidget *parent);
// "Schlüssel wiederherstellen...": an open dialog, the passphrase, the restore; the
// values in memory that the restored key opens are readable at once.
void SchluesselWiederherstellenClick(QWidget *parent);

// After loading all data: tells the user once which datasets hold how many fields
// that could not be opened, why, and what to do. Nothing when every value is open.
void ZeigeWarnungUngeoeffneteWerte();

// Asks for a passphrase (masked); empty optional when cancelled. Tests install their own.
using PassphraseAbfrage = std::function<std::optional<QString>(QWidget *parent, const QString &titel,
                                                               const QString &text)>;
void setPassphraseAbfrageForTesting(PassphraseAbfrage abfrage); // an empty function restores the dialog
