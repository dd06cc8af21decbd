#include "datafiles.h"

#include "cdshelfer.h"
#include "datamodule.h"
#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "protect/protect.h"
#include "ui/services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

bool gLoadAllDataAttempted = false;

namespace {

QString &programmOrdnerFuerTests() {
    static QString ordner;
    return ordner;
}

QString mitTrenner(QString dir) {
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

bool istEditiert(const Dataset *ds) {
    return ds->state() == DatasetState::Edit || ds->state() == DatasetState::Insert;
}

// Unprotects every record: filter and ward link are off for the walk and come back
// afterwards, also when the walk fails.
void entschluessleAlleSaetze(Dataset *ds) {
    const TCDSFilterMerker merker = FilterMerkenUndAusschalten(ds);
    try {
        EntschluessleSensibleFelder(ds);
    } catch (...) {
        FilterWiederherstellen(merker);
        throw;
    }
    FilterWiederherstellen(merker);
}

// Sensitive values are stored in protected form, which needs this many characters.
constexpr int kSensibleBreite = 1024;

// A dataset still open from the packet stored with the data module has that packet's
// columns, and the accounts' IBAN and BIC columns there are too narrow for the
// protected form: the next save would fail. Such columns are widened, keeping the records.
void sensibleSpaltenVerbreitern(Dataset *ds) {
    if (!CdsHatSensibleFelder(ds))
        return;
    DataPacket paket = ds->toPacket();
    bool verbreitert = false;
    for (FieldDef &def : paket.fields) {
        if ((def.type != FieldType::String && def.type != FieldType::WideString) ||
            !IstSensiblesFeldName(ds->name(), def.name))
            continue;
        const Field *feld = ds->findField(def.name);
        const int breite = std::max(feld ? feld->size() : 0, kSensibleBreite);
        if (def.size < breite) {
            def.size = breite;
            verbreitert = true;
        }
    }
    if (!verbreitert)
        return;
    ds->close();
    ErweitereCdsFeldgroessenFuerVerschluesselung(ds);
    ds->loadFromPacket(std::move(paket));
}

// The filter a save switches off and puts back afterwards. (The protection walks
// themselves also lift the ward link, so that no record stays plain in the file.)
struct SpeicherAnsicht {
    Dataset *ds;
    bool filtered;
    QString filter;
    FilterOptions optionen;
    Bookmark position;

    explicit SpeicherAnsicht(Dataset *d)
        : ds(d), filtered(d->isFiltered()), filter(d->filter()), optionen(d->filterOptions()) {
        if (!d->isEmpty())
            position = d->getBookmark();
    }

    void filterAus() {
        if (ds->isFiltered())
            ds->setFiltered(false);
    }

    void wiederherstellen() {
        const bool umgeschaltet = filtered != ds->isFiltered();
        if (ds->filter() != filter)
            ds->setFilter(filter);
        if (ds->filterOptions() != optionen)
            ds->setFilterOptions(optionen);
        if (ds->isFiltered() != filtered)
            ds->setFiltered(filtered);
        // Switching the filter moves to the first record; the user keeps the row he was on.
        if (umgeschaltet && !position.isNull() && ds->bookmarkValid(position) &&
            ds->getBookmark().recordId != position.recordId)
            ds->gotoBookmark(position);
    }
};

void speichereDataset(Dataset *ds, const QString &dir) {
    const QStringList ziele = BuildCDSDateiKandidaten(ds, dir);
    PostIfNeeded(ds);
    SpeicherAnsicht ansicht(ds);
    const bool sensibel = CdsHatSensibleFelder(ds);

    ds->disableControls();
    try {
        ansicht.filterAus();
        if (sensibel)
            VerschluessleSensibleFelder(ds);
        for (const QString &ziel : ziele) {
            if (ziel.trimmed().isEmpty())
                continue;
            QDir().mkpath(QFileInfo(ziel).absolutePath());
            if (sensibel)
                BackupDateiWennKlartextVorhanden(ziel);
            ds->saveToFile(ziel, XmlFormat::Utf8);
        }
        if (ds->changeCount() > 0)
            ds->mergeChangeLog();
        if (sensibel)
            EntschluessleSensibleFelder(ds);
        ansicht.wiederherstellen();
    } catch (...) {
        // The values in memory must be plain again and the view as before, whatever failed.
        if (sensibel) {
            try {
                EntschluessleSensibleFelder(ds);
            } catch (...) {
            }
        }
        try {
            ansicht.wiederherstellen();
        } catch (...) {
        }
        ds->enableControls();
        throw;
    }
    ds->enableControls();
}

} // namespace

// ---- folders

QString ProgrammOrdner() {
    const QString &fuerTests = programmOrdnerFuerTests();
    if (!fuerTests.isEmpty())
        return QDir::cleanPath(fuerTests);
    return QCoreApplication::applicationDirPath();
}

void setProgrammOrdnerForTesting(const QString &folder) { programmOrdnerFuerTests() = folder; }

QString BasisOrdner() {
    const QString programm = ProgrammOrdner();
    const QFileInfo info(programm);
    if (!programm.isEmpty() && info.isDir() && info.isWritable())
        return QDir::cleanPath(programm);
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString PortableDataDir() {
    const QString dir = BasisOrdner() + QStringLiteral("/DATA/");
    QDir().mkpath(dir);
    return dir;
}

QString DataDir() { return PortableDataDir(); }

// ---- file names

void SetPortableFileName(Dataset *dataset, const QString &fileName) {
    if (!dataset || dataset->isActive())
        return;
    dataset->setFileName(PortableDataDir() + fileName);
}

void SetPortableDataFileNames() {
    TDataModule3 *m = DataModule3;
    if (!m)
        return;
    SetPortableFileName(m->cdsAmtsgericht, QStringLiteral("cdsAmtsgericht.xml"));
    SetPortableFileName(m->cdsEinrichtung, QStringLiteral("cdsEinrichtung.xml"));
    SetPortableFileName(m->cdsBetreute, QStringLiteral("cdsBetreute.xml"));
    SetPortableFileName(m->cdsFinanzen, QStringLiteral("cdsFinanzen.xml"));
    SetPortableFileName(m->cdsBericht, QStringLiteral("cdsBericht.xml"));
    SetPortableFileName(m->cdsRechLegung, QStringLiteral("cdsRechLegung.xml"));
    SetPortableFileName(m->cdsUserDat, QStringLiteral("cdsUserDat.xml"));
    SetPortableFileName(m->cdsLogin, QStringLiteral("Login.xml"));
    SetPortableFileName(m->cdsBuchgProtok, QStringLiteral("cdsRechnungBuchung.xml"));
    SetPortableFileName(m->cdsVermoegen, QStringLiteral("cdsVermoegen.xml"));
    SetPortableFileName(m->cdsKonten, QStringLiteral("Konten.xml"));
    SetPortableFileName(m->cdsPAVerfuegung, QStringLiteral("cdsPAVerfuegung.xml"));
}

// ---- candidates

bool PfadIstAbsolut(const QString &path) {
    const QString p = path.trimmed();
    if (p.startsWith(QLatin1Char('/')) || p.startsWith(QStringLiteral("\\\\")))
        return true;
    return p.size() > 2 && p.at(1) == QLatin1Char(':') && p.at(2) == QLatin1Char('\\');
}

void AddDateiKandidat(QStringList &list, const QString &path) {
    const QString p = path.trimmed();
    if (p.isEmpty() || list.contains(p, Qt::CaseInsensitive))
        return;
    list.append(p);
}

QStringList BuildCDSDateiKandidaten(const Dataset *dataset, const QString &dir) {
    QStringList list;
    if (!dataset)
        return list;
    const QString roh = dataset->fileName().trimmed();
    const QString datei = QString(roh).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString name = dataset->name();
    const QString d = mitTrenner(dir);

    if (!datei.isEmpty())
        AddDateiKandidat(list, PfadIstAbsolut(roh) ? datei : d + datei);
    if (!name.isEmpty())
        AddDateiKandidat(list, d + name + QStringLiteral(".xml"));
    if (!datei.isEmpty())
        AddDateiKandidat(list, d + datei.section(QLatin1Char('/'), -1));
    return list;
}

QString NeuesteVorhandeneDatei(const QStringList &list) {
    QString ergebnis;
    QDateTime neueste;
    for (const QString &pfad : list) {
        const QFileInfo info(pfad);
        if (!info.isFile())
            continue;
        const QDateTime zeit = info.lastModified();
        if (!zeit.isValid()) {
            if (ergebnis.isEmpty())
                ergebnis = pfad;
            continue;
        }
        if (ergebnis.isEmpty() || !neueste.isValid() || zeit > neueste) {
            ergebnis = pfad;
            neueste = zeit;
        }
    }
    return ergebnis;
}

// ---- load and save

void LoadAllData() {
    TDataModule3 *m = DataModule3;
    if (!m)
        return;
    gLoadAllDataAttempted = true;
    const QString dir = DataDir();
    const QObjectList komponenten = m->children();
    // Temporary files of a save that was killed midway are removed before anything loads.
    QSet<QString> aufgeraeumt;
    for (QObject *c : komponenten) {
        auto *ds = qobject_cast<Dataset *>(c);
        if (!ds || ds->name().isEmpty())
            continue;
        for (const QString &pfad : BuildCDSDateiKandidaten(ds, dir)) {
            const QString ordner = QFileInfo(pfad).absolutePath();
            if (!aufgeraeumt.contains(ordner) && QFileInfo(ordner).isDir()) {
                aufgeraeumt.insert(ordner);
                removeLeftoverTempFiles(ordner);
            }
        }
    }
    for (QObject *c : komponenten) {
        auto *ds = qobject_cast<Dataset *>(c);
        if (!ds || ds->name().isEmpty())
            continue;
        try {
            const QString datei = NeuesteVorhandeneDatei(BuildCDSDateiKandidaten(ds, dir));
            if (!datei.isEmpty() && QFileInfo(datei).isFile()) {
                if (ds->isActive())
                    ds->close();
                ErweitereCdsFeldgroessenFuerVerschluesselung(ds);
                XmlFeldbreitenFuerVerschluesselungSichern(datei, ds->name());
                // The file's declarations may have narrowed the sizes again.
                ErweitereCdsFeldgroessenFuerVerschluesselung(ds);
                ds->loadFromFile(datei);
                if (CdsHatSensibleFelder(ds))
                    entschluessleAlleSaetze(ds);
            } else if (!ds->isActive()) {
                ErweitereCdsFeldgroessenFuerVerschluesselung(ds);
                try {
                    ds->createDataSet();
                } catch (const std::exception &) {
                    // A dataset that cannot even open empty stays closed; its commands
                    // see a closed dataset and do nothing.
                }
            } else {
                sensibleSpaltenVerbreitern(ds);
            }
        } catch (const std::exception &e) {
            messages().showMessage(QStringLiteral("Fehler beim Laden von ") + ds->name() + QStringLiteral(": ") +
                                   failureText(e));
        }
    }
}

void SaveAllData() {
    TDataModule3 *m = DataModule3;
    if (!m)
        return;
    const QString dir = DataDir();
    const QObjectList komponenten = m->children();
    for (QObject *c : komponenten) {
        auto *ds = qobject_cast<Dataset *>(c);
        if (!ds || ds->name().isEmpty() || !ds->isActive())
            continue;
        try {
            speichereDataset(ds, dir);
        } catch (const std::exception &e) {
            messages().showMessage(QStringLiteral("Fehler beim Speichern von ") + ds->name() + QStringLiteral(": ") +
                                   failureText(e));
        }
    }
}

void PostIfNeeded(Dataset *dataset) {
    if (!dataset || !dataset->isActive())
        return;
    try {
        if (istEditiert(dataset)) {
            Dataset *betreute = DataModule3 ? DataModule3->cdsBetreute : nullptr;
            if (betreute && betreute->isActive() && !betreute->isEmpty()) {
                const Field *id = betreute->findField(QStringLiteral("BetreuteID"));
                if (id && !id->isNull()) {
                    Field *f = dataset->findField(QStringLiteral("BetreuteID"));
                    if (f && !f->isReadOnly() && f->isNull())
                        f->setValue(id->value());
                }
            }
        }
        dataset->checkBrowseMode();
    } catch (const std::exception &) {
        // Nothing is pending any more when the dataset left edit mode on the way.
        if (istEditiert(dataset))
            dataset->post();
    }
}
