#include "dokumentablage.h"

#include "store/nutzerziel.h"
#include "basis/apperror.h"
#include "documents/odtpaket.h"
#include "documents/office.h"
#include "basis/dateischreiben.h"
#include "protect/protect.h"
#include "dienste/filedialogs.h"
#include "dienste/services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr QFileDevice::Permissions kNurBesitzer = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

void DokumentOrdnerAnlegen(const QString &folder) {
    const QString pfad = QDir::cleanPath(folder);
    if (QFileInfo(pfad).isDir())
        return;
    // The parents may be shared folders (the documents folder); only what is made
    // for the program's own documents is closed to others.
    if (!QDir().mkpath(pfad)
        || !QFile::setPermissions(pfad, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw AppError(QStringLiteral("Der Ordner %1 konnte nicht angelegt werden.").arg(QDir::toNativeSeparators(pfad)));
}

void DateiNurFuerBesitzer(const QString &path) {
    if (!QFile::setPermissions(path, kNurBesitzer))
        throw AppError(QStringLiteral("Die Zugriffsrechte der Datei %1 konnten nicht gesetzt werden.")
                           .arg(QDir::toNativeSeparators(path)));
}

void TextDateiNurFuerBesitzerSchreiben(const QString &path, const QString &text) {
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + OdtZeilenendenCrLf(text).toUtf8();
    // Owner-only before the first byte, so the content is never readable by others.
    SchreibeDateiGanz(path, bytes);
}

bool DokumentOeffnen(const QString &path) {
    if (AP_OpenOdtMitLibreOffice(path))
        return true;
    try {
        return shell().openFile(QFileInfo(path).absoluteFilePath());
    } catch (...) {
        return false;
    }
}

QString OhneGeschuetztenWert(const QString &value) { return IstVerschluesseltText(value) ? QString() : value; }

QString OhneUnzulaessigeXmlZeichen(const QString &text) { return OdtXmlZeichenBereinigt(text); }

QString DokumenteOrdner() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

QString MitOdtEndung(const QString &path) {
    if (path.endsWith(QStringLiteral(".odt"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".odt");
}

QString OdtZielErfragen(const QString &titel, const QString &dateiName, const QString &ordner) {
    FileDialogRequest anfrage;
    anfrage.title = titel;
    anfrage.filter = QStringLiteral("LibreOffice Writer Dokument (*.odt)|*.odt");
    anfrage.defaultExtension = QStringLiteral("odt");
    anfrage.proposedName = dateiName;
    anfrage.initialFolder = ordner.isEmpty() ? DokumenteOrdner() : ordner;
    const QString gewaehlt = SpeicherortErfragen(anfrage);
    if (gewaehlt.isEmpty())
        return {};
    const QString ziel = MitOdtEndung(gewaehlt);
    NutzerZielPruefen(ziel);
    return ziel;
}
