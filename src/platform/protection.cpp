#include "protection.h"

#include "basis/apperror.h"
#include "basis/dateischreiben.h"
#include "schluesselbund.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>
#include <vector>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace protection {
namespace {

constexpr unsigned char kVersion = 1;
constexpr int kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr int kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr qsizetype kMaxDescription = 0xFFFF;

const char *const kServiceMissing =
    "Der Schutzdienst für Bankdaten konnte nicht geladen werden. Bankdaten wurden nicht verschluesselt.";
const char *const kRefused = "Das System konnte ein sensibles Feld nicht verschluesseln.";

const QString kKeyFileName = QStringLiteral("Schutzschluessel.key");
const QString kExtraFileName = QStringLiteral("Zusatzschluessel.keys");
const std::string kKeyringKey = "Schutzschluessel";
const std::string kKeyringExtra = "Zusatzschluessel";
const std::string kKeyringLabel = "Kuravio Schutzschlüssel";
const std::string kKeyringExtraLabel = "Kuravio Schutzschlüssel (wiederhergestellt)";

using Key = std::array<unsigned char, kKeyBytes>;

bool readExactly(int fd, unsigned char *buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, buf + got, n - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        got += size_t(r);
    }
    // The file must hold the keys and nothing else.
    unsigned char extra;
    ssize_t r;
    do
        r = ::read(fd, &extra, 1);
    while (r < 0 && errno == EINTR);
    return r == 0;
}

enum class ReadResult { Ok, Missing, Failed };

// Reads a file of whole keys (one or more); `einer` demands exactly one.
ReadResult readKeys(const QString &path, std::vector<Key> &keys, bool einer) {
    keys.clear();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size % kKeyBytes == 0 &&
              (!einer || st.st_size == kKeyBytes) && st.st_size <= 64 * kKeyBytes;
    QByteArray bytes;
    if (ok) {
        bytes.resize(qsizetype(st.st_size));
        ok = readExactly(fd, reinterpret_cast<unsigned char *>(bytes.data()), size_t(st.st_size));
    }
    // A key file that has become readable for others is tightened again.
    if (ok && (st.st_mode & (S_IRWXG | S_IRWXO)))
        ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    if (ok)
        for (qsizetype i = 0; i < bytes.size(); i += kKeyBytes) {
            Key k;
            std::memcpy(k.data(), bytes.constData() + i, kKeyBytes);
            keys.push_back(k);
        }
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    return ok ? ReadResult::Ok : ReadResult::Failed;
}

// Writes the keys whole through the one checked write: with `exklusiv` never
// replacing an existing file, otherwise replacing it.
bool writeKeys(const QString &path, const std::vector<Key> &keys, bool exklusiv) {
    std::vector<unsigned char> bytes;
    bytes.reserve(keys.size() * kKeyBytes);
    for (const Key &k : keys)
        bytes.insert(bytes.end(), k.begin(), k.end());
    bool ok = true;
    try {
        SchreibeDateiGanz(path, QByteArrayView(bytes.data(), qsizetype(bytes.size())), Dateirechte::NurBesitzer,
                          exklusiv ? Vorhandene::Behalten : Vorhandene::Ersetzen);
    } catch (const AppError &) {
        ok = false;
    }
    sodium_memzero(bytes.data(), bytes.size());
    return ok;
}

QString configDir() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return dir.isEmpty() ? QString() : QDir::cleanPath(dir);
}

QString extraFilePath() {
    const QString dir = configDir();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + kExtraFileName;
}

std::string keyText(const std::vector<Key> &keys) {
    QByteArray raw;
    for (const Key &k : keys)
        raw.append(reinterpret_cast<const char *>(k.data()), kKeyBytes);
    const QByteArray b64 = raw.toBase64();
    sodium_memzero(raw.data(), size_t(raw.size()));
    return b64.toStdString();
}

bool keysFromText(const std::string &text, std::vector<Key> &keys) {
    keys.clear();
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty() || decoded.decoded.size() % kKeyBytes != 0)
        return false;
    for (qsizetype i = 0; i < decoded.decoded.size(); i += kKeyBytes) {
        Key k;
        std::memcpy(k.data(), decoded.decoded.constData() + i, kKeyBytes);
        keys.push_back(k);
    }
    sodium_memzero(decoded.decoded.data(), size_t(decoded.decoded.size()));
    return true;
}

bool contains(const std::vector<Key> &keys, const Key &k) {
    for (const Key &x : keys)
        if (sodium_memcmp(x.data(), k.data(), kKeyBytes) == 0)
            return true;
    return false;
}

enum class State { Untried, Ready, Failed };

// The one lookup per run: once tried, the outcome holds until resetForTesting().
struct Service {
    std::mutex mutex;
    State state = State::Untried;
    bool inKeyring = false;
    Key key{};
    std::vector<Key> extra; // restored keys, for opening only
};

Service &service() {
    static Service s;
    return s;
}

// Stores a secret in the keyring and reads it back; true only when it came back whole.
bool keyringStoreVerified(const std::string &name, const std::string &ordner, const std::string &label,
                          const std::vector<Key> &keys) {
    const std::string text = keyText(keys);
    if (!keyring::schreiben(name, ordner, label, text))
        return false;
    std::string back;
    std::vector<Key> backKeys;
    return keyring::lesen(name, ordner, back) == keyring::Ergebnis::Gefunden && keysFromText(back, backKeys) &&
           backKeys.size() == keys.size() &&
           std::equal(keys.begin(), keys.end(), backKeys.begin(),
                      [](const Key &a, const Key &b) { return sodium_memcmp(a.data(), b.data(), kKeyBytes) == 0; });
}

// Removes a key file whose key is now kept elsewhere (checked by the caller).
void removeMovedFile(const QString &path) { ::unlink(QFile::encodeName(path).constData()); }

bool lookUpKey(Service &s) {
    if (sodium_init() < 0)
        return false;
    const QString dir = configDir();
    if (dir.isEmpty() || !QDir().mkpath(dir) || ::chmod(QFile::encodeName(dir).constData(), S_IRWXU) != 0)
        return false;
    const std::string ordner = QFile::encodeName(dir).toStdString();
    const QString newPath = keyFilePath();
    const QString oldPath = oldKeyFilePath();

    std::vector<Key> newFile, oldFile;
    const ReadResult newRead = readKeys(newPath, newFile, true);
    const ReadResult oldRead = oldPath.isEmpty() ? ReadResult::Missing : readKeys(oldPath, oldFile, true);

    std::string text;
    std::vector<Key> ringKeys;
    const keyring::Ergebnis ring = keyring::lesen(kKeyringKey, ordner, text);
    const bool ringReachable = ring != keyring::Ergebnis::Fehler;
    bool haveKey = false;

    if (ring == keyring::Ergebnis::Gefunden) {
        if (!keysFromText(text, ringKeys) || ringKeys.size() != 1)
            return false; // never replace what the keyring holds
        s.key = ringKeys.front();
        s.inKeyring = haveKey = true;
    } else if (newRead == ReadResult::Failed || oldRead == ReadResult::Failed) {
        return false; // a key file that exists but cannot be read is never replaced
    }

    // Key files: the current key when nothing else has one, moved into the keyring
    // (or from the old place to the new one) once the copy has been read back.
    for (const auto &[path, keys, isNew] : {std::tuple{newPath, newFile, true}, std::tuple{oldPath, oldFile, false}}) {
        if (keys.empty())
            continue;
        const Key &k = keys.front();
        if (!haveKey) {
            s.key = k;
            haveKey = true;
            if (ringReachable && ring == keyring::Ergebnis::NichtGefunden &&
                keyringStoreVerified(kKeyringKey, ordner, kKeyringLabel, {k})) {
                s.inKeyring = true;
                removeMovedFile(path);
            } else if (!isNew) {
                std::vector<Key> back;
                if ((writeKeys(newPath, {k}, true) || readKeys(newPath, back, true) == ReadResult::Ok) &&
                    readKeys(newPath, back, true) == ReadResult::Ok && contains(back, k))
                    removeMovedFile(path);
            }
        } else if (sodium_memcmp(k.data(), s.key.data(), kKeyBytes) == 0) {
            if (s.inKeyring || !isNew)
                removeMovedFile(path); // a copy of the key kept elsewhere already
        } else if (!contains(s.extra, k)) {
            s.extra.push_back(k); // another key: it keeps opening what it sealed
        }
    }

    if (!haveKey) {
        Key k;
        randombytes_buf(k.data(), k.size());
        if (ringReachable && keyringStoreVerified(kKeyringKey, ordner, kKeyringLabel, {k})) {
            s.inKeyring = true;
        } else {
            if (!writeKeys(newPath, {k}, true)) {
                sodium_memzero(k.data(), k.size());
                // Another process may have made it in the meantime.
                std::vector<Key> back;
                if (readKeys(newPath, back, true) != ReadResult::Ok)
                    return false;
                k = back.front();
            }
        }
        s.key = k;
        sodium_memzero(k.data(), k.size());
    }

    // Restored keys, from wherever they were kept.
    std::vector<Key> extra;
    if (ringReachable && keyring::lesen(kKeyringExtra, ordner, text) == keyring::Ergebnis::Gefunden &&
        keysFromText(text, extra))
        for (const Key &k : extra)
            if (!contains(s.extra, k) && sodium_memcmp(k.data(), s.key.data(), kKeyBytes) != 0)
                s.extra.push_back(k);
    if (readKeys(extraFilePath(), extra, false) == ReadResult::Ok)
        for (const Key &k : extra)
            if (!contains(s.extra, k) && sodium_memcmp(k.data(), s.key.data(), kKeyBytes) != 0)
                s.extra.push_back(k);
    sodium_memzero(text.data(), text.size());
    for (Key &k : extra)
        sodium_memzero(k.data(), k.size());
    return true;
}

// Returns with the service ready or failed; the caller holds the mutex.
State ensure(Service &s) {
    if (s.state == State::Untried) {
        s.state = lookUpKey(s) ? State::Ready : State::Failed;
        if (s.state == State::Failed) {
            sodium_memzero(s.key.data(), s.key.size());
            s.extra.clear();
            s.inKeyring = false;
        }
    }
    return s.state;
}

QByteArray header(const QByteArray &description) {
    QByteArray h;
    h.reserve(3 + description.size());
    h.append(char(kVersion));
    h.append(char((description.size() >> 8) & 0xFF));
    h.append(char(description.size() & 0xFF));
    h.append(description);
    return h;
}

} // namespace

QString keyFilePath() {
    const QString dir = configDir();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + kKeyFileName;
}

QString oldKeyFilePath() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (dir.isEmpty())
        return {};
    return QDir::cleanPath(dir) + QLatin1Char('/') + kKeyFileName;
}

int keyCount() {
    Service &s = service();
    std::lock_guard lock(s.mutex);
    return ensure(s) == State::Ready ? 1 + int(s.extra.size()) : 0;
}

namespace {

// The one sealing and opening of a blob; the callers only choose the keys.
QByteArray sealBlob(const unsigned char *key, const QByteArray &plain, const QString &description) {
    const QByteArray desc = description.toUtf8();
    if (desc.size() > kMaxDescription)
        throw AppError(QString::fromUtf8(kRefused));
    const QByteArray ad = header(desc);

    QByteArray blob = ad;
    blob.resize(ad.size() + kNonceBytes + plain.size() + kTagBytes);
    auto *nonce = reinterpret_cast<unsigned char *>(blob.data()) + ad.size();
    randombytes_buf(nonce, kNonceBytes);
    unsigned long long cipherLen = 0;
    if (crypto_aead_xchacha20poly1305_ietf_encrypt(
            nonce + kNonceBytes, &cipherLen, reinterpret_cast<const unsigned char *>(plain.constData()),
            static_cast<unsigned long long>(plain.size()), reinterpret_cast<const unsigned char *>(ad.constData()),
            static_cast<unsigned long long>(ad.size()), nullptr, nonce, key) != 0)
        throw AppError(QString::fromUtf8(kRefused));
    blob.resize(ad.size() + kNonceBytes + qsizetype(cipherLen));
    return blob;
}

template <typename Keys>
std::optional<QByteArray> openBlob(const QByteArray &blob, QString *description, const Keys &keys) {
    if (blob.size() < 3 || static_cast<unsigned char>(blob[0]) != kVersion)
        return std::nullopt;
    const qsizetype descLen =
        (qsizetype(static_cast<unsigned char>(blob[1])) << 8) | qsizetype(static_cast<unsigned char>(blob[2]));
    const qsizetype headerLen = 3 + descLen;
    if (blob.size() < headerLen + kNonceBytes + kTagBytes)
        return std::nullopt;

    const auto *bytes = reinterpret_cast<const unsigned char *>(blob.constData());
    const unsigned char *nonce = bytes + headerLen;
    const unsigned char *cipher = nonce + kNonceBytes;
    const qsizetype cipherLen = blob.size() - headerLen - kNonceBytes;
    QByteArray plain(cipherLen - kTagBytes, Qt::Uninitialized);
    unsigned long long plainLen = 0;
    const auto opens = [&](const unsigned char *key) {
        return crypto_aead_xchacha20poly1305_ietf_decrypt(
                   reinterpret_cast<unsigned char *>(plain.data()), &plainLen, nullptr, cipher,
                   static_cast<unsigned long long>(cipherLen), bytes, static_cast<unsigned long long>(headerLen), nonce,
                   key) == 0;
    };
    if (std::none_of(keys.begin(), keys.end(), opens))
        return std::nullopt;
    plain.resize(qsizetype(plainLen));
    if (description)
        *description = QString::fromUtf8(blob.mid(3, descLen));
    return plain;
}

} // namespace

QByteArray protect(const QByteArray &plain, const QString &description) {
    Service &s = service();
    std::lock_guard lock(s.mutex);
    if (ensure(s) != State::Ready)
        throw AppError(QString::fromUtf8(kServiceMissing));
    return sealBlob(s.key.data(), plain, description);
}

std::optional<QByteArray> unprotect(const QByteArray &blob, QString *description) {
    Service &s = service();
    std::lock_guard lock(s.mutex);
    if (ensure(s) != State::Ready)
        return std::nullopt;
    // The current key first, then the restored ones.
    std::vector<const unsigned char *> keys{s.key.data()};
    for (const Key &k : s.extra)
        keys.push_back(k.data());
    return openBlob(blob, description, keys);
}

QByteArray newKey() {
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    return key;
}

QByteArray protectWithKey(const QByteArray &key, const QByteArray &plain, const QString &description) {
    if (key.size() != kKeyBytes)
        throw AppError(QString::fromUtf8(kRefused));
    return sealBlob(reinterpret_cast<const unsigned char *>(key.constData()), plain, description);
}

std::optional<QByteArray> unprotectWithKey(const QByteArray &key, const QByteArray &blob, QString *description) {
    if (key.size() != kKeyBytes)
        return std::nullopt;
    const std::array<const unsigned char *, 1> keys{reinterpret_cast<const unsigned char *>(key.constData())};
    return openBlob(blob, description, keys);
}

// ---- key backup
//   "KURAVIO-SCHLUESSEL" (18 bytes), version (1), opslimit and memlimit (8 bytes each,
//   big-endian), salt, nonce, then the sealed keys (32 bytes each) with their tag.
namespace {

const QByteArray kBackupMagic("KURAVIO-SCHLUESSEL");
constexpr unsigned char kBackupVersion = 1;
constexpr qsizetype kBackupHeader = 18 + 1 + 8 + 8 + crypto_pwhash_SALTBYTES + crypto_secretbox_NONCEBYTES;

void putU64(QByteArray &out, quint64 v) {
    for (int i = 7; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

quint64 getU64(const QByteArray &in, qsizetype at) {
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | quint64(static_cast<unsigned char>(in[at + i]));
    return v;
}

bool deriveKey(unsigned char *out, const QString &passphrase, const unsigned char *salt, quint64 ops, quint64 mem) {
    QByteArray pw = passphrase.toUtf8();
    const bool ok = crypto_pwhash(out, crypto_secretbox_KEYBYTES, pw.constData(),
                                  static_cast<unsigned long long>(pw.size()), salt, ops, size_t(mem),
                                  crypto_pwhash_ALG_ARGON2ID13) == 0;
    sodium_memzero(pw.data(), size_t(pw.size()));
    return ok;
}

void setError(QString *error, const char *text) {
    if (error)
        *error = QString::fromUtf8(text);
}

} // namespace

std::optional<QByteArray> exportKeys(const QString &passphrase, QString *error) {
    if (passphrase.isEmpty()) {
        setError(error, "Bitte eine Passphrase eingeben.");
        return std::nullopt;
    }
    Service &s = service();
    std::lock_guard lock(s.mutex);
    if (ensure(s) != State::Ready) {
        setError(error, "Der Schutzschlüssel ist auf diesem Computer nicht verfügbar.");
        return std::nullopt;
    }
    QByteArray keys;
    keys.append(reinterpret_cast<const char *>(s.key.data()), kKeyBytes);
    for (const Key &k : s.extra)
        keys.append(reinterpret_cast<const char *>(k.data()), kKeyBytes);

    const quint64 ops = crypto_pwhash_OPSLIMIT_MODERATE;
    const quint64 mem = crypto_pwhash_MEMLIMIT_MODERATE;
    QByteArray out = kBackupMagic;
    out.append(char(kBackupVersion));
    putU64(out, ops);
    putU64(out, mem);
    unsigned char salt[crypto_pwhash_SALTBYTES];
    unsigned char nonce[crypto_secretbox_NONCEBYTES];
    randombytes_buf(salt, sizeof salt);
    randombytes_buf(nonce, sizeof nonce);
    out.append(reinterpret_cast<const char *>(salt), sizeof salt);
    out.append(reinterpret_cast<const char *>(nonce), sizeof nonce);

    unsigned char boxKey[crypto_secretbox_KEYBYTES];
    if (!deriveKey(boxKey, passphrase, salt, ops, mem)) {
        sodium_memzero(keys.data(), size_t(keys.size()));
        setError(error, "Die Schlüsselsicherung konnte nicht erstellt werden (zu wenig Arbeitsspeicher).");
        return std::nullopt;
    }
    QByteArray sealed(keys.size() + crypto_secretbox_MACBYTES, Qt::Uninitialized);
    crypto_secretbox_easy(reinterpret_cast<unsigned char *>(sealed.data()),
                          reinterpret_cast<const unsigned char *>(keys.constData()),
                          static_cast<unsigned long long>(keys.size()), nonce, boxKey);
    sodium_memzero(boxKey, sizeof boxKey);
    sodium_memzero(keys.data(), size_t(keys.size()));
    return out + sealed;
}

bool importKeys(const QByteArray &backup, const QString &passphrase, QString *error) {
    if (passphrase.isEmpty()) {
        setError(error, "Bitte eine Passphrase eingeben.");
        return false;
    }
    const qsizetype sealedLen = backup.size() - kBackupHeader;
    if (!backup.startsWith(kBackupMagic) || sealedLen < qsizetype(crypto_secretbox_MACBYTES) + kKeyBytes ||
        (sealedLen - qsizetype(crypto_secretbox_MACBYTES)) % kKeyBytes != 0 ||
        static_cast<unsigned char>(backup[18]) != kBackupVersion) {
        setError(error, "Die Datei ist keine Kuravio-Schlüsselsicherung oder sie ist beschädigt.");
        return false;
    }
    const quint64 ops = getU64(backup, 19);
    const quint64 mem = getU64(backup, 27);
    // Limits from the file are taken only within what a key backup of ours uses.
    if (ops < crypto_pwhash_OPSLIMIT_MIN || ops > crypto_pwhash_OPSLIMIT_SENSITIVE ||
        mem < crypto_pwhash_MEMLIMIT_MIN || mem > crypto_pwhash_MEMLIMIT_SENSITIVE) {
        setError(error, "Die Datei ist keine Kuravio-Schlüsselsicherung oder sie ist beschädigt.");
        return false;
    }
    if (sodium_init() < 0) {
        setError(error, "Der Schutzschlüssel ist auf diesem Computer nicht verfügbar.");
        return false;
    }
    const auto *salt = reinterpret_cast<const unsigned char *>(backup.constData()) + 35;
    const unsigned char *nonce = salt + crypto_pwhash_SALTBYTES;
    const unsigned char *sealed = nonce + crypto_secretbox_NONCEBYTES;
    unsigned char boxKey[crypto_secretbox_KEYBYTES];
    if (!deriveKey(boxKey, passphrase, salt, ops, mem)) {
        setError(error, "Die Schlüsselsicherung konnte nicht gelesen werden (zu wenig Arbeitsspeicher).");
        return false;
    }
    QByteArray keys(sealedLen - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    const bool opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(keys.data()), sealed,
                                                   static_cast<unsigned long long>(sealedLen), nonce, boxKey) == 0;
    sodium_memzero(boxKey, sizeof boxKey);
    if (!opened) {
        setError(error, "Die Passphrase ist falsch, oder die Schlüsselsicherung ist beschädigt.");
        return false;
    }
    std::vector<Key> restored;
    for (qsizetype i = 0; i < keys.size(); i += kKeyBytes) {
        Key k;
        std::memcpy(k.data(), keys.constData() + i, kKeyBytes);
        restored.push_back(k);
    }
    sodium_memzero(keys.data(), size_t(keys.size()));

    Service &s = service();
    std::lock_guard lock(s.mutex);
    if (ensure(s) != State::Ready) {
        setError(error, "Der Schutzschlüssel ist auf diesem Computer nicht verfügbar.");
        return false;
    }
    std::vector<Key> extra = s.extra;
    for (const Key &k : restored)
        if (!contains(extra, k) && sodium_memcmp(k.data(), s.key.data(), kKeyBytes) != 0)
            extra.push_back(k);
    if (extra.size() == s.extra.size())
        return true; // every key of the backup is known already

    // Kept for good before they are used, where the current key is kept.
    const QString dir = configDir();
    const std::string ordner = QFile::encodeName(dir).toStdString();
    bool kept = false;
    if (s.inKeyring)
        kept = keyringStoreVerified(kKeyringExtra, ordner, kKeyringExtraLabel, extra);
    if (!kept) {
        std::vector<Key> back;
        kept = !dir.isEmpty() && writeKeys(extraFilePath(), extra, false) &&
               readKeys(extraFilePath(), back, false) == ReadResult::Ok && back.size() == extra.size();
    }
    if (!kept) {
        setError(error, "Der wiederhergestellte Schlüssel konnte auf diesem Computer nicht gespeichert werden.");
        return false;
    }
    s.extra = std::move(extra);
    return true;
}

void resetForTesting() {
    Service &s = service();
    std::lock_guard lock(s.mutex);
    sodium_memzero(s.key.data(), s.key.size());
    for (Key &k : s.extra)
        sodium_memzero(k.data(), k.size());
    s.extra.clear();
    s.inKeyring = false;
    s.state = State::Untried;
}

} // namespace protection
