// The key backup as files, and the explanation when protected values cannot be opened.
#include "protect.h"

#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "dataset/apperror.h"
#include "platform/dateischreiben.h"
#include "platform/protection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void setzeFehler(QString *fehler, const QString &text) {
    if (fehler)
        *fehler = text;
}

// How the datasets are named for the user.
QString AnzeigeName(const QString &datasetName) {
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

} // namespace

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
    QFile datei(path.trimmed());
    // A key backup is small; anything large is not one.
    if (!datei.open(QIODevice::ReadOnly) || datei.size() > 64 * 1024) {
        setzeFehler(fehler, QStringLiteral("Die Schlüsselsicherung konnte nicht gelesen werden:\n") +
                                QDir::toNativeSeparators(path.trimmed()));
        return false;
    }
    const QByteArray inhalt = datei.readAll();
    QString text;
    if (!protection::importKeys(inhalt, passphrase, &text)) {
        setzeFehler(fehler, text);
        return false;
    }
    return true;
}

int ZaehleUngeoeffneteWerte(const Dataset *dataset) {
    if (!dataset || !dataset->isActive() || !CdsHatSensibleFelder(dataset))
        return 0;
    // Every record counts, whatever filter or ward link is in force.
    const DataPacket paket = dataset->toPacket();
    int anzahl = 0;
    for (int c = 0; c < paket.fields.size(); ++c) {
        if (!IstSensiblesFeldName(dataset->name(), paket.fields.at(c).name))
            continue;
        for (const auto &zeile : paket.rows)
            if (c < zeile.size() && IstVerschluesseltText(zeile.at(c).toString()))
                ++anzahl;
    }
    return anzahl;
}

QString MeldungUngeoeffneteWerte(const QList<const Dataset *> &datasets) {
    QString liste;
    for (const Dataset *ds : datasets) {
        const int n = ZaehleUngeoeffneteWerte(ds);
        if (n > 0)
            liste += QStringLiteral("- ") + AnzeigeName(ds->name()) + QStringLiteral(": ") + QString::number(n) +
                     (n == 1 ? QStringLiteral(" Feld\n") : QStringLiteral(" Felder\n"));
    }
    if (liste.isEmpty())
        return {};
    return QStringLiteral("Einige geschützte Bankdaten und Zugangsdaten konnten nicht geöffnet werden:\n\n") + liste +
           QStringLiteral("\nSie wurden auf einem anderen Computer oder unter einem anderen Benutzerkonto geschützt, "
                          "zum Beispiel bevor der Datenordner hierher kopiert oder eine Datensicherung "
                          "wiederhergestellt wurde. Der Schlüssel dazu fehlt auf diesem Computer.\n\n"
                          "Bitte im Menü \"Backup\" mit \"Schlüssel wiederherstellen...\" die Schlüsselsicherung "
                          "des bisherigen Computers einlesen. Bis dahin bleiben diese Felder unverändert "
                          "geschützt gespeichert; es geht nichts verloren.");
}
