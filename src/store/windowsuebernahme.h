#pragma once
// Taking over the bank and login data of the program's Windows version: values that
// the Windows data protection service of the old Windows account sealed ("ENC:v1:" +
// Base64 of a Windows blob) are opened with that account's protection key folder,
// its password and its SID, and written again through the one protected write, now
// sealed with this program's own protection.
#include <QList>
#include <QString>

class Dataset;

struct WindowsUebernahmeAngaben {
    QString protectOrdner; // AppData\Roaming\Microsoft\Protect\<SID> of the old account
    QString sid;           // empty: the name of protectOrdner (or of the one SID folder in it)
    QString passwort;      // the old account's Windows password; wiped by the command
};

struct WindowsUebernahmeErgebnis {
    bool geschrieben = false; // every Windows value was opened and written
    QString meldung;          // the German summary or the reason nothing was done
};

// All or nothing: when one value cannot be opened, nothing is changed (in memory or
// on disk) and the message names, per dataset, how many values could not be opened
// and why. Values sealed by this program, plain and empty values stay as they are.
// The datasets with opened values are written to their files in `dataDir`. The
// password in `angaben` is wiped in every case and appears in no message.
WindowsUebernahmeErgebnis WindowsWerteUebernehmen(const QList<Dataset *> &datasets, const QString &dataDir,
                                                 WindowsUebernahmeAngaben &angaben);
