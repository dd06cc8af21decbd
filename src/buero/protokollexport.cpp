#include "protokollexport.h"

#include "basis/dateischreiben.h"
#include "verbindung.h"

#include <QDateTime>
#include <QStringList>

namespace buero {

namespace {

// A field quoted when it holds the separator, a quote or a line break. A field that a
// spreadsheet would take for a formula (a person's shown name "=HYPERLINK(...)") gets an
// apostrophe in front, so that opening the export runs nothing.
QString csvFeld(QString wert) {
    static const QString formelAnfang = QStringLiteral("=+-@\t\r");
    if (!wert.isEmpty() && formelAnfang.contains(wert.front()))
        wert.prepend(QLatin1Char('\''));
    if (!wert.contains(QLatin1Char(';')) && !wert.contains(QLatin1Char('"')) && !wert.contains(QLatin1Char('\n'))
        && !wert.contains(QLatin1Char('\r')))
        return wert;
    return QLatin1Char('"') + wert.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

QString protokollArtText(const QString &art) {
    if (art == QLatin1String("INSERT"))
        return QStringLiteral("angelegt");
    if (art == QLatin1String("UPDATE"))
        return QStringLiteral("geändert");
    if (art == QLatin1String("DELETE"))
        return QStringLiteral("gelöscht");
    return art;
}

int schreibeProtokollExport(PgVerbindung &v, std::optional<qint64> betreuteId, const QString &datei) {
    // The server's own rules decide which rows this person gets; the ward only narrows them.
    QString sql = QStringLiteral(
        "SELECT to_char(p.zeit AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS'), p.betreute_id, p.tabelle, p.satz, "
        "p.art, coalesce(b.anzeigename, p.person::text), p.person, coalesce(p.alt::text, ''), coalesce(p.neu::text, '') "
        "FROM buero_protokoll p LEFT JOIN buero_personen b ON b.rolle = p.person");
    QVariantList parameter;
    if (betreuteId) {
        sql += QStringLiteral(" WHERE p.betreute_id = $1");
        parameter << *betreuteId;
    }
    sql += QStringLiteral(" ORDER BY p.zeit, p.satz");
    const PgErgebnis r = [&] {
        try {
            return v.ausfuehren(sql, parameter);
        } catch (const AppError &e) {
            throw AppError(QStringLiteral("Das Änderungsprotokoll konnte nicht gelesen werden:\n") + e.text());
        }
    }();

    QStringList zeilen{QStringLiteral("Zeitpunkt;Betreute-Nr.;Tabelle;Datensatz;Vorgang;Person;Benutzerrolle;Vorher;Nachher")};
    for (int z = 0; z < r.zeilen(); ++z) {
        const QDateTime zeit = QDateTime::fromString(r.text(z, 0) + QLatin1Char('Z'), Qt::ISODateWithMs).toLocalTime();
        QStringList felder{zeit.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))};
        for (int s = 1; s < r.spalten(); ++s)
            felder << (s == 4 ? protokollArtText(r.text(z, s)) : r.text(z, s));
        for (QString &f : felder)
            f = csvFeld(f);
        zeilen << felder.join(QLatin1Char(';'));
    }
    // With a byte order mark, so that spreadsheet programs take the text as UTF-8.
    const QByteArray inhalt = "\xEF\xBB\xBF" + zeilen.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    try {
        SchreibeDateiGanz(datei, inhalt);
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("Das Änderungsprotokoll konnte nicht exportiert werden:\n") + e.text());
    }
    return r.zeilen();
}

} // namespace buero
