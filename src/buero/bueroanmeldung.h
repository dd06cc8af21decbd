#pragma once
// Opening the office database of the profile's settings: the password and this
// person's key pair come from the desktop keyring, the office key from the server
// (sealed for this person). Every failure is an AppError that tells the user what to do.
#include "bueroeinstellungen.h"
#include "bueroschluessel.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace buero {

class PgVerbindung;

// Connects with the settings; the password is `passwort` when given, else the one
// stored for these settings in the keyring (none: the server decides, as on a local
// socket). AppError when the settings lack database or user, or the server refuses.
std::unique_ptr<PgVerbindung> verbindeMitBuero(const BueroEinstellungen &e, const std::optional<QString> &passwort = std::nullopt);

// The text of the profile's connection test: who the server knows this person as.
// AppError as above, or when the database is no office database or the role no
// person of the office.
QString pruefeBueroVerbindung(const BueroEinstellungen &e, const std::optional<QString> &passwort = std::nullopt);

struct BueroZugang {
    std::unique_ptr<PgVerbindung> verbindung;
    BueroSchluessel bueroSchluessel;
};

// Connects and opens this person's copy of the office key. A person without a key
// pair gets a new one (kept in the keyring, its public half left with the office);
// the very first person of an office makes the office key. AppError when the person
// has no copy of the office key yet (someone of the office must pass it on), the key
// pair cannot be kept, or as above.
BueroZugang oeffneBuero(const BueroEinstellungen &e);

// As oeffneBuero, for the administration's command on this person's computer: it only
// uses what the program left there. It never makes a key pair, leaves no key with the
// office and makes no office key, since either would drop the person's copy of the
// office key; AppError naming what is missing instead.
BueroZugang oeffneBueroMitVorhandenemSchluessel(const BueroEinstellungen &e);

} // namespace buero
