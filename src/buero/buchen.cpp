#include "buchen.h"

#include "verbindung.h"

#include <QDateTime>

namespace buero {

namespace {
// The digits at [von, von + n) as a number; -1 when they are not all digits.
int ziffern(QByteArrayView s, qsizetype von, qsizetype n) {
    if (von + n > s.size())
        return -1;
    int z = 0;
    for (qsizetype i = von; i < von + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        z = z * 10 + (s[i] - '0');
    }
    return z;
}

// "yyyy-MM-dd" as the server writes a date (ISO output style).
QDate datumAus(QByteArrayView s) { return QDate(ziffern(s, 0, 4), ziffern(s, 5, 2), ziffern(s, 8, 2)); }

// "HH:mm:ss[.ffffff]"; milliseconds are what the engine keeps.
QTime zeitAus(QByteArrayView s) {
    int ms = 0;
    if (s.size() > 9 && s[8] == '.')
        for (qsizetype i = 9, stelle = 100; i < s.size() && stelle > 0; ++i, stelle /= 10)
            ms += int(stelle) * (s[i] - '0');
    return QTime(ziffern(s, 0, 2), ziffern(s, 3, 2), ziffern(s, 6, 2), ms);
}
} // namespace

QVariant ausServerWert(const FieldDef &f, QByteArrayView roh, bool istNull) {
    if (istNull)
        return {};
    switch (f.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        return roh.toInt();
    case FieldType::LargeInt:
        return roh.toLongLong();
    case FieldType::Boolean:
        return roh == "t";
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return roh.toDouble();
    case FieldType::Date:
        return datumAus(roh);
    case FieldType::Time:
        return zeitAus(roh);
    case FieldType::DateTime:
        return naiveDateTime(datumAus(roh), roh.size() > 11 ? zeitAus(roh.sliced(11)) : QTime(0, 0));
    case FieldType::Blob:
        return QByteArray::fromHex(roh.sliced(std::min<qsizetype>(2, roh.size())).toByteArray());
    default:
        return QString::fromUtf8(roh);
    }
}

namespace {

// The columns of a record and the bookkeeping, with the name of the last writer.
QString auswahl(PgVerbindung &v, const Tabelle &t) {
    QStringList spalten;
    for (const FieldDef &f : t.felder)
        spalten << "t." + v.name(f.name);
    return QStringLiteral("SELECT %1, t.kv_version, coalesce(p.anzeigename, t.kv_geaendert_von::text) FROM %2 t "
                          "LEFT JOIN buero_personen p ON p.rolle = t.kv_geaendert_von")
        .arg(spalten.join(", "), v.name(t.sqlName()));
}

ServerSatz satzAus(const PgErgebnis &r, int zeile, const Tabelle &t) {
    ServerSatz s;
    const int n = int(t.felder.size());
    s.werte.reserve(n);
    for (int i = 0; i < n; ++i)
        s.werte.append(ausServerWert(t.felder[i], r.roh(zeile, i), r.istNull(zeile, i)));
    s.version = r.zahl(zeile, n);
    s.geaendertVon = r.text(zeile, n + 1);
    return s;
}

// The refusal of a posting whose record changed or vanished meanwhile.
Buchung abgelehnt(PgVerbindung &v, const Tabelle &t, qint64 schluessel) {
    Buchung b;
    b.schluessel = schluessel;
    b.aktuell = leseSatz(v, t, schluessel);
    if (b.aktuell) {
        b.art = Buchung::Art::Konflikt;
        b.version = b.aktuell->version;
        b.meldung = QStringLiteral("Dieser Eintrag wurde inzwischen von %1 geändert.").arg(b.aktuell->geaendertVon);
    } else {
        b.art = Buchung::Art::Geloescht;
        b.meldung = QStringLiteral("Dieser Eintrag wurde inzwischen gelöscht.");
    }
    return b;
}

} // namespace

std::optional<ServerSatz> leseSatz(PgVerbindung &v, const Tabelle &t, qint64 schluessel) {
    const PgErgebnis r = v.ausfuehren(auswahl(v, t) + QStringLiteral(" WHERE t.%1 = $1").arg(v.name(t.schluessel)), {schluessel});
    if (r.zeilen() == 0)
        return std::nullopt;
    return satzAus(r, 0, t);
}

QList<ServerSatz> leseTabelle(PgVerbindung &v, const Tabelle &t) {
    const PgErgebnis r = v.ausfuehren(auswahl(v, t) + QStringLiteral(" ORDER BY t.%1").arg(v.name(t.schluessel)));
    QList<ServerSatz> aus;
    aus.reserve(r.zeilen());
    for (int z = 0; z < r.zeilen(); ++z)
        aus.append(satzAus(r, z, t));
    return aus;
}

Buchung buche(PgVerbindung &v, const Tabelle &t, const QVector<QVariant> &werte, std::optional<qint64> version) {
    if (werte.size() != t.felder.size())
        throw AppError(QStringLiteral("%1: %2 Werte für %3 Felder.").arg(t.dataset).arg(werte.size()).arg(t.felder.size()));
    const int k = t.feldIndex(t.schluessel);
    const QString tabelle = v.name(t.sqlName());
    QStringList spalten, platz;
    QVariantList parameter;
    for (int i = 0; i < werte.size(); ++i) {
        if (i == k)
            continue; // the key is never changed; a new record without one gets the server's
        spalten << v.name(t.felder[i].name);
        parameter << werte[i];
        platz << QStringLiteral("$%1").arg(parameter.size());
    }
    Buchung b;
    if (!version) {
        if (!werte[k].isNull()) {
            spalten << v.name(t.schluessel);
            parameter << werte[k];
            platz << QStringLiteral("$%1").arg(parameter.size());
        }
        // A given key that is taken already is refused with the record there now (for a
        // key from naechsterSchluessel: the same posting, sent again after a lost answer).
        const PgErgebnis r = v.ausfuehren(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT DO NOTHING RETURNING %4, kv_version")
                                              .arg(tabelle, spalten.join(", "), platz.join(", "), v.name(t.schluessel)),
                                          parameter);
        if (r.zeilen() == 0)
            return abgelehnt(v, t, werte[k].toLongLong());
        b.schluessel = r.zahl(0, 0);
        b.version = r.zahl(0, 1);
        return b;
    }
    QStringList zuweisungen;
    for (int i = 0; i < spalten.size(); ++i)
        zuweisungen << spalten[i] + " = " + platz[i];
    parameter << werte[k] << *version;
    const PgErgebnis r = v.ausfuehren(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = $%4 AND kv_version = $%5 RETURNING kv_version")
                                          .arg(tabelle, zuweisungen.join(", "), v.name(t.schluessel))
                                          .arg(parameter.size() - 1)
                                          .arg(parameter.size()),
                                      parameter);
    if (r.zeilen() == 0)
        return abgelehnt(v, t, werte[k].toLongLong());
    b.schluessel = werte[k].toLongLong();
    b.version = r.zahl(0, 0);
    return b;
}

qint64 naechsterSchluessel(PgVerbindung &v, const Tabelle &t) {
    return v.ausfuehren(QStringLiteral("SELECT buero_neuer_schluessel($1, $2)"), {t.sqlName(), t.schluessel}).zahl(0, 0);
}

QString serverZeit(PgVerbindung &v) { return v.ausfuehren(QStringLiteral("SELECT clock_timestamp()::text")).text(0, 0); }

// A posting takes a moment between its change and its commit; rows changed that
// long before the last look are read again.
static const char *const SPIELRAUM = "interval '2 seconds'";

QList<ServerSatz> leseGeaenderte(PgVerbindung &v, const Tabelle &t, const QString &seit) {
    const PgErgebnis r = v.ausfuehren(auswahl(v, t) + QStringLiteral(" WHERE t.kv_geaendert_am > $1::timestamptz - %1 ORDER BY t.%2")
                                                          .arg(QLatin1String(SPIELRAUM), v.name(t.schluessel)),
                                      {seit});
    QList<ServerSatz> aus;
    for (int z = 0; z < r.zeilen(); ++z)
        aus.append(satzAus(r, z, t));
    return aus;
}

QList<qint64> leseGeloeschte(PgVerbindung &v, const Tabelle &t, const QString &seit) {
    // The audit trail shows each person the deletions of the rows it could see.
    const PgErgebnis r = v.ausfuehren(QStringLiteral("SELECT DISTINCT satz FROM buero_protokoll WHERE tabelle = $1 AND art = 'DELETE' "
                                                     "AND satz IS NOT NULL AND zeit > $2::timestamptz - %1")
                                          .arg(QLatin1String(SPIELRAUM)),
                                      {t.sqlName(), seit});
    QList<qint64> aus;
    for (int z = 0; z < r.zeilen(); ++z)
        aus.append(r.zahl(z, 0));
    return aus;
}

Buchung loesche(PgVerbindung &v, const Tabelle &t, qint64 schluessel, qint64 version) {
    const PgErgebnis r = v.ausfuehren(QStringLiteral("DELETE FROM %1 WHERE %2 = $1 AND kv_version = $2")
                                          .arg(v.name(t.sqlName()), v.name(t.schluessel)),
                                      {schluessel, version});
    if (r.betroffen() == 0)
        return abgelehnt(v, t, schluessel);
    Buchung b;
    b.schluessel = schluessel;
    return b;
}

} // namespace buero

namespace buero {

QList<ProtokollEintrag> leseProtokoll(PgVerbindung &v, qint64 betreuteId) {
    const PgErgebnis r = v.ausfuehren(
        QStringLiteral("SELECT p.tabelle, p.satz, coalesce(b.anzeigename, p.person::text), "
                       "to_char(p.zeit AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS'), p.art, p.alt::text, p.neu::text "
                       "FROM buero_protokoll p LEFT JOIN buero_personen b ON b.rolle = p.person "
                       "WHERE p.betreute_id = $1 ORDER BY p.zeit, p.satz"),
        {betreuteId});
    QList<ProtokollEintrag> aus;
    for (int z = 0; z < r.zeilen(); ++z) {
        const QDateTime zeit = QDateTime::fromString(r.text(z, 3) + QLatin1Char('Z'), Qt::ISODateWithMs); // in UTC
        aus.append({r.text(z, 0), r.zahl(z, 1), r.text(z, 2), zeit.toLocalTime(), r.text(z, 4), r.text(z, 5), r.text(z, 6)});
    }
    return aus;
}

} // namespace buero
