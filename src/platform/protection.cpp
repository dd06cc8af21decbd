#include "protection.h"

#include "dataset/apperror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <array>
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

enum class State { Untried, Ready, Failed };

// The one lookup per run: once tried, the outcome holds until resetForTesting().
struct Service {
    std::mutex mutex;
    State state = State::Untried;
    std::array<unsigned char, kKeyBytes> key{};
};

Service &service() {
    static Service s;
    return s;
}

const QString kKeyFileName = QStringLiteral("Schutzschluessel.key");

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
    // The file must hold the key and nothing else.
    unsigned char extra;
    ssize_t r;
    do
        r = ::read(fd, &extra, 1);
    while (r < 0 && errno == EINTR);
    return r == 0;
}

bool writeExactly(int fd, const unsigned char *buf, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd, buf + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += size_t(w);
    }
    return true;
}

enum class ReadResult { Ok, Missing, Failed };

ReadResult readKey(const QByteArray &path, unsigned char *key) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == kKeyBytes && readExactly(fd, key, kKeyBytes);
    // A key file that has become readable for others is tightened again.
    if (ok && (st.st_mode & (S_IRWXG | S_IRWXO)))
        ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    if (!ok)
        sodium_memzero(key, kKeyBytes);
    return ok ? ReadResult::Ok : ReadResult::Failed;
}

// Writes a fresh key to a private temporary file and links it into place, so the
// key file appears whole or not at all, and a key that another process created in
// the meantime is never replaced.
ReadResult createKey(const QString &dir, const QByteArray &path, unsigned char *key) {
    QByteArray tmpl = QFile::encodeName(dir + QStringLiteral("/.Schutzschluessel-XXXXXX"));
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return ReadResult::Failed;
    randombytes_buf(key, kKeyBytes);
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeExactly(fd, key, kKeyBytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ReadResult result = ReadResult::Failed;
    if (ok) {
        if (::link(tmpl.constData(), path.constData()) == 0) {
            result = ReadResult::Ok;
        } else if (errno == EEXIST) {
            result = readKey(path, key);
        }
    }
    ::unlink(tmpl.constData());
    if (result == ReadResult::Ok) {
        const int dfd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    } else {
        sodium_memzero(key, kKeyBytes);
    }
    return result;
}

bool lookUpKey(unsigned char *key) {
    if (sodium_init() < 0)
        return false;
    const QString path = keyFilePath();
    if (path.isEmpty())
        return false;
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return false;
    if (::chmod(QFile::encodeName(dir).constData(), S_IRWXU) != 0)
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    switch (readKey(encoded, key)) {
    case ReadResult::Ok:
        return true;
    case ReadResult::Failed:
        // Never replace a key file that exists: the data sealed under it would be lost.
        return false;
    case ReadResult::Missing:
        break;
    }
    return createKey(dir, encoded, key) == ReadResult::Ok;
}

// Returns with the service ready or failed; the caller holds the mutex.
State ensure(Service &s) {
    if (s.state == State::Untried)
        s.state = lookUpKey(s.key.data()) ? State::Ready : State::Failed;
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
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (dir.isEmpty())
        return {};
    return dir + QLatin1Char('/') + kKeyFileName;
}

QByteArray protect(const QByteArray &plain, const QString &description) {
    Service &s = service();
    std::lock_guard lock(s.mutex);
    if (ensure(s) != State::Ready)
        throw AppError(QString::fromUtf8(kServiceMissing));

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
            static_cast<unsigned long long>(ad.size()), nullptr, nonce, s.key.data()) != 0)
        throw AppError(QString::fromUtf8(kRefused));
    blob.resize(ad.size() + kNonceBytes + qsizetype(cipherLen));
    return blob;
}

std::optional<QByteArray> unprotect(const QByteArray &blob, QString *description) {
    Service &s = service();
    std::lock_guard lock(s.mutex);
    if (ensure(s) != State::Ready)
        return std::nullopt;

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
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char *>(plain.data()), &plainLen, nullptr,
                                                   cipher, static_cast<unsigned long long>(cipherLen), bytes,
                                                   static_cast<unsigned long long>(headerLen), nonce, s.key.data()) != 0)
        return std::nullopt;
    plain.resize(qsizetype(plainLen));
    if (description)
        *description = QString::fromUtf8(blob.mid(3, descLen));
    return plain;
}

void resetForTesting() {
    Service &s = service();
    std::lock_guard lock(s.mutex);
    sodium_memzero(s.key.data(), s.key.size());
    s.state = State::Untried;
}

} // namespace protection
