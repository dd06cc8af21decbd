#pragma once
// The program's login: stored credentials in cdsLogin, the salted password hash,
// the silent upgrade of an old plain password, and the repair that recreates the
// local login file when the stored logins cannot be used on this computer.
//
// Stored password forms (field PasswortHash):
//   "ARGON2ID$" + the libsodium Argon2id string (crypto_pwhash_str, interactive limits):
//     what new and upgraded passwords get
//   "SHA256$" + salt + "$" + 64 upper-case hex digits of SHA-256(UTF-8(salt + "|" + password)):
//     older data, accepted and upgraded at the next successful login
//   anything else: the password itself in plain text (older data), upgraded likewise
#include "dienste/services.h" // MsgIcon

#include <QString>
#include <QStringList>

#include <functional>

inline const QString kArgon2idPrefix = QStringLiteral("ARGON2ID$");

class Dataset;

// True when a stored login matches (user name compared without letter case, both
// sides trimmed). A matching plain password is upgraded to the hashed form.
// AppError: "cdsLogin wurde nicht gefunden.", "In cdsLogin ist kein Benutzer
// gespeichert." or, for a user whose stored value is too long to be readable, the
// text that points at a login file copied from another computer.
bool PruefeLoginAusCdsLogin(const QString &user, const QString &password);

// Compares a stored password value with a typed password (both trimmed), in constant
// time. SHA-256 values compare without letter case; plain values exactly.
bool PruefePasswortHash(const QString &stored, const QString &password);

// The stored form of a new password: "ARGON2ID$" + Argon2id string. AppError when
// hashing fails.
QString HashPasswort(const QString &password);
// True for an Argon2id value with the current limits (no upgrade needed).
bool IstAktuellerPasswortHash(const QString &stored);

// "SHA256$" + salt + "$" + the upper-case hex digest (the older form, for checking).
QString HashPasswortMitSalt(const QString &password, const QString &salt);


// Upgrades the current cdsLogin record to the Argon2id form if it is not yet and
// writes the login file (protected). Failures are swallowed: the login goes on.
void AktualisiereAktuellenLoginAufHash(const QString &password);

// Outcome of a password change in the profile.
enum class PasswortAenderung {
    Geaendert,         // the new password's hash is stored and the login file written
    KeinLogin,         // no login record to change
    AktuellesFalsch,   // the current password does not match
    NeuesLeer,         // the new password is empty (after trimming)
    NichtGleich,       // the two entries of the new password differ
};
// Changes the password of cdsLogin's current record: the current password must match,
// the new one is typed twice. The stored form is always the Argon2id hash; the login
// file is written protected at once. AppError when the file cannot be written (the
// record then keeps its old value).
PasswortAenderung AenderePasswort(const QString &aktuell, const QString &neu, const QString &wiederholung);

// True when no stored login can be used on this computer: cdsLogin is empty, or no
// record has a user name and a password value that could be unprotected.
bool LoginReparaturMoeglich();

// A Yes/No question to the user, asked by the window; true for Yes.
using JaNeinFrage = std::function<bool(const QString &frage, MsgIcon icon)>;

// Only when LoginReparaturMoeglich(): asks whether the local login file shall be
// recreated with the given credentials; true when it was. The outcome goes to
// `meldungen` for the window. Otherwise false at once, without a question.
bool FrageLoginReparatur(const QString &user, const QString &password, const QString &reason, const JaNeinFrage &fragen,
                         QStringList &meldungen);

// Recreates the login file with one login (old file kept as ".backup_" + time stamp,
// its sensitive values protected) and reopens cdsLogin on it. The tax and bank fields
// of the old login are carried over. `info` receives the success text or the failure text.
bool LegeLokalenLoginNeuAn(const QString &user, const QString &password, QString &info);

// The login file: cdsLogin's file name when set, otherwise the data folder + "Login.xml".
QString HoleLoginDatei();

// Writes a text into the named field when it exists and is writable; else nothing.
void SetzeFeldText(Dataset *dataset, const QString &fieldName, const QString &value);

// Outcome of one login attempt from the login window.
enum class LoginErgebnis {
    Erfolg,                       // hand over to the main window
    FehlgeschlagenPasswortFalsch, // wrong credentials, no repair: select the password box again
    Fehlgeschlagen,               // failed (reported, or repaired and asked to log in again)
};

// True when no login is stored yet (first start): cdsLogin exists and holds no record
// (a closed cdsLogin counts by its file).
bool KeinLoginGespeichert();

// The welcome question of the first start; Yes stores the typed name and password as
// the first login. True when it was stored; the outcome goes to `meldungen`.
bool FrageErstenLoginAnlegen(const QString &user, const QString &password, const JaNeinFrage &fragen,
                             QStringList &meldungen);

struct LoginAntwort {
    LoginErgebnis ergebnis;
    QStringList meldungen; // German: what the window tells afterwards, in order
};
// One login attempt with user name and password already trimmed and not empty:
// check, and on failure offer the repair. Without any stored login the attempt offers
// to create the first one instead. Shows nothing itself.
LoginAntwort LoginVersuch(const QString &user, const QString &password, const JaNeinFrage &fragen);
