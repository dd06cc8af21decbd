/*
 * Wraps libpq for the office database. A connection string is checked first: a local connection is
 * used as given, while a connection over the network must name a CA certificate and is rebuilt to
 * demand a fully verified certificate. PgVerbindung then connects, fixes the session's date style
 * and time limits, runs parameterized statements or plain scripts, and turns each server error
 * into an AppError. It also delivers change notifications and rebuilds a lost session. PgErgebnis
 * owns one result, and PgTransaktion sends BEGIN and, unless commit() succeeded, ROLLBACK.
 */
#include "verbindung.h"

#include <QDateTime>
#include <QMap>

#include <libpq-fe.h>
#include <poll.h>

namespace buero {

PgErgebnis::PgErgebnis(pg_result *r) : m_r(r) {}
PgErgebnis::~PgErgebnis() { PQclear(m_r); }
// The moved-from object keeps a null result, and PQclear on null does nothing, so the result is
// freed only once.
PgErgebnis::PgErgebnis(PgErgebnis &&o) noexcept : m_r(o.m_r) { o.m_r = nullptr; }
int PgErgebnis::zeilen() const { return PQntuples(m_r); }
int PgErgebnis::spalten() const { return PQnfields(m_r); }
QString PgErgebnis::spaltenName(int spalte) const { return QString::fromUtf8(PQfname(m_r, spalte)); }
bool PgErgebnis::istNull(int zeile, int spalte) const { return PQgetisnull(m_r, zeile, spalte); }
// SQL NULL gives a null QString, so a caller can tell it apart from a stored empty text.
QString PgErgebnis::text(int zeile, int spalte) const {
    if (istNull(zeile, spalte))
        return {};
    return QString::fromUtf8(PQgetvalue(m_r, zeile, spalte), PQgetlength(m_r, zeile, spalte));
}
// The view points into the result's own memory and is valid only as long as this PgErgebnis lives.
QByteArrayView PgErgebnis::roh(int zeile, int spalte) const {
    return QByteArrayView(PQgetvalue(m_r, zeile, spalte), PQgetlength(m_r, zeile, spalte));
}
// QByteArray::toLongLong yields 0 for NULL or non-numeric text, so such a value cannot be told
// apart from a stored 0.
qint64 PgErgebnis::zahl(int zeile, int spalte) const { return QByteArray(PQgetvalue(m_r, zeile, spalte)).toLongLong(); }
// Parses the row count from the command tag; a command without one gives an empty tag and so 0.
int PgErgebnis::betroffen() const { return QByteArray(PQcmdTuples(m_r)).toInt(); }

namespace {
QString serverText(const char *s) { return QString::fromUtf8(s).trimmed(); }

// The text form PostgreSQL reads for each kind of value.
QByteArray alsText(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? "t" : "f";
    case QMetaType::Double:
        // 17 significant digits let a double read back to the same value, e.g. 0.1 is written as
        // 0.10000000000000001.
        return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QTime:
        return v.toTime().toString(Qt::ISODateWithMs).toUtf8();
    case QMetaType::QDateTime: // naive wall-clock time: no zone is written
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toUtf8();
    case QMetaType::QByteArray:
        // PostgreSQL's hex form for bytea, e.g. the bytes 01 FF become \x01ff.
        return "\\x" + v.toByteArray().toHex();
    default:
        return v.toString().toUtf8();
    }
}
} // namespace

bool istLokal(const QString &host) {
    for (const QString &eintrag : host.split(QLatin1Char(','))) {
        const QString h = eintrag.trimmed();
        const bool lokal = h.isEmpty() || h.startsWith(QLatin1Char('/')) || h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                           h == QLatin1String("127.0.0.1") || h == QLatin1String("::1");
        if (!lokal)
            return false;
    }
    return true;
}

// Quotes a value for a libpq connection string by escaping backslashes and single quotes, e.g. a'b
// becomes 'a\'b'.
QString libpqWert(const QString &wert) {
    QString q = wert;
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString gesicherteVerbindungsangabe(const QString &verbindung) {
    char *fehler = nullptr;
    PQconninfoOption *optionen = PQconninfoParse(verbindung.toUtf8().constData(), &fehler);
    if (!optionen) {
        const QString grund = fehler ? serverText(fehler) : QString();
        PQfreemem(fehler);
        throw AppError(QStringLiteral("Die Verbindungsangabe ist ungültig: %1").arg(grund));
    }
    QMap<QString, QString> werte;
    QStringList reihenfolge;
    // Only options written in the text carry a value. Their order is kept so that the rebuilt text
    // lists them as given.
    for (PQconninfoOption *o = optionen; o->keyword; ++o)
        if (o->val) {
            werte.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
            reihenfolge << QString::fromUtf8(o->keyword);
        }
    PQconninfoFree(optionen);
    // Where the text names no server, libpq takes it from the environment.
    QString host = werte.value(QStringLiteral("host"));
    if (!werte.contains(QStringLiteral("host")) && !werte.contains(QStringLiteral("hostaddr")))
        host = qEnvironmentVariable("PGHOST");
    // A missing hostaddr reads as empty and so counts as local; both host and hostaddr must be
    // local to skip the TLS requirement.
    if (istLokal(host) && istLokal(werte.value(QStringLiteral("hostaddr"))))
        return verbindung;
    const QString ca = werte.contains(QStringLiteral("sslrootcert")) ? werte.value(QStringLiteral("sslrootcert"))
                                                                      : qEnvironmentVariable("PGSSLROOTCERT");
    if (ca.trimmed().isEmpty())
        throw AppError(QStringLiteral("Die Verbindung zu \"%1\" geht über das Netz und wird nur verschlüsselt und mit "
                                      "geprüftem Zertifikat aufgebaut. Bitte die Verwaltung des Servers um das CA-Zertifikat "
                                      "bitten, mit dem das Zertifikat des Servers ausgestellt ist, und es in der "
                                      "Verbindungsangabe nennen: sslrootcert=DATEI.")
                           .arg(host.isEmpty() ? werte.value(QStringLiteral("hostaddr")) : host));
    QStringList teile;
    for (const QString &schluessel : reihenfolge)
        if (schluessel != QLatin1String("sslmode"))
            teile << schluessel + QLatin1Char('=') + libpqWert(werte.value(schluessel));
    // Any sslmode the caller gave was dropped above, so even a text asking for sslmode=disable
    // connects encrypted with a checked certificate.
    teile << QStringLiteral("sslmode=verify-full");
    return teile.join(QLatin1Char(' '));
}

// The checked text is kept so that sperrendeRollen can open a second session with the same
// settings.
PgVerbindung::PgVerbindung(const QString &verbindung) : m_text(gesicherteVerbindungsangabe(verbindung)) {
    m_c = PQconnectdb(m_text.toUtf8().constData());
    if (PQstatus(m_c) != CONNECTION_OK) {
        const QString grund = serverText(PQerrorMessage(m_c));
        PQfinish(m_c);
        m_c = nullptr;
        throw AppError(QStringLiteral("Die Bürodatenbank ist nicht erreichbar: %1").arg(grund));
    }
    // A constructor that throws runs no destructor, so the handle is finished here before
    // rethrowing.
    try {
        einstellen();
    } catch (...) {
        PQfinish(m_c);
        m_c = nullptr;
        throw;
    }
}

void PgVerbindung::einstellen() {
    PQsetClientEncoding(m_c, "UTF8");
    // The server's notices (e.g. a grant that was already there) are not for the user
    // and must not reach the terminal.
    PQsetNoticeProcessor(m_c, [](void *, const char *) {}, nullptr);
    // Dates are read in ISO form whatever the server's own setting is.
    skript(QStringLiteral("SET datestyle TO 'ISO, YMD'; SET lock_timeout = %1; SET statement_timeout = %2")
               .arg(kSperreMs)
               .arg(kAnweisungMs));
}

// Uses a separate short-lived session because the own one has just had a statement fail. Any
// failure there yields an empty list rather than an error, and its 2-second limit keeps the error
// report from hanging.
QString PgVerbindung::sperrendeRollen() const {
    pg_conn *c = PQconnectdb(m_text.toUtf8().constData());
    QStringList rollen;
    if (PQstatus(c) == CONNECTION_OK) {
        // Locks that keep others from reading or writing a table, held by another session.
        PGresult *r = PQexec(c, "SET statement_timeout = 2000; "
                                "SELECT DISTINCT a.usename FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                                "WHERE l.granted AND l.locktype = 'relation' AND a.usename IS NOT NULL "
                                "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                                "AND l.mode IN ('ShareLock', 'ShareRowExclusiveLock', 'ExclusiveLock', 'AccessExclusiveLock') "
                                "ORDER BY 1");
        if (PQresultStatus(r) == PGRES_TUPLES_OK)
            for (int i = 0; i < PQntuples(r); ++i)
                rollen << QString::fromUtf8(PQgetvalue(r, i, 0));
        PQclear(r);
    }
    PQfinish(c);
    return rollen.join(QStringLiteral(", "));
}

void PgVerbindung::abgelehnt(pg_result *r) {
    // A null result, for example when the connection broke, leaves no SQLSTATE, and the message is
    // then taken from the connection.
    const char *zustand = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const QByteArray code = zustand ? QByteArray(zustand) : QByteArray();
    if (code == "55P03") { // lock_not_available: the lock timeout ran out
        const QString wer = sperrendeRollen();
        throw AppError(QStringLiteral("Die Bürodatenbank ist gerade gesperrt%1. Der Vorgang wurde nach %2 Sekunden Warten "
                                      "abgebrochen; bitte gleich noch einmal versuchen.")
                           .arg(wer.isEmpty() ? QString() : QStringLiteral(" (von %1)").arg(wer))
                           .arg(kSperreMs / 1000));
    }
    if (code == "57014") // query_canceled: the statement's time limit ran out
        throw AppError(QStringLiteral("Die Bürodatenbank hat nicht innerhalb von %1 Sekunden geantwortet; der Vorgang "
                                      "wurde abgebrochen.")
                           .arg(kAnweisungMs / 1000));
    const char *meldung = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    throw AppError(QStringLiteral("Die Bürodatenbank hat abgelehnt: %1").arg(meldung ? serverText(meldung) : serverText(PQerrorMessage(m_c))));
}

PgVerbindung::~PgVerbindung() { PQfinish(m_c); }

// texte owns the text that each pointer in werte refers to until the call returns. A null QVariant
// becomes a null pointer, which libpq sends as SQL NULL.
PgErgebnis PgVerbindung::ausfuehren(const QString &sql, const QVariantList &parameter) {
    QList<QByteArray> texte;
    texte.reserve(parameter.size());
    std::vector<const char *> werte;
    for (const QVariant &p : parameter) {
        texte.append(p.isNull() ? QByteArray() : alsText(p));
        werte.push_back(p.isNull() ? nullptr : texte.last().constData());
    }
    // No parameter types are given, so the server infers each from its context. Values go as text,
    // and the result is asked for in text form (the final 0).
    PgErgebnis r(PQexecParams(m_c, sql.toUtf8().constData(), int(werte.size()), nullptr, werte.data(), nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(r.m_r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        abgelehnt(r.m_r);
    return r;
}

// PQexec accepts several statements separated by semicolons but no parameters. Only the status of
// the last statement's result is checked.
void PgVerbindung::skript(const QString &sql) {
    PgErgebnis r(PQexec(m_c, sql.toUtf8().constData()));
    if (PQresultStatus(r.m_r) != PGRES_COMMAND_OK && PQresultStatus(r.m_r) != PGRES_TUPLES_OK)
        abgelehnt(r.m_r);
}

bool PgVerbindung::verbunden() const { return m_c && PQstatus(m_c) == CONNECTION_OK; }

// PQreset reconnects with the same parameters but starts a fresh session, so the settings from
// einstellen must be applied again. A failure is reported as false, not thrown.
bool PgVerbindung::wiederverbinden() {
    PQreset(m_c);
    if (!verbunden())
        return false;
    try {
        einstellen();
    } catch (const AppError &) {
        return false;
    }
    return true;
}

// A SELECT 1 round trip finds a broken connection that PQstatus alone may still report as OK.
bool PgVerbindung::pruefen() {
    if (verbunden()) {
        PgErgebnis r(PQexec(m_c, "SELECT 1"));
        if (PQresultStatus(r.m_r) == PGRES_TUPLES_OK)
            return true;
    }
    return wiederverbinden();
}

QString PgVerbindung::rolle() const { return QString::fromUtf8(PQuser(m_c)); }

int PgVerbindung::socket() const { return PQsocket(m_c); }

QString PgVerbindung::passwortVerifier(const QString &rolle, const QString &passwort) const {
    // The SCRAM verifier is computed by libpq on this side from the password and the role name.
    char *v = PQencryptPasswordConn(m_c, passwort.toUtf8().constData(), rolle.toUtf8().constData(), "scram-sha-256");
    if (!v)
        throw AppError(QStringLiteral("Das Passwort konnte nicht verschlüsselt werden: %1").arg(serverText(PQerrorMessage(m_c))));
    const QString aus = QString::fromLatin1(v);
    PQfreemem(v);
    return aus;
}

// Double-quotes the name and keeps its case, e.g. cdsKonten becomes "cdsKonten"; embedded double
// quotes are doubled.
QString PgVerbindung::name(const QString &bezeichner) const {
    const QByteArray roh = bezeichner.toUtf8();
    char *q = PQescapeIdentifier(m_c, roh.constData(), size_t(roh.size()));
    if (!q)
        throw AppError(QStringLiteral("Ungültiger Name: %1").arg(bezeichner));
    const QString s = QString::fromUtf8(q);
    PQfreemem(q);
    return s;
}

// Already queued notifications are returned without waiting. Otherwise the call waits at most ms
// once and returns whatever then arrived, possibly nothing; ms <= 0 never waits.
QList<PgNachricht> PgVerbindung::nachrichten(int ms) {
    QList<PgNachricht> aus;
    auto abholen = [&] {
        if (!PQconsumeInput(m_c))
            return; // the connection is lost: verbunden() says so now
        while (PGnotify *n = PQnotifies(m_c)) {
            aus.append({QString::fromUtf8(n->relname), QString::fromUtf8(n->extra)});
            PQfreemem(n);
        }
    };
    abholen();
    if (aus.isEmpty() && ms > 0) {
        pollfd pf{PQsocket(m_c), POLLIN, 0};
        // A timeout or a failed poll leaves the list empty.
        if (poll(&pf, 1, ms) > 0)
            abholen();
    }
    return aus;
}

// The constructor opens the transaction at once; if BEGIN fails, the exception leaves no object,
// so no ROLLBACK follows.
PgTransaktion::PgTransaktion(PgVerbindung &v) : m_v(v) { m_v.ausfuehren(QStringLiteral("BEGIN")); }
PgTransaktion::~PgTransaktion() {
    // On a lost connection ROLLBACK is not attempted.
    if (m_offen && m_v.verbunden()) {
        try {
            m_v.ausfuehren(QStringLiteral("ROLLBACK"));
        } catch (const AppError &) {
            // The connection is lost: the server rolls back by itself.
        }
    }
}
// If COMMIT throws, m_offen stays true and the destructor still sends ROLLBACK.
void PgTransaktion::commit() {
    m_v.ausfuehren(QStringLiteral("COMMIT"));
    m_offen = false;
}

} // namespace buero
