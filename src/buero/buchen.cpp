#include "buchen.h"

#include "verbindung.h"

#include <QDateTime>

namespace buero {

QVariant ausText(const FieldDef &f, const QString &text) {
    if (text.isNull())
        return {};
    switch (f.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        return text.toInt();
    case FieldType::LargeInt:
        return text.toLongLong();
    case FieldType::Boolean:
        return text == QLatin1String("t");
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return text.toDouble();
    case FieldType::Date:
        return QDate::fromString(text, Qt::ISODate);
    case FieldType::Time:
        return QTime::fromString(text, Qt::ISODateWithMs);
    case FieldType::DateTime: {
        QDateTime d = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!d.isValid())
            d = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return naiveDateTime(d.date(), d.time());
    }
    case FieldType::Blob:
        return QByteArray::fromHex(text.mid(2).toLatin1());
    default:
        return text;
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
        s.werte.append(ausText(t.felder[i], r.text(zeile, i)));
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
        const PgErgebnis r = v.ausfuehren(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4, kv_version")
                                              .arg(tabelle, spalten.join(", "), platz.join(", "), v.name(t.schluessel)),
                                          parameter);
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
