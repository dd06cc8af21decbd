#include "testsupport.h"
#include "prozesszustand.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QUuid>
#include <stdexcept>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <vector>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

static std::vector<std::function<void()>> &zuruecksetzungen() {
    static std::vector<std::function<void()>> alle;
    return alle;
}

ZuruecksetzenBeim::ZuruecksetzenBeim(std::function<void()> zuruecksetzen) {
    zuruecksetzungen().push_back(std::move(zuruecksetzen));
}

void prozessZustandZuruecksetzen() {
    for (const auto &zuruecksetzen : zuruecksetzungen())
        zuruecksetzen();
}

QString sandboxDir() { return QString::fromLocal8Bit(qgetenv("KURAVIO_TEST_SANDBOX")); }

QString freshDir(const QString &name) {
    const QString dir = sandboxDir() + "/" + name + "-" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    if (!QDir().mkpath(dir))
        throw std::runtime_error("cannot create test folder");
    return dir;
}

QByteArray readAll(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

QString testDataDir() { return QStringLiteral(KURAVIO_TEST_DATA_DIR); }

namespace {

bool dateigrenzeSetzen() {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit grenze {};
    if (::getrlimit(RLIMIT_FSIZE, &grenze) != 0)
        return false;
    grenze.rlim_cur = rlim_t(kDateigrenze);
    return ::setrlimit(RLIMIT_FSIZE, &grenze) == 0;
}

// Writes until the medium takes nothing more.
void auffuellen(const QString &datei) {
    const int fd = ::open(QFile::encodeName(datei).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return;
    const QByteArray block(4096, 'x');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}

// A tmpfs of 300 KB over `ordner` in a mount namespace of this process alone, with the
// folder's files copied into it and the rest filled.
bool tmpfsEinhaengen(const QString &ordner) {
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    std::map<QString, QByteArray> dateien; // relative path -> bytes; folders end in "/"
    QDirIterator it(ordner, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString pfad = it.next();
        const QString relativ = QDir(ordner).relativeFilePath(pfad);
        if (it.fileInfo().isSymLink())
            continue;
        if (it.fileInfo().isDir())
            dateien[relativ + "/"] = {};
        else
            dateien[relativ] = readAll(pfad);
    }
    if (::mount("tmpfs", QFile::encodeName(ordner).constData(), "tmpfs", 0, "size=300k,mode=0700") != 0)
        return false;
    for (const auto &[relativ, bytes] : dateien) {
        if (relativ.endsWith('/')) {
            QDir(ordner).mkpath(relativ);
            continue;
        }
        QDir(ordner).mkpath(QFileInfo(relativ).path());
        writeAll(ordner + "/" + relativ, bytes);
        QFile::setPermissions(ordner + "/" + relativ, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    auffuellen(ordner + "/.fuellung");
    return true;
}

} // namespace

std::optional<QByteArray> imKindprozess(const std::function<QByteArray()> &arbeit, int sekunden) {
    int rohr[2];
    if (::pipe(rohr) != 0)
        throw std::runtime_error("no pipe");
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t kind = ::fork();
    if (kind < 0)
        throw std::runtime_error("no fork");
    if (kind == 0) {
        ::close(rohr[0]);
        // The watchdog: a child that waits for good ends with SIGALRM.
        ::alarm(unsigned(sekunden));
        QByteArray antwort;
        try {
            antwort = arbeit();
        } catch (const std::exception &e) {
            antwort = QByteArray("Ausnahme im Kindprozess: ") + e.what();
        }
        for (qsizetype ab = 0; ab < antwort.size();) {
            const ssize_t n = ::write(rohr[1], antwort.constData() + ab, size_t(antwort.size() - ab));
            if (n <= 0)
                break;
            ab += n;
        }
        ::_exit(0);
    }
    ::close(rohr[1]);
    QByteArray antwort;
    char puffer[4096];
    for (ssize_t n; (n = ::read(rohr[0], puffer, sizeof puffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        antwort.append(puffer, n);
    }
    ::close(rohr[0]);
    int status = 0;
    while (::waitpid(kind, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return antwort;
}

std::optional<QByteArray> aufVollemDatentraeger(Voll art, const QString &ordner,
                                                const std::function<QByteArray()> &arbeit) {
    const std::optional<QByteArray> antwort = imKindprozess(
        [&]() -> QByteArray {
            const bool bereit = art == Voll::Dateigrenze ? dateigrenzeSetzen() : tmpfsEinhaengen(ordner);
            if (!bereit)
                return QByteArray("0");
            try {
                return "1" + arbeit();
            } catch (const std::exception &e) {
                return QByteArray("1Ausnahme im Kindprozess: ") + e.what();
            }
        },
        600);
    if (!antwort || antwort->isEmpty())
        throw std::runtime_error("the child process ended abnormally");
    if (antwort->startsWith('0'))
        return std::nullopt;
    return antwort->mid(1);
}

QString ausgabeVon(const QString &programm, const QStringList &argumente, int timeoutMs) {
    QProcess p;
    p.start(programm, argumente);
    if (!p.waitForStarted() || !p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << programm.toStdString() << " wurde nicht fertig";
        return {};
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << programm.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << programm.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace testsupport
