#pragma once
// Per-user protection of small secrets (bank and login data), without user
// interaction. Bytes are sealed with XChaCha20-Poly1305 under a 256-bit key.
//
// Where the key lives: in the desktop's Secret Service (GNOME Keyring, KWallet) when
// one is reachable, labelled "Kuravio Schutzschlüssel"; otherwise in a private file
// of the per-user configuration folder. Never beside the data, so that a data folder
// copied to another account or computer cannot be read there without the key backup.
// A key file of earlier versions (per-user data folder) is moved once and removed
// from its old place only after the move was read back. A stored key is never
// replaced: a new key is made only where none is found at all.
//
// Keys restored from a key backup are kept beside the current one: a blob opens with
// whichever key opens it, new blobs are always sealed with the current key.
//
// Blob layout (all of it is authenticated):
//   byte 0          format version (1)
//   bytes 1..2      length L of the description, big-endian
//   bytes 3..3+L    description, UTF-8
//   next 24 bytes   nonce
//   rest            ciphertext with its 16-byte tag
// The header (version, length, description) is the associated data.
#include <QByteArray>
#include <QString>

#include <optional>

namespace protection {

// Seals `plain` for the current user account. The key is looked up (or created)
// on first use; a key that cannot be had is not retried during the run.
// AppError "Der Schutzdienst für Bankdaten konnte nicht geladen werden. Bankdaten
// wurden nicht verschluesselt." when the service is unavailable, and "Das System
// konnte ein sensibles Feld nicht verschluesseln." when sealing is refused.
QByteArray protect(const QByteArray &plain, const QString &description);

// Opens a blob made by protect() under this account's key or one of the restored
// keys. Empty when the service is unavailable or the blob is damaged, foreign or of
// another format. The description kept in the blob is handed back through
// `description` when given.
std::optional<QByteArray> unprotect(const QByteArray &blob, QString *description = nullptr);

// The same blobs under a key the caller holds (such as an office's shared key) instead
// of this account's: a new random key, sealing (AppError as above) and opening
// (empty for a wrong key or a damaged blob).
QByteArray newKey();
QByteArray protectWithKey(const QByteArray &key, const QByteArray &plain, const QString &description);
std::optional<QByteArray> unprotectWithKey(const QByteArray &key, const QByteArray &blob, QString *description = nullptr);

// The key file in the per-user configuration folder (used when no Secret Service is
// reachable; the file may not exist).
QString keyFilePath();
// Where earlier versions kept the key file (per-user data folder).
QString oldKeyFilePath();
// How many keys open blobs in this run (the current one and the restored ones); 0
// when the service is unavailable.
int keyCount();

// The key backup: every key of this run, sealed under `passphrase` (Argon2id with
// moderate limits, then XSalsa20-Poly1305). Empty, with a German text in `error`,
// when there is no key or the passphrase is empty.
std::optional<QByteArray> exportKeys(const QString &passphrase, QString *error = nullptr);
// Reads a key backup and keeps its keys beside the current one, for good. False with
// a German text in `error` for a damaged or foreign file, a wrong passphrase or keys
// that cannot be kept; nothing is changed then.
bool importKeys(const QByteArray &backup, const QString &passphrase, QString *error = nullptr);

// Tests: forget the keys and the outcome of the first lookup, so that the next call
// looks again (for instance after XDG_CONFIG_HOME was pointed elsewhere).
void resetForTesting();

} // namespace protection
