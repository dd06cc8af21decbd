#include "verbindung.h"

#include <QDateTime>

#include <libpq-fe.h>
#include <poll.h>

namespace buero {

PgErgebnis::PgErgebnis(pg_result *r) : m_r(r) {}
PgErgebnis::~PgErgebnis() { PQclear(m_r); }
PgErgebnis::PgErgebnis(PgErgebnis &&o) noexcept : m_r(o.m_r) { o.m_r = nullptr; }
int PgErgebnis::zeilen() const { return PQntuples(m_r); }
int PgErgebnis::spalten() const { return PQnfields(m_r); }
QString PgErgebnis::spaltenName(int spalte) const { return QString::fromUtf8(PQfname(m_r, spalte)); }
int PgErgebnis::spalteVon(const QString &name) const {
    for (int i = 0; i < spalten(); ++i)
        if (spaltenName(i) == name)
            return i;
    return -1;
}
bool PgErgebnis::istNull(int zeile, int spalte) const { return PQgetisnull(m_r, zeile, spalte); }
QString PgErgebnis::text(int zeile, int spalte) const {
    if (istNull(zeile, spalte))
        return {};
    return QString::fromUtf8(PQgetvalue(m_r, zeile, spalte), PQgetlength(m_r, zeile, spalte));
}
QByteArrayView PgErgebnis::roh(int zeile, int spalte) const {
    return QByteArrayView(PQgetvalue(m_r, zeile, spalte), PQgetlength(m_r, zeile, spalte));
}
qint64 PgErgebnis::zahl(int zeile, int spalte) const { return QByteArray(PQgetvalue(m_r, zeile, spalte)).toLongLong(); }
int PgErgebnis::betroffen() const { return QByteArray(PQcmdTuples(m_r)).toInt(); }

namespace {
QString serverText(const char *s) { return QString::fromUtf8(s).trimmed(); }

// The text form PostgreSQL reads for each kind of value.
QByteArray alsText(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? "t" : "f";
    case QMetaType::Double:
        return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QTime:
        return v.toTime().toString(Qt::ISODateWithMs).toUtf8();
    case QMetaType::QDateTime: // naive wall-clock time: no zone is written
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toUtf8();
    case QMetaType::QByteArray:
        return "\\x" + v.toByteArray().toHex();
    default:
        return v.toString().toUtf8();
    }
}
} // namespace

PgVerbindung::PgVerbindung(const QString &verbindung) {
    m_c = PQconnectdb(verbindung.toUtf8().constData());
    if (PQstatus(m_c) != CONNECTION_OK) {
        const QString grund = serverText(PQerrorMessage(m_c));
        PQfinish(m_c);
        m_c = nullptr;
        throw AppError(QStringLiteral("Die Bürodatenbank ist nicht erreichbar: %1").arg(grund));
    }
    PQsetClientEncoding(m_c, "UTF8");
    // The server's notices (e.g. a grant that was already there) are not for the user
    // and must not reach the terminal.
    PQsetNoticeProcessor(m_c, [](void *, const char *) {}, nullptr);
    // Dates are read in ISO form whatever the server's own setting is.
    try {
        skript(QStringLiteral("SET datestyle TO 'ISO, YMD'"));
    } catch (...) {
        PQfinish(m_c);
        m_c = nullptr;
        throw;
    }
}

PgVerbindung::~PgVerbindung() { PQfinish(m_c); }

PgErgebnis PgVerbindung::ausfuehren(const QString &sql, const QVariantList &parameter) {
    QList<QByteArray> texte;
    texte.reserve(parameter.size());
    std::vector<const char *> werte;
    for (const QVariant &p : parameter) {
        texte.append(p.isNull() ? QByteArray() : alsText(p));
        werte.push_back(p.isNull() ? nullptr : texte.last().constData());
    }
    PgErgebnis r(PQexecParams(m_c, sql.toUtf8().constData(), int(werte.size()), nullptr, werte.data(), nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(r.m_r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const char *meldung = r.m_r ? PQresultErrorField(r.m_r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        throw AppError(QStringLiteral("Die Bürodatenbank hat abgelehnt: %1")
                           .arg(meldung ? serverText(meldung) : serverText(PQerrorMessage(m_c))));
    }
    return r;
}

void PgVerbindung::skript(const QString &sql) {
    PgErgebnis r(PQexec(m_c, sql.toUtf8().constData()));
    if (PQresultStatus(r.m_r) != PGRES_COMMAND_OK && PQresultStatus(r.m_r) != PGRES_TUPLES_OK)
        throw AppError(QStringLiteral("Die Bürodatenbank hat abgelehnt: %1").arg(serverText(PQerrorMessage(m_c))));
}

bool PgVerbindung::verbunden() const { return m_c && PQstatus(m_c) == CONNECTION_OK; }

bool PgVerbindung::wiederverbinden() {
    PQreset(m_c);
    return verbunden();
}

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
    char *v = PQencryptPasswordConn(m_c, passwort.toUtf8().constData(), rolle.toUtf8().constData(), "scram-sha-256");
    if (!v)
        throw AppError(QStringLiteral("Das Passwort konnte nicht verschlüsselt werden: %1").arg(serverText(PQerrorMessage(m_c))));
    const QString aus = QString::fromLatin1(v);
    PQfreemem(v);
    return aus;
}

QString PgVerbindung::name(const QString &bezeichner) const {
    const QByteArray roh = bezeichner.toUtf8();
    char *q = PQescapeIdentifier(m_c, roh.constData(), size_t(roh.size()));
    if (!q)
        throw AppError(QStringLiteral("Ungültiger Name: %1").arg(bezeichner));
    const QString s = QString::fromUtf8(q);
    PQfreemem(q);
    return s;
}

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
        if (poll(&pf, 1, ms) > 0)
            abholen();
    }
    return aus;
}

PgTransaktion::PgTransaktion(PgVerbindung &v) : m_v(v) { m_v.ausfuehren(QStringLiteral("BEGIN")); }
PgTransaktion::~PgTransaktion() {
    if (m_offen && m_v.verbunden()) {
        try {
            m_v.ausfuehren(QStringLiteral("ROLLBACK"));
        } catch (const AppError &) {
            // The connection is lost: the server rolls back by itself.
        }
    }
}
void PgTransaktion::commit() {
    m_v.ausfuehren(QStringLiteral("COMMIT"));
    m_offen = false;
}

} // namespace buero
