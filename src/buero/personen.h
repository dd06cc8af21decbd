#pragma once
// The people of the office as whole commands: taking a person in (role, shown name,
// kind, the wards or guardians they work with; the office key follows once they have
// left a public key) and letting a person go (no more login, no copy of the key, and
// what they could see sealed again under a new generation of the key).
#include "bueroschluessel.h"
#include "schema.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace buero {

class PgVerbindung;

struct NeuePerson {
    QString rolle;
    PersonArt art = PersonArt::Betreuer;
    QString anzeigeName;
    QString passwort;       // empty: none set (e.g. a login by the system's user)
    QList<qint64> betreute; // for a guardian: the wards assigned
    QStringList betreuer;   // for an assistant: the guardians worked for
};

// Makes the person with everything above in one transaction, by the administrator.
// AppError (nothing made) when a role or name is missing, a guardian named is not one
// of the office, or the server refuses.
void nimmPersonAuf(PgVerbindung &verwalter, const NeuePerson &person);

// Lets `rolle` go. `inhaber` is a connection of a person who holds the office key
// (`schluessel`) and sees every ward `rolle` sees: a new generation of the key is
// made and given to every other person who left a public key, and every sensitive
// value of the rows of those wards is sealed again under it, in one transaction;
// rows `rolle` could not see stay as they are (so do rows without a ward that only
// `rolle` wrote: nobody sees them any more). Then, by the administrator: `rolle`
// can no longer log in, loses the office's rights, its assignments and its copies
// of the key; its name stays for the audit trail. `tabellen` are the office's
// tables. Returns the key with its new generation. AppError (nothing changed) when
// `inhaber` does not see every ward of `rolle`, does not hold the newest generation,
// or a value does not open; AppError saying so when only the administrator's part
// failed (the new generation is then on the server: holeBueroSchluessel).
BueroSchluessel entfernePerson(PgVerbindung &verwalter, PgVerbindung &inhaber, const BueroSchluessel &schluessel,
                               const QString &rolle, const QList<Tabelle> &tabellen);

} // namespace buero
