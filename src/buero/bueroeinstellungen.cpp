#include "bueroeinstellungen.h"

#include "basis/apperror.h"

#include "basis/dateischreiben.h"
#include "platform/schluesselbund.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace buero {

namespace {
QString konfigOrdner() { return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)); }

// The keyring entries name the server, the database and the person.
std::string eintrag(const BueroEinstellungen &e, const char *art = "Buero") {
    return QStringLiteral("%1:%2@%3:%4/%5").arg(QLatin1String(art), e.benutzer, e.host).arg(e.port).arg(e.datenbank).toStdString();
}
} // namespace

QString einstellungsDatei() { return konfigOrdner() + QStringLiteral("/Buerobetrieb.json"); }

BueroEinstellungen ladeBueroEinstellungen() {
    BueroEinstellungen e;
    QFile f(einstellungsDatei());
    if (!f.open(QIODevice::ReadOnly))
        return e;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    e.aktiv = o.value(QStringLiteral("aktiv")).toBool(false);
    e.host = o.value(QStringLiteral("host")).toString();
    e.port = o.value(QStringLiteral("port")).toInt(5432);
    e.datenbank = o.value(QStringLiteral("datenbank")).toString();
    e.benutzer = o.value(QStringLiteral("benutzer")).toString();
    e.caZertifikat = o.value(QStringLiteral("ca_zertifikat")).toString();
    return e;
}

void speichereBueroEinstellungen(const BueroEinstellungen &e) {
    ErstellePrivatenOrdner(konfigOrdner());
    const QJsonObject o{{QStringLiteral("aktiv"), e.aktiv},
                        {QStringLiteral("host"), e.host},
                        {QStringLiteral("port"), e.port},
                        {QStringLiteral("datenbank"), e.datenbank},
                        {QStringLiteral("benutzer"), e.benutzer},
                        {QStringLiteral("ca_zertifikat"), e.caZertifikat}};
    SchreibeDateiGanz(einstellungsDatei(), QJsonDocument(o).toJson());
}

QString verbindungsText(const BueroEinstellungen &e, const QString &passwort) {
    QStringList teile;
    const QString host = e.host.trimmed();
    if (!host.isEmpty())
        teile << QStringLiteral("host=") + libpqWert(host);
    teile << QStringLiteral("port=%1").arg(e.port) << QStringLiteral("dbname=") + libpqWert(e.datenbank)
          << QStringLiteral("user=") + libpqWert(e.benutzer);
    if (!passwort.isEmpty())
        teile << QStringLiteral("password=") + libpqWert(passwort);
    if (istLokal(host)) {
        // A socket on this computer has no TLS; a local TCP server may offer it.
        teile << QStringLiteral("sslmode=prefer");
    } else {
        if (e.caZertifikat.trimmed().isEmpty())
            throw AppError(QStringLiteral("Die Bürodatenbank auf \"%1\" wird nur verschlüsselt und mit geprüftem "
                                          "Zertifikat erreicht, und dafür fehlt das CA-Zertifikat des Büros. Bitte die "
                                          "Verwaltung des Büros um die Datei des CA-Zertifikats bitten, mit dem das "
                                          "Zertifikat des Servers ausgestellt ist, und sie im Profil unter "
                                          "\"Bürobetrieb\" angeben.")
                               .arg(host));
        teile << QStringLiteral("sslmode=verify-full") << QStringLiteral("sslrootcert=") + libpqWert(e.caZertifikat.trimmed());
    }
    teile << QStringLiteral("connect_timeout=5") << QStringLiteral("application_name=Kuravio");
    return teile.join(QLatin1Char(' '));
}

bool speicherePasswort(const BueroEinstellungen &e, const QString &passwort) {
    return protection::keyring::schreiben(eintrag(e), konfigOrdner().toStdString(), "Kuravio Bürodatenbank",
                                          passwort.toStdString());
}

std::optional<QString> ladePasswort(const BueroEinstellungen &e) {
    std::string w;
    if (protection::keyring::lesen(eintrag(e), konfigOrdner().toStdString(), w) != protection::keyring::Ergebnis::Gefunden)
        return std::nullopt;
    return QString::fromStdString(w);
}

bool speichereSchluesselpaar(const BueroEinstellungen &e, const Schluesselpaar &paar) {
    const QByteArray text = paar.oeffentlich.toBase64() + ':' + paar.geheim.toBase64();
    return protection::keyring::schreiben(eintrag(e, "Bueroschluessel"), konfigOrdner().toStdString(),
                                          "Kuravio Bürodatenbank (Schlüsselpaar)", text.toStdString());
}

std::optional<Schluesselpaar> ladeSchluesselpaar(const BueroEinstellungen &e) {
    // Only a pair that is truly not there may be replaced by a new one: a new pair drops
    // the person's copy of the office key, which someone must then pass on again.
    std::string w;
    switch (protection::keyring::lesen(eintrag(e, "Bueroschluessel"), konfigOrdner().toStdString(), w)) {
    case protection::keyring::Ergebnis::Gefunden:
        break;
    case protection::keyring::Ergebnis::NichtGefunden:
        return std::nullopt;
    case protection::keyring::Ergebnis::Fehler:
        throw AppError(QStringLiteral("Der Schlüsselbund des Desktops ist nicht erreichbar; das Schlüsselpaar für den "
                                      "Büroschlüssel kann nicht gelesen werden. Bitte den Schlüsselbund entsperren und "
                                      "Kuravio erneut starten."));
    }
    const QList<QByteArray> teile = QByteArray::fromStdString(w).split(':');
    Schluesselpaar paar;
    if (teile.size() == 2) {
        paar.oeffentlich = QByteArray::fromBase64(teile[0]);
        paar.geheim = QByteArray::fromBase64(teile[1]);
    }
    if (paar.oeffentlich.isEmpty() || paar.geheim.isEmpty())
        throw AppError(QStringLiteral("Das Schlüsselpaar für den Büroschlüssel im Schlüsselbund ist beschädigt. Bitte die "
                                      "Verwaltung des Büros fragen, bevor es ersetzt wird."));
    return paar;
}

} // namespace buero
