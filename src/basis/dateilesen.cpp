#include "basis/dateilesen.h"

#include "basis/dateischreiben.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString nativ(const QString &pfad) { return QDir::toNativeSeparators(pfad); }

QString artText(mode_t modus) {
    if (S_ISFIFO(modus))
        return QStringLiteral("eine benannte Pipe (FIFO)");
    if (S_ISCHR(modus) || S_ISBLK(modus))
        return QStringLiteral("ein Gerät");
    if (S_ISDIR(modus))
        return QStringLiteral("ein Ordner");
    if (S_ISSOCK(modus))
        return QStringLiteral("ein Socket");
    return QStringLiteral("keine gewöhnliche Datei");
}

QString keineDateiText(const QString &path, mode_t modus) {
    return QStringLiteral("„%1“ ist %2, keine gewöhnliche Datei, und wird nicht gelesen.").arg(nativ(path), artText(modus));
}

[[noreturn]] void zuGross(const QString &path, qint64 maxBytes, qint64 groesse) {
    throw DateiZuGross(QStringLiteral("Die Datei „%1“ ist größer als %2 und wird nicht gelesen.")
                           .arg(nativ(path), GroesseText(maxBytes)),
                       groesse);
}

// The checked descriptor; the caller owns it.
int oeffnen(const QString &path, qint64 maxBytes, Verknuepfungen verknuepfungen, qint64 &groesse) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for good.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (verknuepfungen == Verknuepfungen::Ablehnen)
        flags |= O_NOFOLLOW;
    const int fd = ::open(name.constData(), flags);
    if (fd < 0) {
        const int fehler = errno;
        if (fehler == ELOOP && verknuepfungen == Verknuepfungen::Ablehnen)
            throw AppError(VerknuepfungAbgelehnt(path).isEmpty()
                               ? QStringLiteral("Die Datei „%1“ kann nicht geöffnet werden: %2").arg(nativ(path), SystemGrund(fehler))
                               : VerknuepfungAbgelehnt(path));
        throw AppError(QStringLiteral("Die Datei „%1“ kann nicht geöffnet werden: %2").arg(nativ(path), SystemGrund(fehler)));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int fehler = errno;
        ::close(fd);
        throw AppError(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2").arg(nativ(path), SystemGrund(fehler)));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw AppError(keineDateiText(path, st.st_mode));
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        zuGross(path, maxBytes, st.st_size);
    }
    // A regular file never blocks; reads go on as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    groesse = st.st_size;
    return fd;
}

} // namespace

QString GroesseText(qint64 bytes) {
    if (bytes >= 1'000'000 && bytes % 1'000'000 == 0)
        return QStringLiteral("%1 MB").arg(bytes / 1'000'000);
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0)
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(bytes >> 10);
    return QStringLiteral("%1 Bytes").arg(bytes);
}

QString SonderdateiAbgelehnt(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
        return {};
    return keineDateiText(path, st.st_mode);
}

bool EtwasVorhanden(const QString &path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

std::unique_ptr<QFile> OeffneGewoehnlicheDatei(const QString &path, qint64 maxBytes, Verknuepfungen verknuepfungen) {
    qint64 groesse = 0;
    const int fd = oeffnen(path, maxBytes, verknuepfungen, groesse);
    auto datei = std::make_unique<QFile>(path);
    if (!datei->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw AppError(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2").arg(nativ(path), datei->errorString()));
    }
    return datei;
}

QByteArray LeseGewoehnlicheDatei(const QString &path, qint64 maxBytes, Verknuepfungen verknuepfungen) {
    qint64 groesse = 0;
    const int fd = oeffnen(path, maxBytes, verknuepfungen, groesse);
    QByteArray bytes;
    bytes.resize(qsizetype(groesse));
    qint64 gelesen = 0;
    // One byte beyond the limit tells a file that grew while it was read.
    for (;;) {
        if (gelesen == bytes.size()) {
            if (gelesen > maxBytes) {
                ::close(fd);
                zuGross(path, maxBytes, gelesen);
            }
            bytes.resize(qsizetype(std::min(maxBytes + 1, std::max<qint64>(gelesen * 2, gelesen + 4096))));
        }
        const ssize_t n = ::read(fd, bytes.data() + gelesen, size_t(bytes.size() - gelesen));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int fehler = errno;
            ::close(fd);
            throw AppError(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2").arg(nativ(path), SystemGrund(fehler)));
        }
        if (n == 0)
            break;
        gelesen += n;
    }
    ::close(fd);
    bytes.truncate(qsizetype(gelesen));
    return bytes;
}
