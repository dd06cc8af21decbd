#include "privatedatei.h"

#include "basis/apperror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemGrund(int fehler) { return QString::fromLocal8Bit(std::strerror(fehler)); }

[[noreturn]] void dateiFehler(const QString &path, int fehler) {
    throw AppError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(path, systemGrund(fehler)));
}

bool schreibeAlles(int fd, const QByteArray &bytes) {
    const char *p = bytes.constData();
    qsizetype rest = bytes.size();
    while (rest > 0) {
        const ssize_t n = ::write(fd, p, size_t(rest));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        rest -= n;
    }
    return true;
}

} // namespace

void ErstellePrivatenOrdner(const QString &dir) {
    const QString pfad = QDir::cleanPath(dir);
    if (!QDir().mkpath(pfad))
        throw AppError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(pfad));
    if (::chmod(QFile::encodeName(pfad).constData(), S_IRWXU) != 0)
        throw AppError(QStringLiteral("Der Ordner %1 kann nicht geschützt werden: %2").arg(pfad, systemGrund(errno)));
}

void SchreibePrivateDatei(const QString &path, const QByteArray &bytes) {
    const QFileInfo ziel(path);
    QByteArray vorlage =
        QFile::encodeName(ziel.absolutePath() + QStringLiteral("/.") + ziel.fileName() + QStringLiteral("-XXXXXX"));
    const int fd = ::mkostemp(vorlage.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        dateiFehler(path, errno);
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && schreibeAlles(fd, bytes) && ::fsync(fd) == 0;
    int fehler = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        fehler = errno;
    }
    if (ok && ::rename(vorlage.constData(), QFile::encodeName(ziel.absoluteFilePath()).constData()) != 0) {
        ok = false;
        fehler = errno;
    }
    if (!ok) {
        ::unlink(vorlage.constData());
        dateiFehler(path, fehler);
    }
}
