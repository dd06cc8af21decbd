/*
 * Decides which folders the documents go to and prepares files there. The chosen folder is stored
 * under the setting "Dokumentordner"; when empty, the default is Kuravio in the desktop's
 * documents folder. A folder passes ablagePruefen (complete path, no link, accepted as a target
 * for a probe file) before angelegt creates it. BetreutenAblage adds a per-ward subfolder named
 * from the cdsBetreute dataset. Files are limited to their owner, text files get a byte-order mark
 * and CR LF, and opening tries LibreOffice before the desktop handler.
 */
#include "dokumentablage.h"

#include "store/nutzerziel.h"
#include "basis/apperror.h"
#include "documents/odtpaket.h"
#include "documents/office.h"
#include "basis/dateischreiben.h"
#include "protect/protect.h"
#include "dienste/services.h"
#include "documents/aufwandspauschale.h"
#include "documents/dateiname.h"
#include "store/einstellungen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {

// Owner read and write only, mode 0600.
constexpr QFileDevice::Permissions kNurBesitzer = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

const QString kSchluesselAblage = QStringLiteral("Dokumentordner");

QString standardAblage() { return QDir::cleanPath(DokumenteOrdner() + QStringLiteral("/Kuravio")); }

// A folder is refused where a file in it would be: the same check as for every path
// the guardian chooses, made for a file name in it.
void ablagePruefen(const QString &ordner) {
    // Empty and relative paths are refused first, before any file-system check is made.
    if (ordner.isEmpty() || !QDir::isAbsolutePath(ordner))
        throw AppError(QStringLiteral("Bitte für die Dokumente einen vollständigen Ordner angeben (z. B. "
                                      "/home/name/Dokumente/Kuravio)."));
    if (const QString link = VerknuepfungAbgelehnt(ordner); !link.isEmpty())
        throw AppError(link);
    // The folder is judged by a probe file name inside it, so the rules for chosen files decide
    // which folders are accepted.
    const QString grund = NutzerZielAbgelehnt(QDir(ordner).filePath(QStringLiteral("Dokument.odt")));
    if (!grund.isEmpty())
        throw AppError(QStringLiteral("Der Ordner %1 kann die Dokumente nicht aufnehmen: %2")
                           .arg(QDir::toNativeSeparators(ordner), grund));
}

QString angelegt(const QString &ordner) {
    ablagePruefen(ordner);
    // The check runs before creation, so a refused folder is never made.
    DokumentOrdnerAnlegen(ordner);
    return ordner;
}

} // namespace

void DokumentOrdnerAnlegen(const QString &folder) {
    const QString pfad = QDir::cleanPath(folder);
    // An existing folder is returned untouched: its permissions are not changed.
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
    // The three bytes are the UTF-8 byte-order mark, placed before the text converted to CR LF.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + OdtZeilenendenCrLf(text).toUtf8();
    // Owner-only before the first byte, so the content is never readable by others.
    SchreibeDateiGanz(path, bytes);
}

bool DokumentOeffnen(const QString &path) {
    // LibreOffice first. Any exception from the desktop handler is turned into false.
    if (AP_OpenOdtMitLibreOffice(path))
        return true;
    try {
        // The handler always receives an absolute path, even when a relative one was passed in.
        return shell().openFile(QFileInfo(path).absoluteFilePath());
    } catch (...) {
        return false;
    }
}

QString OhneGeschuetztenWert(const QString &value) { return IstVerschluesseltText(value) ? QString() : value; }

QString DokumenteOrdner() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

QString DokumentAblage() {
    // A missing setting reads as "", which selects the default folder.
    const QString gewaehlt = EinstellungLesen(kSchluesselAblage).value_or(QString());
    return gewaehlt.isEmpty() ? standardAblage() : QDir::cleanPath(gewaehlt);
}

void DokumentAblageSetzen(const QString &ordner) {
    QString neu = QDir::cleanPath(ordner.trimmed());
    // The default is stored as "", so DokumentAblage keeps deriving it rather than holding a fixed
    // path; only other folders are checked.
    if (ordner.trimmed().isEmpty() || neu == standardAblage())
        neu.clear();
    else
        ablagePruefen(neu);
    // Writes the setting only when the value differs from the stored one.
    if (neu != EinstellungLesen(kSchluesselAblage).value_or(QString()))
        EinstellungSetzen(kSchluesselAblage, neu);
}

QString BetreutenOrdnerName(const QString &nachname, const QString &vorname, int nummer) {
    QStringList teile;
    // simplified collapses inner whitespace, and empty parts are dropped: ("Meier", "Anna", 7)
    // gives "Meier_Anna_7", and ("", "", 7) gives "7".
    for (const QString &t : {nachname.simplified(), vorname.simplified()})
        if (!t.isEmpty())
            teile << t;
    if (nummer > 0)
        teile << QString::number(nummer);
    return AP_DateiNameSicher(teile.join(QLatin1Char('_')));
}

QString DokumentAblageAngelegt() { return angelegt(DokumentAblage()); }

QString BetreutenAblageOhneAnlegen() {
    const QString b = QStringLiteral("cdsBetreute");
    const QString nachname = AP_FeldCDS(b, QStringLiteral("Nachname"));
    const QString vorname = AP_FeldCDS(b, QStringLiteral("Vorname"));
    // A non-numeric ID reads as 0 and counts as no number.
    const int nummer = AP_FeldCDS(b, QStringLiteral("BetreuteID")).toInt();
    // No name and no positive number means no current ward; BetreutenAblage then uses the
    // documents folder itself.
    if (nachname.isEmpty() && vorname.isEmpty() && nummer <= 0)
        return {};
    return QDir(DokumentAblage()).filePath(BetreutenOrdnerName(nachname, vorname, nummer));
}

QString BetreutenAblage() {
    const QString ordner = BetreutenAblageOhneAnlegen();
    return ordner.isEmpty() ? DokumentAblageAngelegt() : angelegt(ordner);
}

QString FreierDokumentPfad(const QString &ordner, const QString &basis) {
    // Named as the courts accept it: the document may be sent electronically.
    QString pfad = QDir(ordner).filePath(GerichtsDateiName(basis + QStringLiteral(".odt")));
    for (int n = 2; QFileInfo::exists(pfad); ++n)
        pfad = QDir(ordner).filePath(GerichtsDateiName(QStringLiteral("%1_%2.odt").arg(basis).arg(n)));
    // The free path is checked last; a refusal throws.
    NutzerZielPruefen(pfad);
    return pfad;
}

QString MitOdtEndung(const QString &path) {
    if (path.endsWith(QStringLiteral(".odt"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".odt");
}

FileDialogRequest OdtZielAnfrage(const QString &titel, const QString &dateiName, const QString &ordner) {
    FileDialogRequest anfrage;
    anfrage.title = titel;
    anfrage.filter = QStringLiteral("LibreOffice Writer Dokument (*.odt)|*.odt");
    anfrage.defaultExtension = QStringLiteral("odt");
    // An empty name stays empty; GerichtsDateiName would turn it into "Dokument".
    anfrage.proposedName = dateiName.isEmpty() ? dateiName : GerichtsDateiName(dateiName);
    anfrage.initialFolder = ordner.isEmpty() ? BetreutenAblage() : ordner;
    return anfrage;
}
