#include "xmlbackup.h"

#include "basis/apperror.h"
#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "basis/zipfile.h"
#include "platform/clock.h"
#include "basis/dateischreiben.h"
#include "protect/protect.h"
#include "store/belege.h"
#include "store/datafiles.h"
#include "store/datamodule.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

#include <algorithm>
#include <unistd.h>

namespace {

const QString kZipFilter = QStringLiteral("ZIP-Datei (*.zip)|*.zip");
const QString kFehlerBackup = QStringLiteral("Fehler beim Erstellen des XML-Backups:\n");
const QString kFehlerRestore = QStringLiteral("Fehler beim Wiederherstellen des XML-Backups:\n");

constexpr QFileDevice::Permissions kNurBesitzerOrdner =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

QString nativ(const QString &pfad) { return QDir::toNativeSeparators(pfad); }

QString zeitstempel() { return clockNow().toString(QStringLiteral("yyyyMMdd_HHmmss")); }

bool istXmlName(const QString &name) { return name.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive); }

// The wards' own files (receipts above all) lie below this folder of the data folder;
// the archive holds them under the same relative names, listed with size and SHA-256
// in its manifest.
const QString kBetreuteOrdner = QStringLiteral("Betreute/");
const QString kManifest = QStringLiteral("Manifest.txt");

bool istBetreutenDatei(const QString &name) { return name.startsWith(kBetreuteOrdner); }

QByteArray sha256Hex(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// One manifest line: SHA-256, size and name, separated by two blanks.
QByteArray manifestZeile(const QString &name, const QByteArray &bytes) {
    return sha256Hex(bytes) + "  " + QByteArray::number(bytes.size()) + "  " + name.toUtf8() + '\n';
}

struct ManifestEintrag {
    qint64 groesse = -1;
    QByteArray sha256;
};

QHash<QString, ManifestEintrag> manifestLesen(const QByteArray &text) {
    QHash<QString, ManifestEintrag> r;
    for (const QByteArray &zeile : text.split('\n')) {
        if (zeile.isEmpty() || zeile.startsWith('#'))
            continue;
        const qsizetype a = zeile.indexOf("  "), b = a < 0 ? -1 : zeile.indexOf("  ", a + 2);
        if (b < 0)
            throw AppError(QStringLiteral("Das Verzeichnis der Prüfsummen (%1) im Backup ist beschädigt.").arg(kManifest));
        bool ok = false;
        ManifestEintrag e{zeile.mid(a + 2, b - a - 2).toLongLong(&ok), zeile.left(a).toLower()};
        if (!ok || e.groesse < 0 || e.sha256.size() != 64)
            throw AppError(QStringLiteral("Das Verzeichnis der Prüfsummen (%1) im Backup ist beschädigt.").arg(kManifest));
        r.insert(QString::fromUtf8(zeile.mid(b + 2)), e);
    }
    return r;
}

QByteArray dateiLesen(const QString &pfad) {
    QFile in(pfad);
    if (!in.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Die Datei %1 konnte nicht gelesen werden: %2").arg(nativ(pfad), in.errorString()));
    QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("Die Datei %1 konnte nicht gelesen werden: %2").arg(nativ(pfad), in.errorString()));
    return bytes;
}

// The "*.xml" files directly in `ordner` (hidden ones too), sorted by name. A link is
// none of them: what it leads to may lie anywhere.
QStringList xmlDateienIn(const QString &ordner) {
    return QDir(ordner).entryList({QStringLiteral("*.xml")},
                                  QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
}

// Every file below "Betreute/" of the data folder, relative to it and sorted. A link
// is none of them and no folder link is followed: what it leads to may lie anywhere.
QStringList betreutenDateienIn(const QString &dir) {
    QStringList liste;
    const QFileInfo wurzel(dir + kBetreuteOrdner.chopped(1));
    if (wurzel.isSymLink() || !wurzel.isDir())
        return liste;
    QDirIterator it(wurzel.filePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        liste.append(QDir(dir).relativeFilePath(it.next()));
    liste.sort();
    return liste;
}

// The receipt records whose file is not in the data folder.
QStringList fehlendeBelege(const QString &dir) {
    QStringList fehlend;
    if (!DataModule3)
        return fehlend;
    for (const BelegEintrag &e : AlleBelege(*DataModule3)) {
        const QString pfad = BelegPfad(dir, e);
        if (pfad.isEmpty() || !QFileInfo(pfad).isFile() || QFileInfo(pfad).isSymLink())
            fehlend.append(QDir::toNativeSeparators(e.datei) + (e.name.isEmpty() ? QString() : QStringLiteral(" („%1“)").arg(e.name)));
    }
    return fehlend;
}

// The datasets of the data module, in creation order.
QList<Dataset *> alleDatasets() {
    QList<Dataset *> liste;
    if (!DataModule3)
        return liste;
    for (QObject *c : DataModule3->children())
        if (auto *ds = qobject_cast<Dataset *>(c); ds && !ds->name().isEmpty())
            liste.append(ds);
    return liste;
}

// Candidate files of the datasets that lie in a sub-folder of the data folder (the
// accounts' "DATA/Konten.xml"). They are dataset files like the others: left in place
// they would hold the old data beside the restored ones, and loading takes the newest.
QStringList verschachtelteDatensatzdateien(const QString &dir) {
    QStringList liste;
    const QString basis = QDir(dir).absolutePath() + QLatin1Char('/');
    for (Dataset *ds : alleDatasets())
        for (const QString &kandidat : BuildCDSDateiKandidaten(ds, dir)) {
            const QString pfad = QDir::cleanPath(kandidat);
            if (!pfad.startsWith(basis))
                continue;
            const QString relativ = pfad.mid(basis.size());
            const QFileInfo info(pfad);
            if (relativ.contains(QLatin1Char('/')) && info.isFile() && !info.isSymLink() && !liste.contains(relativ))
                liste.append(relativ);
        }
    return liste;
}

// The dataset that a file in the data folder belongs to: the one whose candidate
// files name it; nullptr when none does.
Dataset *datasetZuDatei(const QString &dir, const QString &dateiname) {
    const QString pfad = QDir::cleanPath(QDir(dir).filePath(dateiname));
    for (Dataset *ds : alleDatasets())
        for (const QString &kandidat : BuildCDSDateiKandidaten(ds, dir))
            if (QDir::cleanPath(kandidat).compare(pfad, Qt::CaseInsensitive) == 0)
                return ds;
    return nullptr;
}

// The bytes under which a file of the data folder goes into the archive. A file that
// still holds plain bank data (written by an older version, or never saved since)
// goes in with those values protected, so that no archive ever carries them in plain
// text. A file of no known dataset is judged by its bare name ("cdsKonten.xml").
QByteArray archivInhalt(const QString &dir, const QString &dateiname) {
    const QByteArray bytes = dateiLesen(dir + dateiname);
    const Dataset *ds = datasetZuDatei(dir, dateiname);
    if (ds && !CdsHatSensibleFelder(ds))
        return bytes;
    const QString datasetName = ds ? ds->name() : QFileInfo(dateiname).completeBaseName();

    DataPacket paket;
    try {
        paket = parseDataPacket(bytes, dir + dateiname);
    } catch (const AppError &) {
        return bytes; // not a data packet: nothing the catalogue knows about
    }
    QList<int> sensibel;
    for (int i = 0; i < paket.fields.size(); ++i)
        if (isTextType(paket.fields[i].type) && IstSensiblesFeldName(datasetName, paket.fields[i].name))
            sensibel.append(i);
    const auto istKlartext = [](const QVariant &wert) {
        const QString text = wert.toString();
        return !text.isEmpty() && !IstVerschluesseltText(text);
    };
    bool klartext = false;
    for (const auto &zeile : paket.rows)
        for (int i : sensibel)
            klartext = klartext || istKlartext(zeile.value(i));
    if (!klartext)
        return bytes;
    for (auto &zeile : paket.rows)
        for (int i : sensibel)
            if (istKlartext(zeile.value(i)))
                zeile[i] = DPAPIEncryptString(zeile.value(i).toString());
    for (int i : sensibel)
        if (paket.fields[i].type == FieldType::String || paket.fields[i].type == FieldType::WideString)
            paket.fields[i].size = std::max(paket.fields[i].size, 1024);
    return serializeDataPacket(paket, XmlFormat::Utf8);
}

// A new folder `basis` + stamp (a counter is added when that name is taken), owner-only.
QString neuerOrdner(const QString &dir, const QString &praefix) {
    const QString basis = dir + praefix + zeitstempel();
    QString name = basis;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = basis + QLatin1Char('_') + QString::number(n);
    if (!QDir().mkdir(name, kNurBesitzerOrdner))
        throw AppError(QStringLiteral("Der Ordner %1 konnte nicht angelegt werden.").arg(nativ(name)));
    return name;
}

// Copies a file whole: a temporary file beside the target, renamed over it when
// complete; owner-only.
void dateiKopieren(const QString &von, const QString &nach) {
    const QByteArray bytes = dateiLesen(von);
    const QString ordner = QFileInfo(nach).absolutePath();
    if (!QFileInfo(ordner).isDir() && !QDir().mkpath(ordner))
        throw AppError(QStringLiteral("Der Ordner %1 konnte nicht angelegt werden.").arg(nativ(ordner)));
    SchreibeDateiGanz(nach, bytes);
}

// A ward's file from the archive into the data folder: its folders made owner-only on
// the way, none of them a link that would lead elsewhere.
void betreutenDateiKopieren(const QString &von, const QString &dir, const QString &relativ) {
    ::close(OeffneOrdnerOhneVerknuepfung(dir, QFileInfo(relativ).path().split(QLatin1Char('/')), true));
    dateiKopieren(von, dir + relativ);
}

void dateiLoeschen(const QString &pfad) {
    const QFileInfo info(pfad);
    if (!info.isFile() && !info.isSymLink())
        return;
    QFile f(pfad);
    if (!f.remove())
        throw AppError(QStringLiteral("Die Datei %1 konnte nicht gelöscht werden: %2").arg(nativ(pfad), f.errorString()));
}

// Datasets that have a file in the data folder but are not open after loading: their
// file could not be read.
QStringList nichtGeladeneDatasets(const QString &dir) {
    QStringList namen;
    for (Dataset *ds : alleDatasets())
        if (!ds->isActive() && !NeuesteVorhandeneDatei(BuildCDSDateiKandidaten(ds, dir)).isEmpty())
            namen.append(ds->name());
    return namen;
}

void ladenUndEinrichten(const RestoreSchritte &schritte, const QString &dir, QStringList &meldungen) {
    meldungen += schritte.laden();
    const QStringList fehlend = nichtGeladeneDatasets(dir);
    if (!fehlend.isEmpty())
        throw AppError(QStringLiteral("Die Daten konnten nicht vollständig geladen werden (%1).").arg(fehlend.join(QStringLiteral(", "))));
    if (schritte.einrichten)
        schritte.einrichten();
}

// Everything the swap changed in the data folder, to be undone on failure.
struct Tausch {
    QString dir;
    QString sicherung;          // empty when the folder held no dataset files
    QStringList vorherige;      // relative paths of the previous files (all in the safety folder)
    QStringList hineinkopiert;  // bare names of the files copied in

    // Removes what was copied in, puts the safety copy back. Returns the failures.
    QStringList zuruecksetzen() const {
        QStringList fehler;
        for (const QString &name : hineinkopiert) {
            if (vorherige.contains(name))
                continue; // overwritten below
            try {
                dateiLoeschen(dir + name);
            } catch (const AppError &e) {
                fehler.append(e.text());
            }
        }
        for (const QString &relativ : vorherige) {
            try {
                dateiKopieren(QDir(sicherung).filePath(relativ), dir + relativ);
            } catch (const AppError &e) {
                fehler.append(e.text());
            }
        }
        return fehler;
    }
};

QString sicherungsZeile(const QString &sicherung) {
    return sicherung.isEmpty() ? QString()
                               : QStringLiteral("\nSicherheitskopie der vorherigen PC-Daten:\n") + nativ(sicherung) +
                                     QStringLiteral("\n");
}

} // namespace

// ---- parts

QString SchluesselSicherungHinweis() {
    return QStringLiteral("Bankdaten und Zugangsdaten sind verschlüsselt gespeichert. Auf einem anderen Computer "
                          "sind sie nur mit der Schlüsselsicherung lesbar (Menü „Backup“, „Schlüssel sichern...“; "
                          "dort mit „Schlüssel wiederherstellen...“ einspielen).");
}

QString XmlBackupMitZipEndung(const QString &path) {
    if (path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive) && !QFileInfo(path).completeBaseName().isEmpty())
        return path;
    return path + QStringLiteral(".zip");
}

QStringList RestoreArchivPruefen(const QString &archivePath, QStringList *betreutenDateien) {
    const ZipReader zip(archivePath);
    const ZipBreach verstoss = zip.untrustedBreach(kRestoreMaxEintraege, kRestoreMaxGesamtgroesse);
    switch (verstoss.kind) {
    case ZipBreach::Kind::None:
        break;
    case ZipBreach::Kind::TooManyEntries:
        throw AppError(QStringLiteral("Die ZIP-Datei enthält %1 Einträge; mehr als %2 werden nicht wiederhergestellt.")
                           .arg(verstoss.entryCount)
                           .arg(kRestoreMaxEintraege));
    case ZipBreach::Kind::UnsafeEntry:
        throw AppError(QStringLiteral("Die ZIP-Datei enthält den unzulässigen Eintrag „%1“. %2")
                           .arg(verstoss.entry.name, verstoss.reason));
    case ZipBreach::Kind::TooLarge:
        throw AppError(QStringLiteral("Die ZIP-Datei würde entpackt mehr als 1 GiB belegen; sie wird nicht "
                                      "wiederhergestellt."));
    }
    QStringList xml, betreute;
    bool mitManifest = false;
    for (const ZipEntryInfo &e : zip.entries()) {
        if (e.isDirectory)
            continue;
        if (e.name == kManifest)
            mitManifest = true;
        else if (istBetreutenDatei(e.name))
            betreute.append(e.name);
        else if (istXmlName(e.name))
            xml.append(e.name);
    }
    // The wards' files come in only as the manifest lists them: each with its size and
    // SHA-256, and none missing.
    if (!betreute.isEmpty() || mitManifest) {
        if (!mitManifest)
            throw AppError(QStringLiteral("Die ZIP-Datei enthält Dateien unter „%1“, aber kein Verzeichnis ihrer "
                                          "Prüfsummen (%2).")
                               .arg(kBetreuteOrdner, kManifest));
        QHash<QString, ManifestEintrag> liste = manifestLesen(zip.read(kManifest));
        for (const QString &name : std::as_const(betreute)) {
            const auto it = liste.constFind(name);
            if (it == liste.constEnd())
                throw AppError(QStringLiteral("Die Datei „%1“ im Backup steht nicht im Verzeichnis der Prüfsummen.").arg(name));
            const QByteArray bytes = zip.read(name);
            if (bytes.size() != it->groesse || sha256Hex(bytes) != it->sha256)
                throw AppError(QStringLiteral("Die Datei „%1“ im Backup ist verändert oder beschädigt: Größe oder "
                                              "SHA-256 stimmen nicht mit dem Verzeichnis der Prüfsummen überein.")
                                   .arg(name));
            liste.erase(it);
        }
        if (!liste.isEmpty()) {
            QStringList fehlend = liste.keys();
            fehlend.sort();
            throw AppError(QStringLiteral("Im Backup fehlt die Datei „%1“, die sein Verzeichnis der Prüfsummen nennt.")
                               .arg(fehlend.constFirst()));
        }
    }
    if (betreutenDateien)
        *betreutenDateien = betreute;
    return xml;
}

void AlleClientDataSetsSchliessenFuerRestore() {
    for (Dataset *ds : alleDatasets()) {
        if (!ds->isActive())
            continue;
        if (ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert)
            ds->cancel();
        ds->close();
    }
}

RestoreSchritte StandardRestoreSchritte() {
    RestoreSchritte s;
    s.speichern = [] {
        QStringList fehler;
        SaveAllData(&fehler);
        return fehler;
    };
    s.schliessen = [] { AlleClientDataSetsSchliessenFuerRestore(); };
    s.laden = [] {
        gLoadAllDataAttempted = false;
        return LoadAllData();
    };
    return s;
}

// ---- backup

FileDialogRequest XmlBackupZielAnfrage() {
    FileDialogRequest frage;
    frage.title = QStringLiteral("XML-Backup speichern");
    frage.filter = kZipFilter;
    frage.defaultExtension = QStringLiteral("zip");
    frage.proposedName = QStringLiteral("XML_Backup_") + zeitstempel() + QStringLiteral(".zip");
    return frage;
}

QString XMLBackupErstellen(const std::function<QString()> &zielErfragen) {
    const QString dir = DataDir();
    if (!QFileInfo(dir).isDir())
        return QStringLiteral("Der DATA-Ordner wurde nicht gefunden:\n") + nativ(dir);
    const QStringList dateien = xmlDateienIn(dir);
    const QStringList betreutenDateien = betreutenDateienIn(dir);
    if (dateien.isEmpty())
        return QStringLiteral("Im DATA-Ordner wurden keine XML-Dateien gefunden.");
    const QString ziel = zielErfragen ? zielErfragen() : QString();
    if (ziel.isEmpty())
        return {};
    // A backup killed midway leaves its partial archive there; the next start removes it.
    SicherungsOrdnerMerken(QFileInfo(ziel).absolutePath());
    try {
        // Written beside the target and renamed over it when complete: an existing
        // archive is only ever replaced by a whole one.
        ZipWriter zip(ziel);
        zip.setOwnerOnly(true);
        for (const QString &name : dateien) {
            const QString pfad = dir + name;
            zip.addBytes(name, archivInhalt(dir, name), ZipMethod::Deflated,
                         QFileInfo(pfad).lastModified());
        }
        // The wards' files (receipts) as they lie, each listed with size and SHA-256.
        QByteArray manifest = "# SHA-256  Bytes  Datei\n";
        for (const QString &name : betreutenDateien) {
            const QByteArray bytes = dateiLesen(dir + name);
            zip.addBytes(name, bytes, ZipMethod::Deflated, QFileInfo(dir + name).lastModified());
            manifest += manifestZeile(name, bytes);
        }
        if (!betreutenDateien.isEmpty())
            zip.addBytes(kManifest, manifest, ZipMethod::Deflated, clockNow());
        zip.close();
    } catch (const std::exception &e) {
        return kFehlerBackup + failureText(e);
    }
    const QStringList fehlend = fehlendeBelege(dir);
    return QStringLiteral("XML-Backup wurde erfolgreich erstellt:\n") + nativ(ziel) +
           (fehlend.isEmpty() ? QString()
                              : QStringLiteral("\n\nDiese Belegdateien fehlen im DATA-Ordner und sind "
                                               "daher nicht im Backup:\n") +
                                    fehlend.join(QLatin1Char('\n'))) +
           QStringLiteral("\n\n") + SchluesselSicherungHinweis();
}

// ---- restore

FileDialogRequest RestoreArchivAnfrage() {
    FileDialogRequest frage;
    frage.title = kRestoreTitel;
    frage.filter = kZipFilter;
    frage.defaultExtension = QStringLiteral("zip");
    return frage;
}

QStringList XMLBackupWiederherstellen(const RestoreSchritte &schritte, const QString &archiv,
                                      const std::function<bool(const QString &frage)> &bestaetigen) {
    const QString dir = DataDir();
    if (archiv.isEmpty())
        return {};
    if (!QFileInfo(archiv).isFile())
        return {QStringLiteral("Die ausgewählte ZIP-Datei wurde nicht gefunden:\n") + nativ(archiv)};
    if (!bestaetigen ||
        !bestaetigen(
            QStringLiteral("Achtung: Die XML-Dateien im DATA-Ordner werden durch die Dateien aus dem Backup ersetzt.\n\n"
                           "Vorher wird automatisch eine Sicherheitskopie der aktuellen PC-Daten angelegt.\n\n"
                           "Nach dem Restore werden die Daten sofort neu geladen, damit nichts beim Beenden "
                           "überschrieben wird.\n\n") +
                SchluesselSicherungHinweis() +
                QStringLiteral("\n\nMöchten Sie das Backup jetzt wiederherstellen?")))
        return {};

    QString temp;
    const auto tempWeg = qScopeGuard([&] {
        if (!temp.isEmpty())
            QDir(temp).removeRecursively();
    });
    QStringList xmlEintraege;
    QStringList betreutenEintraege; // the wards' files, checked against the manifest
    QStringList kopierQuellen; // extracted XML files in archive order
    try {
        // Everything about the archive is checked before anything is written.
        {
            const ZipReader zip(archiv);
            if (zip.entryCount() == 0)
                return {QStringLiteral("Die ZIP-Datei ist leer.")};
        }
        xmlEintraege = RestoreArchivPruefen(archiv, &betreutenEintraege);
        if (xmlEintraege.isEmpty())
            return {QStringLiteral("In der ausgewählten ZIP-Datei wurden keine XML-Dateien gefunden.")};
        temp = neuerOrdner(dir, QStringLiteral("_RestoreTemp_"));
        ZipReader(archiv).extractAll(temp);
        for (const QString &eintrag : xmlEintraege) {
            const QString pfad = QDir(temp).filePath(zipSafeRelativePath(eintrag));
            // A broken file in the backup stops the restore here, with nothing changed.
            try {
                parseDataPacket(dateiLesen(pfad), QFileInfo(eintrag).fileName());
            } catch (const AppError &e) {
                throw AppError(QStringLiteral("Die Datei „%1“ im Backup ist keine lesbare Datendatei; es wurde "
                                              "nichts wiederhergestellt.\n%2")
                                   .arg(eintrag, e.text()));
            }
            kopierQuellen.append(pfad);
        }
    } catch (const std::exception &e) {
        return {kFehlerRestore + failureText(e)};
    }
    const QString unveraendert = QStringLiteral("\n\nEs wurde nichts wiederhergestellt; die Dateien im DATA-Ordner "
                                                "wurden nicht ersetzt.");

    // The data in memory go to their files first, so that the safety copy holds them.
    // What cannot be saved would be lost by the swap: then the swap does not start.
    // Each failure of the save is told on its own first, as any save tells it.
    QStringList meldungen;
    QString speicherFehler;
    try {
        meldungen = schritte.speichern();
        if (!meldungen.isEmpty())
            speicherFehler = QStringLiteral("Die aktuellen Daten konnten nicht vollständig gespeichert werden.");
    } catch (const std::exception &e) {
        speicherFehler = failureText(e);
    }
    if (!speicherFehler.isEmpty())
        return meldungen << kFehlerRestore + speicherFehler + unveraendert;

    Tausch tausch;
    tausch.dir = dir;
    tausch.vorherige = xmlDateienIn(dir) + verschachtelteDatensatzdateien(dir);
    // A backup with the wards' files replaces those of the data folder; an older one
    // without them leaves them as they are.
    if (!betreutenEintraege.isEmpty())
        tausch.vorherige += betreutenDateienIn(dir);
    try {
        if (!tausch.vorherige.isEmpty()) {
            tausch.sicherung = neuerOrdner(dir, QStringLiteral("Vor_Restore_"));
            for (const QString &relativ : tausch.vorherige)
                dateiKopieren(dir + relativ, QDir(tausch.sicherung).filePath(relativ));
        }
    } catch (const std::exception &e) {
        // A safety copy that is not whole is no way back.
        if (!tausch.sicherung.isEmpty())
            QDir(tausch.sicherung).removeRecursively();
        return meldungen << kFehlerRestore + failureText(e) + unveraendert;
    }

    int kopiert = 0;
    try {
        schritte.schliessen();
        for (const QString &relativ : tausch.vorherige)
            dateiLoeschen(dir + relativ);
        for (int i = 0; i < kopierQuellen.size(); ++i) {
            const QString name = QFileInfo(zipSafeRelativePath(xmlEintraege.at(i))).fileName();
            if (!tausch.hineinkopiert.contains(name))
                tausch.hineinkopiert.append(name);
            dateiKopieren(kopierQuellen.at(i), dir + name);
            ++kopiert;
        }
        for (const QString &relativ : std::as_const(betreutenEintraege)) {
            if (!tausch.hineinkopiert.contains(relativ))
                tausch.hineinkopiert.append(relativ);
            betreutenDateiKopieren(QDir(temp).filePath(zipSafeRelativePath(relativ)), dir, relativ);
        }
        ladenUndEinrichten(schritte, dir, meldungen);
    } catch (const std::exception &e) {
        const QString grund = failureText(e);
        QStringList fehler;
        try {
            schritte.schliessen();
        } catch (const std::exception &e2) {
            fehler.append(failureText(e2));
        }
        fehler += tausch.zuruecksetzen();
        try {
            ladenUndEinrichten(schritte, dir, meldungen);
        } catch (const std::exception &e2) {
            fehler.append(failureText(e2));
        }
        if (fehler.isEmpty())
            return meldungen << kFehlerRestore + grund +
                                    QStringLiteral("\n\nDie vorherigen Daten wurden wiederhergestellt und neu geladen.\n") +
                                    sicherungsZeile(tausch.sicherung);
        return meldungen << kFehlerRestore + grund +
                                QStringLiteral("\n\nDie vorherigen Daten konnten nicht vollständig zurückgeholt "
                                               "werden:\n") +
                                fehler.join(QLatin1Char('\n')) + QStringLiteral("\n") + sicherungsZeile(tausch.sicherung);
    }

    return meldungen << QStringLiteral("XML-Backup wurde wiederhergestellt und neu geladen.\n\n") +
                            QStringLiteral("Aus dem Backup kopierte XML-Dateien: ") + QString::number(kopiert) +
                            QStringLiteral("\n") +
                            (betreutenEintraege.isEmpty()
                                 ? QString()
                                 : QStringLiteral("Aus dem Backup kopierte Belegdateien: %1\n").arg(betreutenEintraege.size())) +
                            QStringLiteral("XML-Dateien im DATA-Ordner: ") + QString::number(xmlDateienIn(dir).size()) +
                            QStringLiteral("\n") + sicherungsZeile(tausch.sicherung) +
                            QStringLiteral("\nBitte kurz kontrollieren, ob die Betreuten vom Backup angezeigt werden.") +
                            QStringLiteral("\n\n") + SchluesselSicherungHinweis();
}
