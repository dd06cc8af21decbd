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
// (`schluessel`) and sees every ward `rolle` sees. First the administration
// (`verwalter`) lets the person go: no more membership in this office and no session
// in it, no assignment, no copy of the key; the name stays for the audit trail. When
// the person held the key, the administration opens a new generation of it; the
// holder then founds it, gives it to every other person who held the newest one, and
// seals every sensitive value of the rows of the person's wards again under it, in
// one transaction; rows `rolle` could not see stay as they are. `tabellen` are the
// office's tables. Returns the key with its new generation. AppError (nothing
// changed) when `inhaber` does not see every ward of `rolle`, does not hold the newest
// generation, or `verwalter` is not the administration; AppError saying so when the
// person is gone but the re-sealing failed: called again by the same holder, it founds
// the generation then and seals everything that holder sees again.
BueroSchluessel entfernePerson(PgVerbindung &verwalter, PgVerbindung &inhaber, const BueroSchluessel &schluessel,
                               const QString &rolle, const QList<Tabelle> &tabellen);

} // namespace buero
