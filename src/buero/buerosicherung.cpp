#include "buerosicherung.h"

#include "basis/apperror.h"
#include "basis/zipfile.h"
#include "buerodatenhaltung.h"
#include "dataset/dataset.h"
#include "protect/protect.h"
#include "store/datafiles.h"
#include "store/datamodule.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace buero {

namespace {

// The files a dataset has directly in the data folder `ordner` (the backup holds
// those), by the data folder's own rule for a dataset's files.
QStringList dateienImOrdner(const Dataset *ds, const QString &ordner) {
    QStringList aus;
    const QString basis = QDir::cleanPath(ordner);
    for (const QString &pfad : DateienDesDatasets(ds, ordner))
        if (QFileInfo(pfad).absolutePath() == basis)
            aus << pfad;
    return aus;
}

// A private folder beside `datei` for the files on their way into or out of an
// archive; removed at the end of its scope.
QTemporaryDir arbeitsordnerBei(const QString &datei) {
    QTemporaryDir ordner(QFileInfo(datei).absolutePath() + QStringLiteral("/.kuravio-sicherung-XXXXXX"));
    if (!ordner.isValid())
        throw AppError(QStringLiteral("Neben %1 kann kein Arbeitsordner angelegt werden: %2")
                           .arg(QDir::toNativeSeparators(datei), ordner.errorString()));
    return ordner;
}

} // namespace

int schreibeBueroXmlBackup(TDataModule3 &modul, const QString &zipDatei) {
    const QTemporaryDir ordner = arbeitsordnerBei(zipDatei);
    QList<Dataset *> datasets;
    for (const auto &[ds, t] : tabellenDesModuls(modul))
        datasets << ds;
    // This computer's login and the person's profile stay in the data folder in the
    // office mode; the backup holds them as the folder's does, so that it restores into
    // a data folder whole.
    datasets << modul.cdsLogin << modul.cdsUserDat;
    for (Dataset *ds : datasets)
        if (ds && ds->isActive())
            SpeichereDatasetGeschuetzt(ds, dateienImOrdner(ds, ordner.path()));
    // As the data folder's backup: every "*.xml" directly in the folder, by name.
    const QStringList dateien = QDir(ordner.path()).entryList({QStringLiteral("*.xml")},
                                                              QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    ZipWriter zip(zipDatei);
    zip.setOwnerOnly(true);
    for (const QString &name : dateien)
        zip.addFile(name, ordner.filePath(name), ZipMethod::Deflated);
    zip.close();
    return int(dateien.size());
}

QList<QPair<QString, int>> stelleBueroXmlBackupWiederHer(PgVerbindung &v, TDataModule3 &modul, const BueroSchluessel &bueroSchluessel,
                                                          const QString &zipDatei) {
    const QTemporaryDir ordner = arbeitsordnerBei(zipDatei);
    {
        const ZipReader zip(zipDatei);
        zip.checkUntrusted(kRestoreMaxEintraege, kRestoreMaxGesamtgroesse);
        zip.extractAll(ordner.path());
    }
    const auto tabellen = tabellenDesModuls(modul);
    for (const auto &[ds, t] : tabellen) {
        const QString datei = NeuesteVorhandeneDatei(dateienImOrdner(ds, ordner.path()));
        if (ds->isActive())
            ds->close();
        ErweitereCdsFeldgroessenFuerVerschluesselung(ds);
        try {
            if (datei.isEmpty()) {
                ds->createDataSet();
                continue;
            }
            // As the data folder's loading: a file of an older version may declare sensitive columns too narrow.
            XmlFeldbreitenFuerVerschluesselungSichern(datei, ds->name());
            ErweitereCdsFeldgroessenFuerVerschluesselung(ds);
            ds->loadFromFile(datei);
        } catch (const AppError &e) {
            throw AppError(QStringLiteral("Die Datei „%1“ im Backup ist keine lesbare Datendatei; es wurde nichts übertragen.\n%2")
                               .arg(QFileInfo(datei).fileName(), e.text()));
        }
        if (CdsHatSensibleFelder(ds))
            EntschluessleSensibleFelder(ds);
    }
    return uebertrageInBuerodatenbank(v, tabellen, bueroSchluessel);
}

} // namespace buero
