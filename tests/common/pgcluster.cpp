#include "pgcluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace testsupport {

QString pgProgrammOrdner() {
    // Debian keeps the server programs per major version below /usr/lib/postgresql.
    const QDir basis(QStringLiteral("/usr/lib/postgresql"));
    QStringList versionen = basis.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versionen.begin(), versionen.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &v : versionen) {
        const QString bin = basis.filePath(v + "/bin");
        if (QFileInfo(bin + "/initdb").isExecutable() && QFileInfo(bin + "/pg_ctl").isExecutable())
            return bin;
    }
    return {};
}

namespace {
// initdb refuses to run as root: the server then runs as the system user made for it,
// or as "nobody" where there is none.
QString serverBenutzer() {
    if (geteuid() != 0)
        return {};
    for (const char *name : {"postgres", "nobody"})
        if (getpwnam(name))
            return QString::fromLatin1(name);
    return {};
}

bool aendereBesitzer(const QString &pfad, const QString &benutzer) {
    const passwd *pw = getpwnam(benutzer.toLocal8Bit().constData());
    return pw && chown(QFile::encodeName(pfad).constData(), pw->pw_uid, pw->pw_gid) == 0;
}
} // namespace

bool PgCluster::programm(const QString &name, const QStringList &args, QString *ausgabe, int msTimeout) const {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString pfad = name.contains('/') ? name : m_bin + "/" + name;
    if (m_benutzer.isEmpty())
        p.start(pfad, args);
    else
        p.start(QStringLiteral("runuser"), QStringList{"-u", m_benutzer, "--", pfad} + args);
    const bool fertig = p.waitForFinished(msTimeout);
    if (ausgabe)
        *ausgabe = QString::fromLocal8Bit(p.readAll());
    if (!fertig) {
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

std::unique_ptr<PgCluster> PgCluster::starten(QString *grund) {
    std::unique_ptr<PgCluster> c(new PgCluster);
    c->m_bin = pgProgrammOrdner();
    if (c->m_bin.isEmpty()) {
        *grund = QStringLiteral("Der PostgreSQL-Server ist nicht installiert (tools/deps.sh installiert ihn).");
        return nullptr;
    }
    c->m_benutzer = serverBenutzer();
    // Directly below /tmp, not in the test's sandbox: the server's user must reach it,
    // and a socket path must stay short.
    QByteArray vorlage("/tmp/kuravio-pg-XXXXXX");
    if (!mkdtemp(vorlage.data())) {
        *grund = QStringLiteral("Kein temporärer Ordner für den Cluster.");
        return nullptr;
    }
    c->m_ordner = QString::fromLocal8Bit(vorlage);
    if (!c->m_benutzer.isEmpty() && !aendereBesitzer(c->m_ordner, c->m_benutzer)) {
        *grund = QStringLiteral("Der Ordner des Clusters kann %1 nicht übergeben werden.").arg(c->m_benutzer);
        return nullptr; // the destructor removes the folder
    }
    // Watchdog: ends the server and removes the folder once this process is gone,
    // whether it ended normally or crashed.
    const QString stopp = (c->m_benutzer.isEmpty() ? QString() : "runuser -u " + c->m_benutzer + " -- ") + c->m_bin
                          + "/pg_ctl -D '" + c->m_ordner + "/daten' -m immediate stop";
    QProcess::startDetached(QStringLiteral("sh"), {"-c", QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; %2 >/dev/null 2>&1; rm -rf '%3'")
                                                             .arg(QCoreApplication::applicationPid())
                                                             .arg(stopp, c->m_ordner)});
    QString aus;
    if (!c->programm("initdb", {"-D", c->m_ordner + "/daten", "-N", "-A", "trust", "-U", verwalter(), "-E", "UTF8",
                                "--locale=C.UTF-8"},
                     &aus)) {
        *grund = "initdb: " + aus;
        return nullptr;
    }
    if (!c->startenErneut(grund))
        return nullptr;
    return c;
}

bool PgCluster::startenErneut(QString *grund) {
    // No TCP at all. Without fsync a commit still reaches the system before it is
    // confirmed, so a server killed by the tests loses nothing it confirmed.
    const QString optionen = QStringLiteral("-c listen_addresses='' -k %1 -c fsync=off "
                                            "-c full_page_writes=off -c max_connections=40 -c shared_buffers=16MB")
                                 .arg(m_ordner) +
                             m_zusatz;
    QString aus;
    if (!programm("pg_ctl", {"-D", m_ordner + "/daten", "-w", "-t", "60", "-o", optionen, "-l", m_ordner + "/server.log", "start"},
                  &aus, 90000)) {
        if (grund)
            *grund = "pg_ctl start: " + aus;
        return false;
    }
    return true;
}

bool PgCluster::mitTls(const QString &adresse, const QString &zertifikat, const QString &schluessel, QString *grund) {
    const QString crt = m_ordner + "/server.crt", key = m_ordner + "/server.key";
    QFile::remove(crt);
    QFile::remove(key);
    if (!QFile::copy(zertifikat, crt) || !QFile::copy(schluessel, key) ||
        !QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        (!m_benutzer.isEmpty() && !(aendereBesitzer(crt, m_benutzer) && aendereBesitzer(key, m_benutzer)))) {
        *grund = QStringLiteral("Zertifikat und Schlüssel lassen sich nicht in den Cluster legen.");
        return false;
    }
    QFile hba(m_ordner + "/daten/pg_hba.conf");
    if (!hba.open(QIODevice::Append) || hba.write("hostssl all all 127.0.0.0/8 trust\n") < 0) {
        *grund = QStringLiteral("pg_hba.conf lässt sich nicht ergänzen.");
        return false;
    }
    hba.close();
    m_zusatz = QStringLiteral(" -c listen_addresses='%1' -c ssl=on -c ssl_cert_file='%2' -c ssl_key_file='%3'").arg(adresse, crt, key);
    stoppeSofort();
    return startenErneut(grund);
}

void PgCluster::stoppeSofort() {
    programm("pg_ctl", {"-D", m_ordner + "/daten", "-m", "immediate", "stop"}, nullptr);
}

PgCluster::~PgCluster() {
    if (m_ordner.isEmpty())
        return;
    if (QFileInfo::exists(m_ordner + "/daten/postmaster.pid"))
        stoppeSofort();
    QDir(m_ordner).removeRecursively();
}

QString PgCluster::verbindung(const QString &rolle, const QString &datenbank) const {
    return QStringLiteral("host=%1 user=%2 dbname=%3 connect_timeout=5").arg(m_ordner, rolle, datenbank);
}

QString PgCluster::neueDatenbank() {
    const QString name = QStringLiteral("kuravio_test_%1").arg(++m_naechsteDb);
    psql(verwalter(), QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(name));
    return name;
}

void PgCluster::leeren() {
    const QString dbs = psql(verwalter(), QStringLiteral("postgres"),
                             QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE 'kuravio\\_test\\_%'"));
    for (const QString &db : dbs.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        psql(verwalter(), QStringLiteral("postgres"), QStringLiteral("DROP DATABASE \"%1\" WITH (FORCE)").arg(db.trimmed()));
    psql(verwalter(), QStringLiteral("postgres"),
         QStringLiteral("DO $$ DECLARE r record; BEGIN FOR r IN SELECT rolname FROM pg_roles WHERE rolname !~ '^pg_' "
                        "AND rolname <> current_user LOOP EXECUTE format('DROP ROLE %I', r.rolname); END LOOP; END $$"));
}

QString PgCluster::psql(const QString &rolle, const QString &datenbank, const QString &befehl, bool *ok) const {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(m_bin + "/psql", {"-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1", "-h", m_ordner, "-U", rolle, "-d", datenbank, "-c", befehl});
    const bool fertig = p.waitForFinished(30000);
    if (ok)
        *ok = fertig && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromLocal8Bit(p.readAll()).trimmed();
}

} // namespace testsupport
