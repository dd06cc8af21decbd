#pragma once
// The program's login: stored credentials in cdsLogin, the salted password hash,
// the silent upgrade of an old plain password, and the repair that recreates the
// local login file when the stored logins cannot be used on this computer.
//
// Stored password forms (field PasswortHash):
//   "SHA256$" + salt + "$" + 64 upper-case hex digits of SHA-256(UTF-8(salt + "|" + password))
//   anything else: the password itself in plain text (older data)
#include <QString>

class Dataset;

// True when a stored login matches (user name compared without letter case, both
// sides trimmed). A matching plain password is upgraded to the hashed form.
// AppError: "cdsLogin wurde nicht gefunden.", "In cdsLogin ist kein Benutzer
// gespeichert." or, for a user whose stored value is too long to be readable, the
// text that points at a login file copied from another computer.
bool PruefeLoginAusCdsLogin(const QString &user, const QString &password);

// Compares a stored password value with a typed password (both trimmed). Hashed
// values compare without letter case; plain values exactly.
bool PruefePasswortHash(const QString &stored, const QString &password);

// "SHA256$" + salt + "$" + the upper-case hex digest.
QString HashPasswortMitSalt(const QString &password, const QString &salt);

// A new salt: a GUID in upper case with braces (38 characters).
QString ErzeugePasswortSalt();

// Upgrades the current cdsLogin record to the hashed form if it is still plain and
// writes the login file (protected). Failures are swallowed: the login goes on.
void AktualisiereAktuellenLoginAufHash(const QString &password);

// Asks whether the local login file shall be recreated with the given credentials;
// true when it was. Reports the outcome.
bool FrageLoginReparatur(const QString &user, const QString &password, const QString &reason);

// Recreates the login file with one login (old file kept as ".backup_" + time stamp)
// and reopens cdsLogin on it. `info` receives the success text or the failure text.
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
// the first login. True when it was stored.
bool FrageErstenLoginAnlegen(const QString &user, const QString &password);

// One login attempt with user name and password already trimmed and not empty:
// check, and on failure offer the repair. Without any stored login the attempt offers
// to create the first one instead.
LoginErgebnis LoginVersuch(const QString &user, const QString &password);
