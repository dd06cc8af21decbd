#pragma once
// The profile's "Bürobetrieb": whether this program keeps its data in an office
// database and how it reaches it. The password lives in the desktop's keyring, never
// in a file; a server that is not on this computer is reached only with TLS and its
// certificate checked against the office's CA certificate.
#include "bueroschluessel.h"
#include "verbindung.h"

#include <QString>

#include <optional>

namespace buero {

struct BueroEinstellungen {
    bool aktiv = false; // false: the data folder, as always
    QString host;       // name, address, or a socket folder ("/..."); empty: this computer
    int port = 5432;
    QString datenbank;
    QString benutzer;
    // The office's CA certificate (a file), which the server's certificate must be
    // issued by; needed for every server not on this computer.
    QString caZertifikat{};
    bool operator==(const BueroEinstellungen &) const = default;
};

// The settings file in the per-user configuration folder.
QString einstellungsDatei();
// The stored settings; the defaults when there are none or the file cannot be read.
BueroEinstellungen ladeBueroEinstellungen();
// Writes them owner-only; AppError when that fails.
void speichereBueroEinstellungen(const BueroEinstellungen &e);

// The libpq connection text: TLS when the server offers it on this computer
// (istLokal), for every other host TLS with the server's certificate checked against
// the CA certificate ("sslmode=verify-full"). AppError, saying what to ask the
// administration for, when such a host has no CA certificate in the settings.
QString verbindungsText(const BueroEinstellungen &e, const QString &passwort = {});

// The password of these settings in the desktop keyring. False / nullopt when no
// keyring is reachable or nothing is stored.
bool speicherePasswort(const BueroEinstellungen &e, const QString &passwort);
std::optional<QString> ladePasswort(const BueroEinstellungen &e);
// This person's key pair for the office key, in the keyring beside the password.
// Loading: nullopt only when none is stored; AppError when the keyring cannot be
// reached or the stored pair is damaged (a new pair must not replace it then).
bool speichereSchluesselpaar(const BueroEinstellungen &e, const Schluesselpaar &paar);
std::optional<Schluesselpaar> ladeSchluesselpaar(const BueroEinstellungen &e);

} // namespace buero
