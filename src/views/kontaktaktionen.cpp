#include "kontaktaktionen.h"

#include "basis/apperror.h"
#include "dataset/dataset.h"
#include "basis/dateischreiben.h"
#include "store/cdshelfer.h"
#include "store/datafiles.h"
#include "dienste/services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>

namespace {

std::optional<QString> gWurzelFuerTests;

const QString kKeineUrl = QStringLiteral("Es ist keine URL eingetragen.");

QString mitSchraegstrich(QString ordner) {
    if (!ordner.endsWith(QLatin1Char('/')))
        ordner += QLatin1Char('/');
    return ordner;
}

// The scheme of an address in lower case, "" when it has none.
QString schemaVon(const QString &adresse) {
    const qsizetype doppelpunkt = adresse.indexOf(QLatin1Char(':'));
    if (doppelpunkt <= 0)
        return {};
    const QString schema = adresse.left(doppelpunkt);
    if (!schema.at(0).isLetter() || schema.at(0).unicode() > 0x7f)
        return {};
    for (const QChar c : schema)
        if (c.unicode() > 0x7f || !(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') ||
                                     c == QLatin1Char('.')))
            return {};
    return schema.toLower();
}

// A web address the browser can take: http or https with a host.
bool istWebAdresse(const QString &adresse) {
    const QUrl url(adresse, QUrl::TolerantMode);
    const QString schema = url.scheme().toLower();
    return url.isValid() && (schema == QLatin1String("http") || schema == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool istMailAdresse(const QString &adresse) {
    const QUrl url(adresse, QUrl::TolerantMode);
    return url.isValid() && url.scheme().toLower() == QLatin1String("mailto") && !url.path().isEmpty();
}

OeffnenAntwort abgelehnt(const QString &text, const QString &adresse) {
    return {OeffnenErgebnis::Abgelehnt, text + QStringLiteral(":\n\n") + adresse};
}

QStringList gemeldet(const OeffnenAntwort &antwort) {
    return antwort.meldung.isEmpty() ? QStringList() : QStringList{antwort.meldung};
}

bool istAusfuehrbareDatei(const QString &path) {
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

// ---- opening addresses

QString AdresseMitSchema(const QString &text, bool pfadBleibt) {
    const QString t = text.trimmed();
    if (t.contains(QLatin1String("://")) || (pfadBleibt && t.startsWith(QLatin1Char('/'))))
        return t;
    return QStringLiteral("https://") + t;
}

bool IstProgrammDatei(const QString &path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    if (info.isExecutable())
        return true;
    // Without the execute bit the desktop still runs launchers, scripts and archives
    // of other runtimes through their registered handler.
    static const char *const programmArten[] = {
        "application/x-executable",     "application/x-pie-executable", "application/x-sharedlib",
        "application/x-shellscript",    "application/x-desktop",        "application/x-ms-dos-executable",
        "application/x-msdownload",     "application/x-msi",            "application/java-archive",
        "application/x-java-archive",   "application/vnd.appimage",     "application/x-iso9660-appimage",
        "application/x-perl",           "text/x-python",                "text/x-python3",
        "application/x-ruby",           "application/x-flatpak",        "application/vnd.flatpak.ref",
        "application/x-deb",            "application/vnd.debian.binary-package", "application/x-rpm",
    };
    const QMimeType art = QMimeDatabase().mimeTypeForFile(info);
    for (const char *name : programmArten)
        if (art.inherits(QLatin1String(name)))
            return true;
    return false;
}

OeffnenAntwort OpenUrlOrFile(const QString &target, bool lokalErlaubt) {
    const QString ziel = target.trimmed();
    if (ziel.isEmpty())
        return {OeffnenErgebnis::Leer, {}};
    if (lokalErlaubt && ziel.startsWith(QLatin1Char('/'))) {
        const QFileInfo info(ziel);
        if (!info.exists()) {
            return abgelehnt(QStringLiteral("Der Ordner oder die Datei wurde nicht gefunden"), ziel);
        }
        if (!info.isDir() && IstProgrammDatei(ziel)) {
            return abgelehnt(QStringLiteral("Die Datei ist ein Programm und wird aus Sicherheitsgründen nicht geöffnet"), ziel);
        }
        shell().openFile(ziel);
        return {OeffnenErgebnis::Uebergeben, {}};
    }
    const QString schema = schemaVon(ziel);
    const bool erlaubt = (schema == QLatin1String("mailto")) ? istMailAdresse(ziel) : istWebAdresse(ziel);
    if (!erlaubt)
        return abgelehnt(QStringLiteral("Diese Adresse wird nicht geöffnet, weil nur Web- und Mailadressen erlaubt sind"),
                         ziel);
    shell().openUrl(ziel);
    return {OeffnenErgebnis::Uebergeben, {}};
}

// ---- the commands

QStringList OeffneEinrichtungsAdresse(const QString &editText) {
    const QString text = editText.trimmed();
    if (text.isEmpty())
        return {kKeineUrl};
    return gemeldet(OpenUrlOrFile(AdresseMitSchema(text, true), true));
}

QStringList OeffneOnlineBanking(const QString &editText) {
    const QString text = editText.trimmed();
    if (text.isEmpty())
        return {kKeineUrl};
    return gemeldet(OpenUrlOrFile(AdresseMitSchema(text, false)));
}

QStringList OeffnePortoSeite() { return gemeldet(OpenUrlOrFile(kPortoUrl)); }

QString KiChatAdresse() {
    Dataset *profil = FindeCDS(QStringLiteral("cdsUserDat"));
    if (!profil || !profil->isActive() || profil->isEmpty())
        return kKiChatUrl;
    const Field *feld = profil->findField(QStringLiteral("KI_Url"));
    if (!feld || feld->isNull())
        return kKiChatUrl;
    const QString eigene = feld->asString().trimmed();
    return eigene.isEmpty() ? kKiChatUrl : eigene;
}

QStringList OeffneKiChat() {
    // An own address typed without scheme ("chat.example.de") is meant as a web address.
    return gemeldet(OpenUrlOrFile(AdresseMitSchema(KiChatAdresse(), false)));
}

QString DownloadsOrdner() { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); }

QStringList OeffneDownloadsOrdner() {
    const QString ordner = DownloadsOrdner();
    if (ordner.isEmpty() || !QFileInfo(ordner).isDir() || !shell().openFile(ordner))
        return {QStringLiteral("Der Downloads-Ordner konnte nicht geoeffnet werden.")};
    return {};
}

QStringList SchreibeMailAnEinrichtung(const QString &editText, const std::function<QString()> &thunderbirdErfragen) {
    const QString adresse = editText.trimmed();
    if (adresse.isEmpty())
        return {QStringLiteral("Keine Mailadresse vorhanden.")};
    if (!adresse.contains(QLatin1Char('@')))
        return {QStringLiteral("Die eingetragene Mailadresse ist ungültig:\n\n") + adresse};
    QStringList meldungen;
    QString thunderbird = Mail_FindeThunderbirdAutomatisch();
    if (thunderbird.isEmpty() && thunderbirdErfragen)
        thunderbird = Mail_ThunderbirdUebernehmen(thunderbirdErfragen(), meldungen);
    if (thunderbird.isEmpty()) {
        shell().setClipboardText(adresse);
        return meldungen << QStringLiteral("Thunderbird wurde nicht ausgewählt.\n\nDie Mailadresse wurde in die "
                                           "Zwischenablage kopiert:\n\n") +
                                adresse;
    }
    if (!shell().startDetached(thunderbird, Mail_ComposeParameter(adresse))) {
        shell().setClipboardText(adresse);
        meldungen << QStringLiteral("Thunderbird konnte nicht gestartet werden.\n\nPfad:\n") + thunderbird +
                         QStringLiteral("\n\nDie Mailadresse wurde in die Zwischenablage kopiert:\n\n") + adresse;
    }
    return meldungen;
}

// ---- Thunderbird

ThunderbirdSuchorte thunderbirdSuchorte() {
    ThunderbirdSuchorte orte;
    // Only absolute folders: an empty or relative PATH entry would search the
    // current folder.
    for (const QString &ordner : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (ordner.startsWith(QLatin1Char('/')))
            orte.pfadOrdner << ordner;
    orte.wurzel = gWurzelFuerTests.value_or(QStringLiteral("/"));
    orte.datenHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!orte.datenHome.startsWith(QLatin1Char('/')))
        orte.datenHome = QDir::homePath() + QStringLiteral("/.local/share");
    return orte;
}

void setThunderbirdWurzelForTesting(std::optional<QString> wurzel) { gWurzelFuerTests = std::move(wurzel); }

QStringList Mail_ThunderbirdOrte() {
    const ThunderbirdSuchorte orte = thunderbirdSuchorte();
    QStringList liste;
    for (const QString &ordner : orte.pfadOrdner)
        liste << mitSchraegstrich(ordner) + QStringLiteral("thunderbird");
    const QString w = mitSchraegstrich(orte.wurzel);
    liste << w + QStringLiteral("usr/bin/thunderbird") << w + QStringLiteral("usr/lib/thunderbird/thunderbird")
          << w + QStringLiteral("snap/bin/thunderbird")
          << w + QStringLiteral("var/lib/flatpak/exports/bin/org.mozilla.Thunderbird")
          << mitSchraegstrich(orte.datenHome) + QStringLiteral("flatpak/exports/bin/org.mozilla.Thunderbird");
    return liste;
}

bool Mail_DateiExistiert(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

bool Mail_IstThunderbirdProgramm(const QString &path) {
    return istAusfuehrbareDatei(path) &&
           QFileInfo(path).fileName().startsWith(QLatin1String("thunderbird"), Qt::CaseInsensitive);
}

QString Mail_ThunderbirdPfadDatei() { return DataDir() + QStringLiteral("ThunderbirdPfad.txt"); }

QString Mail_LeseGespeichertenThunderbirdPfad() {
    QFile datei(Mail_ThunderbirdPfadDatei());
    if (!datei.exists() || !datei.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = datei.read(64 * 1024);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString pfad = QString::fromUtf8(bytes).trimmed();
    // The file lies in the user's data folder; what it names is started, so it must
    // still pass the same check as a path the user picks.
    return Mail_IstThunderbirdProgramm(pfad) ? pfad : QString();
}

void Mail_SpeichereThunderbirdPfad(const QString &path) {
    const QString pfad = path.trimmed();
    if (!Mail_IstThunderbirdProgramm(pfad))
        return;
    try {
        SchreibeDateiGanz(Mail_ThunderbirdPfadDatei(), QByteArray("\xEF\xBB\xBF") + pfad.toUtf8());
    } catch (const std::exception &) {
        // Without the stored path the program asks again next time.
    }
}

QString Mail_FindeThunderbirdAutomatisch() {
    const QString gespeichert = Mail_LeseGespeichertenThunderbirdPfad();
    if (!gespeichert.isEmpty())
        return gespeichert;
    for (const QString &ort : Mail_ThunderbirdOrte())
        if (istAusfuehrbareDatei(ort))
            return ort;
    return {};
}

FileDialogRequest Mail_ThunderbirdAnfrage() {
    FileDialogRequest anfrage;
    anfrage.title = QStringLiteral("Bitte thunderbird auswählen");
    anfrage.filter = QStringLiteral("Thunderbird (thunderbird*)|thunderbird*|Alle Dateien (*)|*");
    const QString start = mitSchraegstrich(thunderbirdSuchorte().wurzel) + QStringLiteral("usr/bin");
    if (QFileInfo(start).isDir())
        anfrage.initialFolder = start;
    return anfrage;
}

QString Mail_ThunderbirdUebernehmen(const QString &antwort, QStringList &meldungen) {
    const QString gewaehlt = antwort.trimmed();
    if (!Mail_DateiExistiert(gewaehlt))
        return {};
    if (!Mail_IstThunderbirdProgramm(gewaehlt)) {
        meldungen << QStringLiteral("Bitte wirklich die Datei thunderbird auswählen.");
        return {};
    }
    Mail_SpeichereThunderbirdPfad(gewaehlt);
    return gewaehlt;
}

QStringList Mail_ComposeParameter(const QString &address) {
    QString sauber = address;
    sauber.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
    return {QStringLiteral("-compose"), QStringLiteral("to='") + sauber + QLatin1Char('\'')};
}
