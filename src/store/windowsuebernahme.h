#pragma once
// Taking over the bank and login data of the program's Windows version: values that
// the Windows data protection service of the old Windows account sealed ("ENC:v1:" +
// Base64 of a Windows blob) are opened with that account's protection key folder,
// its password and its SID, and written again through the one protected write, now
// sealed with this program's own protection.
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

class Dataset;

struct WindowsUebernahmeAngaben {
    QString protectOrdner; // AppData\Roaming\Microsoft\Protect\<SID> of the old account
    QString sid;           // empty: the name of protectOrdner (or of the one SID folder in it)
    QString passwort;      // the old account's Windows password; wiped by the command
};

struct WindowsUebernahmeErgebnis {
    bool geschrieben = false; // every Windows value was opened and written
    QString meldung;          // the German summary or the reason nothing was done
    bool abgebrochen = false; // stopped on request; nothing was changed
};

// The key stretching of the key files can take long (up to the folder's work limit).
// `ausfuehren` runs that step and returns when it has ended; empty, it runs right here.
// The window runs it on another thread and waits with a progress bar. The step touches
// no dataset. `fortschritt` is called from the step's thread (rounds done, the most
// there can be); once `abbrechen` is set, the step ends soon and nothing is changed.
struct WindowsUebernahmeAufsicht {
    std::function<void(const std::function<void()> &schritt)> ausfuehren;
    std::function<void(quint64 erledigt, quint64 hoechstens)> fortschritt;
    const std::atomic<bool> *abbrechen = nullptr;
};

// All or nothing: when one value cannot be opened, nothing is changed (in memory or
// on disk) and the message names, per dataset, how many values could not be opened
// and why. Values sealed by this program, plain and empty values stay as they are.
// The datasets with opened values are written to their files in `dataDir`. The
// password in `angaben` is wiped in every case and appears in no message.
WindowsUebernahmeErgebnis WindowsWerteUebernehmen(const QList<Dataset *> &datasets, const QString &dataDir,
                                                 WindowsUebernahmeAngaben &angaben,
                                                 const WindowsUebernahmeAufsicht &aufsicht = {});
