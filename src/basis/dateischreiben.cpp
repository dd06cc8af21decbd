#include "basis/dateischreiben.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString nativ(const QString &pfad) { return QDir::toNativeSeparators(pfad); }

[[noreturn]] void schreibFehler(const QString &path, const QString &grund) {
    throw SchreibFehler(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(nativ(path), grund), grund);
}

// Every byte, or the reason why not. A write that takes nothing without an error is a
// full medium all the same.
int schreibeAlles(int fd, QByteArrayView bytes) {
    const char *p = bytes.data();
    qsizetype rest = bytes.size();
    while (rest > 0) {
        const ssize_t n = ::write(fd, p, size_t(rest));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        p += n;
        rest -= n;
    }
    return 0;
}

// After a rename the folder entry is what makes the new file stick: without this a
// power loss may bring back the old file, or none.
void ordnerSynchronisieren(const QByteArray &ordner) {
    const int fd = ::open(ordner.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A new temporary file beside the target, named so that the clean-up at start
// recognises it (a digit among the random letters). -1 with errno set on failure.
int neueZwischendatei(const QByteArray &ziel, mode_t modus, QByteArray &name) {
    static const char zeichen[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int versuch = 0; versuch < 16; ++versuch) {
        name = ziel + '.' + char('0' + QRandomGenerator::global()->bounded(10));
        for (int k = 0; k < 5; ++k)
            name += zeichen[QRandomGenerator::global()->bounded(int(sizeof zeichen) - 1)];
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modus);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

QString SystemGrund(int fehlernummer) {
    switch (fehlernummer) {
    case ENOSPC: return QStringLiteral("Kein Speicherplatz auf dem Datenträger");
    case EFBIG: return QStringLiteral("Datei zu groß");
    case EDQUOT: return QStringLiteral("Das Speicherkontingent (Quota) ist erschöpft");
    case EACCES:
    case EPERM: return QStringLiteral("Keine Berechtigung");
    case EROFS: return QStringLiteral("Der Datenträger ist schreibgeschützt");
    case EIO: return QStringLiteral("Ein-/Ausgabefehler des Datenträgers");
    case ENOENT: return QStringLiteral("Datei oder Ordner nicht vorhanden");
    case ENOTDIR: return QStringLiteral("Ein Teil des Pfads ist kein Ordner");
    case EISDIR: return QStringLiteral("An dieser Stelle liegt ein Ordner");
    case EEXIST: return QStringLiteral("Die Datei ist bereits vorhanden");
    case ENAMETOOLONG: return QStringLiteral("Der Dateiname ist zu lang");
    case ELOOP: return QStringLiteral("Zu viele Ebenen symbolischer Verknüpfungen");
    case EMFILE:
    case ENFILE: return QStringLiteral("Zu viele offene Dateien");
    case EBUSY: return QStringLiteral("Die Datei ist in Benutzung");
    case ETXTBSY: return QStringLiteral("Die Datei wird gerade ausgeführt");
    case EXDEV: return QStringLiteral("Die Dateien liegen auf verschiedenen Datenträgern");
    case ENOMEM: return QStringLiteral("Zu wenig Arbeitsspeicher");
    case EINVAL: return QStringLiteral("Ungültiges Argument");
    default:
        return QStringLiteral("Systemfehler %1 (%2)").arg(fehlernummer).arg(QString::fromLocal8Bit(std::strerror(fehlernummer)));
    }
}

QString VerknuepfungAbgelehnt(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return {};
    return QStringLiteral("An der Stelle der Datei %1 liegt eine symbolische Verknüpfung; durch sie wird weder "
                          "geschrieben noch gelesen. Bitte die Verknüpfung entfernen.")
        .arg(nativ(path));
}

void SchreibeDateiGanz(const QString &path, QByteArrayView bytes, Dateirechte rechte, Vorhandene vorhandene) {
    const QFileInfo info(path);
    const QByteArray ziel = QFile::encodeName(info.absoluteFilePath());
    if (const QString link = VerknuepfungAbgelehnt(path); !link.isEmpty())
        throw SchreibFehler(link, link);
    struct stat vorher {};
    const bool vorhanden = ::lstat(ziel.constData(), &vorher) == 0;
    if (vorhanden && S_ISDIR(vorher.st_mode))
        schreibFehler(path, SystemGrund(EISDIR));
    if (vorhanden && vorhandene == Vorhandene::Behalten)
        schreibFehler(path, SystemGrund(EEXIST));

    QByteArray zwischen;
    const bool privat = rechte == Dateirechte::NurBesitzer;
    const int fd = neueZwischendatei(ziel, privat ? S_IRUSR | S_IWUSR : 0666, zwischen);
    if (fd < 0)
        schreibFehler(path, SystemGrund(errno));
    int fehler = 0;
    QString grund;
    if (privat)
        fehler = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 ? 0 : errno;
    else if (vorhanden && S_ISREG(vorher.st_mode))
        fehler = ::fchmod(fd, vorher.st_mode & 07777) == 0 ? 0 : errno;
    if (!fehler)
        fehler = schreibeAlles(fd, bytes);
    if (!fehler && ::fsync(fd) != 0)
        fehler = errno;
    // What the medium holds must be all that was written, before it replaces anything.
    struct stat geschrieben {};
    if (!fehler && ::fstat(fd, &geschrieben) != 0)
        fehler = errno;
    if (!fehler && geschrieben.st_size != qint64(bytes.size()))
        grund = QStringLiteral("Auf dem Datenträger stehen %1 von %2 Bytes").arg(qint64(geschrieben.st_size)).arg(bytes.size());
    if (::close(fd) != 0 && !fehler)
        fehler = errno;
    if (!fehler && grund.isEmpty()) {
        const int rc = vorhandene == Vorhandene::Behalten ? ::link(zwischen.constData(), ziel.constData())
                                                          : ::rename(zwischen.constData(), ziel.constData());
        if (rc != 0)
            fehler = errno;
    }
    if (fehler || !grund.isEmpty() || vorhandene == Vorhandene::Behalten)
        ::unlink(zwischen.constData());
    if (fehler)
        schreibFehler(path, SystemGrund(fehler));
    if (!grund.isEmpty())
        schreibFehler(path, grund);
    ordnerSynchronisieren(QFile::encodeName(info.absolutePath()));
}

namespace {

[[noreturn]] void ordnerVerknuepfung(const QString &pfad) {
    throw AppError(QStringLiteral("An der Stelle des Ordners %1 liegt eine symbolische Verknüpfung; ihr wird nicht "
                                  "gefolgt. Bitte die Verknüpfung entfernen.")
                       .arg(nativ(pfad)));
}

// The folder opened without following a link at its own name; -1 with errno otherwise
// (ELOOP or ENOTDIR for a link).
int ordnerOeffnen(int in, const QByteArray &name) {
    return ::openat(in, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

void ErstellePrivatenOrdner(const QString &dir) {
    const QString pfad = QDir::cleanPath(dir);
    if (!VerknuepfungAbgelehnt(pfad).isEmpty())
        ordnerVerknuepfung(pfad);
    if (!QDir().mkpath(pfad))
        throw AppError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(pfad));
    const int fd = ordnerOeffnen(AT_FDCWD, QFile::encodeName(pfad));
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR))
        ordnerVerknuepfung(pfad);
    const int fehler = fd < 0 ? errno : ::fchmod(fd, S_IRWXU) == 0 ? 0 : errno;
    if (fd >= 0)
        ::close(fd);
    if (fehler)
        throw AppError(QStringLiteral("Der Ordner %1 kann nicht geschützt werden: %2").arg(pfad, SystemGrund(fehler)));
}

int OeffneOrdnerOhneVerknuepfung(const QString &basis, const QStringList &schritte, bool anlegen) {
    QString pfad = QDir::cleanPath(basis);
    int fd = ::open(QFile::encodeName(pfad).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw AppError(QStringLiteral("Der Ordner %1 kann nicht geöffnet werden: %2").arg(nativ(pfad), SystemGrund(errno)));
    for (const QString &schritt : schritte) {
        pfad += QLatin1Char('/') + schritt;
        const QByteArray name = QFile::encodeName(schritt);
        if (schritt.isEmpty() || schritt == QLatin1String(".") || schritt == QLatin1String("..") ||
            schritt.contains(QLatin1Char('/'))) {
            ::close(fd);
            throw AppError(QStringLiteral("Der Ordnername %1 ist nicht zulässig.").arg(nativ(pfad)));
        }
        if (anlegen && ::mkdirat(fd, name.constData(), S_IRWXU) != 0 && errno != EEXIST) {
            const int e = errno;
            ::close(fd);
            throw AppError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden: %2").arg(nativ(pfad), SystemGrund(e)));
        }
        const int naechster = ordnerOeffnen(fd, name);
        const int e = errno;
        if (naechster >= 0 && anlegen && ::fchmod(naechster, S_IRWXU) != 0) {
            const int e2 = errno;
            ::close(naechster);
            ::close(fd);
            throw AppError(QStringLiteral("Der Ordner %1 kann nicht geschützt werden: %2").arg(nativ(pfad), SystemGrund(e2)));
        }
        ::close(fd);
        if (naechster < 0) {
            struct stat st {};
            if (e == ELOOP || (e == ENOTDIR && ::lstat(QFile::encodeName(pfad).constData(), &st) == 0 && S_ISLNK(st.st_mode)))
                ordnerVerknuepfung(pfad);
            throw AppError(QStringLiteral("Der Ordner %1 kann nicht geöffnet werden: %2").arg(nativ(pfad), SystemGrund(e)));
        }
        fd = naechster;
    }
    return fd;
}
