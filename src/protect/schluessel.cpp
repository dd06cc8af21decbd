// The key backup as files, and the explanation when protected values cannot be opened.
#include "protect.h"

#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "basis/apperror.h"
#include "basis/dateilesen.h"
#include "basis/dateischreiben.h"
#include "platform/protection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void setzeFehler(QString *fehler, const QString &text) {
    if (fehler)
        *fehler = text;
}

} // namespace

QString DatasetAnzeigeName(const QString &datasetName) {
    const QString n = datasetName.trimmed().toUpper();
    if (n == QLatin1String("CDSFINANZEN"))
        return QStringLiteral("Finanzen (Bankzugang)");
    if (n == QLatin1String("CDSKONTEN"))
        return QStringLiteral("Konten");
    if (n == QLatin1String("CDSLOGIN"))
        return QStringLiteral("Login");
    if (n == QLatin1String("CDSEINRICHTUNG"))
        return QStringLiteral("Einrichtung");
    return datasetName;
}

bool SchluesselExportieren(const QString &path, const QString &passphrase, QString *fehler) {
    QString text;
    const std::optional<QByteArray> inhalt = protection::exportKeys(passphrase, &text);
    if (!inhalt) {
        setzeFehler(fehler, text);
        return false;
    }
    const QString ziel = path.trimmed();
    // Written whole or not at all, and readable for the owner only.
    try {
        if (ziel.isEmpty())
            throw AppError(QStringLiteral("Es wurde kein Dateiname angegeben."));
        SchreibeDateiGanz(ziel, *inhalt);
    } catch (const AppError &e) {
        setzeFehler(fehler, QStringLiteral("Die Schlüsselsicherung konnte nicht geschrieben werden:\n") + e.text());
        return false;
    }
    return true;
}

bool SchluesselImportieren(const QString &path, const QString &passphrase, QString *fehler) {
    // A key backup is small; anything large, a FIFO or a device is not one.
    QByteArray inhalt;
    try {
        inhalt = LeseGewoehnlicheDatei(path.trimmed(), 64 * 1024);
    } catch (const AppError &e) {
        setzeFehler(fehler, QStringLiteral("Die Schlüsselsicherung konnte nicht gelesen werden:\n") + e.text());
        return false;
    }
    QString text;
    if (!protection::importKeys(inhalt, passphrase, &text)) {
        setzeFehler(fehler, text);
        return false;
    }
    return true;
}

namespace {

// The sensitive values of the dataset (all records) that pass `zaehlen`.
template <class Bedingung>
int ZaehleSensibleWerte(const Dataset *dataset, Bedingung zaehlen) {
    if (!dataset || !dataset->isActive() || !CdsHatSensibleFelder(dataset))
        return 0;
    // Every record counts, whatever filter or ward link is in force.
    const DataPacket paket = dataset->toPacket();
    int anzahl = 0;
    for (int c = 0; c < paket.fields.size(); ++c) {
        if (!IstSensiblesFeldName(dataset->name(), paket.fields.at(c).name))
            continue;
        for (const auto &zeile : paket.rows)
            if (c < zeile.size() && zaehlen(zeile.at(c).toString()))
                ++anzahl;
    }
    return anzahl;
}

} // namespace

int ZaehleUngeoeffneteWerte(const Dataset *dataset) {
    return ZaehleSensibleWerte(dataset, [](const QString &wert) { return IstVerschluesseltText(wert); });
}

int ZaehleWindowsWerte(const Dataset *dataset) {
    return ZaehleSensibleWerte(dataset, [](const QString &wert) { return IstWindowsWert(wert); });
}

QString MeldungUngeoeffneteWerte(const QList<const Dataset *> &datasets) {
    QString liste;
    int windows = 0, andere = 0;
    for (const Dataset *ds : datasets) {
        const int n = ZaehleUngeoeffneteWerte(ds);
        if (n == 0)
            continue;
        const int w = ZaehleWindowsWerte(ds);
        windows += w;
        andere += n - w;
        QString zusatz;
        if (w == n)
            zusatz = QStringLiteral(" (unter Windows geschützt)");
        else if (w > 0)
            zusatz = QStringLiteral(" (davon %1 unter Windows geschützt)").arg(w);
        liste += QStringLiteral("- ") + DatasetAnzeigeName(ds->name()) + QStringLiteral(": ") + QString::number(n) +
                 (n == 1 ? QStringLiteral(" Feld") : QStringLiteral(" Felder")) + zusatz + QLatin1Char('\n');
    }
    if (liste.isEmpty())
        return {};
    QString text = QStringLiteral("Einige geschützte Bankdaten und Zugangsdaten konnten nicht geöffnet werden:\n\n") + liste;
    if (andere > 0)
        text += QStringLiteral("\nSie wurden auf einem anderen Computer oder unter einem anderen Benutzerkonto geschützt, "
                               "zum Beispiel bevor der Datenordner hierher kopiert oder eine Datensicherung "
                               "wiederhergestellt wurde. Der Schlüssel dazu fehlt auf diesem Computer.\n\n"
                               "Bitte im Menü \"Backup\" mit \"Schlüssel wiederherstellen...\" die Schlüsselsicherung "
                               "des bisherigen Computers einlesen.");
    if (windows > 0)
        text += (andere > 0 ? QStringLiteral("\n\n") : QStringLiteral("\n")) + (windows == 1 ? QStringLiteral("Ein Feld wurde") : QStringLiteral("%1 Felder wurden").arg(windows)) +
                QStringLiteral(" von der Windows-Version des Programms mit dem Datenschutz des Windows-Benutzerkontos "
                               "geschützt. Bitte im Menü \"Backup\" mit \"Von Windows übernehmen...\" öffnen: dazu "
                               "werden der Ordner mit den Windows-Schutzschlüsseln des bisherigen Kontos und dessen "
                               "Windows-Passwort gebraucht.");
    return text + QStringLiteral(" Bis dahin bleiben diese Felder unverändert geschützt gespeichert; es geht nichts "
                                 "verloren.");
}
