#pragma once
// Per-user protection of small secrets (bank and login data), without user
// interaction. Bytes are sealed with XChaCha20-Poly1305 under a 256-bit key that is
// kept in the user's private application data folder, never in the data folder, so
// a data folder copied to another account or computer cannot be read there.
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

// Opens a blob made by protect() under this account's key. Empty when the service
// is unavailable or the blob is damaged, foreign or of another format. The
// description kept in the blob is handed back through `description` when given.
std::optional<QByteArray> unprotect(const QByteArray &blob, QString *description = nullptr);

// Where the key lives (the file may not exist yet).
QString keyFilePath();

// Tests: forget the key and the outcome of the first lookup, so that the next call
// looks again (for instance after XDG_DATA_HOME was pointed elsewhere).
void resetForTesting();

} // namespace protection
