#pragma once
// A private PostgreSQL cluster for the office tests: created in a temporary folder,
// reachable only through a Unix socket there, run as an unprivileged user when the
// tests run as root, stopped and removed at the end. A watchdog removes it as well
// when the test process dies without its destructors.
#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

// The folder of the PostgreSQL server programs (initdb, pg_ctl, psql), or empty
// when the server is not installed.
QString pgProgrammOrdner();

class PgCluster {
public:
    // Creates and starts a cluster. Null, with the reason in `grund`, when it cannot.
    static std::unique_ptr<PgCluster> starten(QString *grund);
    ~PgCluster();
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;

    // The superuser the cluster was made with.
    static QString verwalter() { return QStringLiteral("kuravio_verwalter"); }
    QString ordner() const { return m_ordner; }
    // A libpq connection string for `rolle` on `datenbank` through the socket.
    QString verbindung(const QString &rolle, const QString &datenbank) const;
    // Creates an empty database and returns its name.
    QString neueDatenbank();
    // Removes every test database and every role but the superuser: a login role
    // belongs to one office of a server, so each test starts with none.
    void leeren();
    // Runs psql as `rolle` with one command (-c), tuples only, unaligned; the output,
    // and in `ok` whether psql succeeded (errors are in the output).
    QString psql(const QString &rolle, const QString &datenbank, const QString &befehl, bool *ok = nullptr) const;
    // Stops the server at once (as a crash would); the folder stays until the end.
    void stoppeSofort();
    // Starts the stopped server again.
    bool startenErneut(QString *grund = nullptr);
    // Restarts the server listening on TCP at `adresse` (port 5432; the socket stays)
    // with TLS by the certificate and key files given, and lets anyone on a loopback
    // address in over TLS only.
    bool mitTls(const QString &adresse, const QString &zertifikat, const QString &schluessel, QString *grund);

private:
    PgCluster() = default;
    bool programm(const QString &name, const QStringList &args, QString *ausgabe, int msTimeout = 60000) const;
    QString m_bin;
    QString m_ordner;
    QString m_benutzer; // the system user the server runs as; empty: this process's
    QString m_zusatz;   // further server options (TCP with TLS)
    int m_naechsteDb = 0;
};

} // namespace testsupport
