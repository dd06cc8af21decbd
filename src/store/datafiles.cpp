#include "datafiles.h"

#include "belege.h"
#include "cdshelfer.h"
#include "datamodule.h"
#include "einstellungen.h"
#include "kontenschluessel.h"
#include "fristenkalender.h"
#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "dataset/ladefehler.h"
#include "basis/dateilesen.h"
#include "basis/dateischreiben.h"
#include "protect/protect.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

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

// Files from this size on are read on a thread of their own by LoadAllData.
constexpr qint64 kVorauslesenAb = 1 << 20;

// The wards go first: a detail record entered for a new ward gets the ward's key
// only once the ward is posted.
QList<Dataset *> speicherReihenfolge(TDataModule3 *m) {
    QList<Dataset *> liste;
    if (m->cdsBetreute)
        liste.append(m->cdsBetreute);
    for (QObject *c : m->children()) {
        auto *ds = qobject_cast<Dataset *>(c);
        if (ds && ds != m->cdsBetreute)
            liste.append(ds);
    }
    return liste;
}

bool istInstalliert(const QString &programm) {
    const QString pfad = QDir::cleanPath(QFileInfo(programm).absoluteFilePath());
    for (const QString &system : {QStringLiteral("/usr"), QStringLiteral("/opt")})
        if (pfad == system || pfad.startsWith(system + QLatin1Char('/')))
            return true;
    return false;
}

bool ordnerBeschreibbar(const QString &ordner) {
    const QFileInfo info(ordner);
    if (!info.isDir() || !info.isWritable())
        return false;
    // The rights alone do not tell (a read-only mount): a file is tried.
    QTemporaryFile probe(QDir(ordner).filePath(QStringLiteral(".kuravio-schreibprobe-XXXXXX")));
    return probe.open();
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

DatenOrdnerStatus DatenOrdnerPruefen() {
    const QString programm = ProgrammOrdner();
    const QString daten = QDir(programm).filePath(QStringLiteral("DATA"));
    const QFileInfo datenInfo(daten);
    DatenOrdnerStatus status;
    // An installed program shares its folder with every other program and user (run
    // as root, that folder is even writable): its data live with the user.
    if (istInstalliert(programm)) {
        status.basis = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        return status;
    }
    if (datenInfo.exists()) {
        if (ordnerBeschreibbar(daten)) {
            status.basis = QDir::cleanPath(programm);
            return status;
        }
        // Data the user has must never be replaced by an empty folder elsewhere.
        status.fehler = QStringLiteral("Der Datenordner \"%1\" ist vorhanden, kann aber nicht beschrieben werden.\n\n"
                                       "Bitte die Schreibrechte des Ordners prüfen und das Programm neu starten.")
                            .arg(QDir::toNativeSeparators(daten));
        return status;
    }
    if (!programm.isEmpty() && ordnerBeschreibbar(programm)) {
        status.basis = QDir::cleanPath(programm);
        return status;
    }
    status.basis = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return status;
}

QString BasisOrdner() {
    const DatenOrdnerStatus status = DatenOrdnerPruefen();
    if (!status.basis.isEmpty())
        return status.basis;
    // Refused at start; whoever asks later still gets the folder the data are in.
    return QDir::cleanPath(ProgrammOrdner());
}

QString PortableDataDir() {
    const QString dir = BasisOrdner() + QStringLiteral("/DATA/");
    OrdnerNurFuerBesitzer(dir);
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

QStringList DateienDesDatasets(const Dataset *dataset, const QString &dir) {
    QStringList list = BuildCDSDateiKandidaten(dataset, dir);
    if (dataset && dataset->name() == QStringLiteral("cdsUserDat"))
        AddDateiKandidat(list, mitTrenner(dir) + QStringLiteral("UserDat.xml"));
    return list;
}

QString NeuesteVorhandeneDatei(const QStringList &list) {
    QString ergebnis;
    QDateTime neueste;
    for (const QString &pfad : list) {
        const QFileInfo info(pfad);
        if (!info.isFile() || info.isSymLink())
            continue; // a link is never loaded: its target may lie anywhere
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

// ---- leftovers of killed writes

namespace {
const QString kSicherungsOrdner = QStringLiteral("SicherungsOrdner");
constexpr int kGemerkteSicherungsOrdner = 5;

QStringList gemerkteSicherungsOrdner() {
    QStringList r;
    for (const QString &o : EinstellungLesen(kSicherungsOrdner).value_or(QString()).split(QLatin1Char('|')))
        if (!o.trimmed().isEmpty())
            r.append(o.trimmed());
    return r;
}
} // namespace

void SicherungsOrdnerMerken(const QString &ordner) {
    const QString o = QDir::cleanPath(ordner);
    if (o.isEmpty() || o.contains(QLatin1Char('|')) || o.contains(QLatin1Char('\n')))
        return;
    QStringList liste = gemerkteSicherungsOrdner();
    if (liste.contains(o))
        return;
    liste.prepend(o);
    try {
        EinstellungSetzen(kSicherungsOrdner, liste.mid(0, kGemerkteSicherungsOrdner).join(QLatin1Char('|')));
    } catch (const std::exception &) {
        // Without the note only the clean-up of that folder is missed.
    }
}

int SicherungsResteEntfernen(const QString &dir) {
    // The temporary name of the checked write: a digit, then five letters or digits.
    static const QRegularExpression kTeilArchiv(QStringLiteral("\\.zip\\.[0-9][A-Za-z0-9]{5}$"),
                                                QRegularExpression::CaseInsensitiveOption);
    int entfernt = 0;
    for (const QString &ordner : gemerkteSicherungsOrdner()) {
        const QFileInfoList dateien = QDir(ordner).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo &info : dateien) {
            if (!kTeilArchiv.match(info.fileName()).hasMatch())
                continue;
            // Only what the archive writer starts a file with (or nothing yet) is ours.
            QFile f(info.absoluteFilePath());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray kopf = f.read(2);
            f.close();
            if ((kopf.isEmpty() || kopf == "PK") && f.remove())
                ++entfernt;
        }
    }
    const QFileInfoList reste =
        QDir(dir).entryInfoList({QStringLiteral("_RestoreTemp_*")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &info : reste)
        if (QDir(info.absoluteFilePath()).removeRecursively())
            ++entfernt;
    return entfernt;
}

// ---- load and save

QStringList LoadAllData() {
    QStringList meldungen;
    TDataModule3 *m = DataModule3;
    if (!m)
        return meldungen;
    gLoadAllDataAttempted = true;
    const QString dir = DataDir();
    const QObjectList komponenten = m->children();
    // The files of datasets without sensitive fields (the bookings above all) are read
    // on other threads while the rest loads here: reading a file touches nothing but
    // the file (the leftover temporary files removed below are never one of them),
    // and the datasets are filled on this thread in their usual order.
    std::map<Dataset *, std::future<CompactPacket>> vorausGelesen;
    std::map<Dataset *, QString> dateien; // the file each dataset loads from, looked up once
    for (QObject *c : komponenten) {
        auto *ds = qobject_cast<Dataset *>(c);
        if (!ds || ds->name().isEmpty())
            continue;
        SetzeLadeFehler(*ds, {});
        const QStringList namen = DateienDesDatasets(ds, dir);
        for (const QString &name : namen)
            if (const QString link = VerknuepfungAbgelehnt(name); !link.isEmpty())
                meldungen << QStringLiteral("Fehler beim Laden von ") + ds->name() + QStringLiteral(": ") + link;
            else if (const QString sonder = SonderdateiAbgelehnt(name); !sonder.isEmpty())
                meldungen << QStringLiteral("Fehler beim Laden von ") + ds->name() + QStringLiteral(": ") + sonder;
        const QString datei = dateien[ds] = NeuesteVorhandeneDatei(namen);
        const QFileInfo info(datei);
        if (CdsHatSensibleFelder(ds) || datei.isEmpty() || !info.isFile() || info.size() < kVorauslesenAb)
            continue;
        try {
            vorausGelesen.emplace(ds, std::async(std::launch::async, [datei] { return readDataPacketFileCompact(datei); }));
        } catch (const std::system_error &) {
            // No thread to be had: this file is read when its turn comes.
        }
    }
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
    // And those of a receipt copy, a backup and a restore.
    BelegZwischendateienEntfernen(dir);
    SicherungsResteEntfernen(dir);
    for (QObject *c : komponenten) {
        auto *ds = qobject_cast<Dataset *>(c);
        if (!ds || ds->name().isEmpty())
            continue;
        const QString datei = dateien[ds];
        try {
            if (!datei.isEmpty() && QFileInfo(datei).isFile()) {
                if (ds->isActive())
                    ds->close();
                ErweitereCdsFeldgroessenFuerVerschluesselung(ds);
                XmlFeldbreitenFuerVerschluesselungSichern(datei, ds->name());
                // The file's declarations may have narrowed the sizes again.
                ErweitereCdsFeldgroessenFuerVerschluesselung(ds);
                if (const auto gelesen = vorausGelesen.find(ds); gelesen != vorausGelesen.end())
                    ds->loadFromPacket(gelesen->second.get(), datei);
                else
                    ds->loadFromFile(datei);
                if (CdsHatSensibleFelder(ds))
                    EntschluessleSensibleFelder(ds); // every record, whatever the filter
                meldungen += ds->loadWarnings();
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
            const QString text = QStringLiteral("Fehler beim Laden von ") + ds->name() + QStringLiteral(": ") + failureText(e);
            meldungen << text;
            // A file that did not load stays as it lies: the dataset stays closed and
            // refuses every change with this text, so that no save replaces it.
            if (!datei.isEmpty()) {
                if (ds->isActive())
                    ds->close();
                SetzeLadeFehler(*ds, text);
            }
        }
    }
    // Accounts stored by versions that gave none get their key now; the next save keeps it.
    int nummeriert = 0;
    try {
        nummeriert = KontenOhneSchluesselNummerieren(*m);
    } catch (const std::exception &e) {
        meldungen << QStringLiteral("Fehler beim Nummerieren der Konten: ") + failureText(e);
    }
    setzeKontenBeimLadenNummeriert(nummeriert);
    return meldungen;
}

bool SaveAllData(QStringList *fehler) {
    TDataModule3 *m = DataModule3;
    if (!m)
        return true;
    const QString dir = DataDir();
    // Each dataset is read here and its files written on a thread of its own, so that
    // the large ones are composed and written while the others are prepared.
    struct Schritt {
        Dataset *ds;
        QStringList ziele;
        qint64 groesse = 0; // of its file as it lies, to start the largest first
        std::unique_ptr<GeschuetzterSchreibvorgang> vorgang;
        std::thread schreiber;
        QString fehler;
    };
    std::vector<Schritt> schritte;
    schritte.reserve(size_t(m->children().size()));
    // Every pending record is posted first, in the order above (a post may touch other
    // datasets, which are read only afterwards).
    for (Dataset *ds : speicherReihenfolge(m)) {
        if (ds->name().isEmpty() || !ds->isActive())
            continue;
        Schritt &s = schritte.emplace_back(Schritt{ds, {}, 0, nullptr, {}, {}});
        try {
            PostIfNeeded(ds);
            s.ziele = DateienDesDatasets(ds, dir);
            if (!s.ziele.isEmpty())
                s.groesse = QFileInfo(s.ziele.constFirst()).size();
        } catch (const std::exception &e) {
            s.fehler = failureText(e);
        }
    }
    // The largest files are started first: their writing takes longest.
    std::vector<Schritt *> start;
    for (Schritt &s : schritte)
        if (s.fehler.isEmpty())
            start.push_back(&s);
    std::stable_sort(start.begin(), start.end(), [](const Schritt *a, const Schritt *b) { return a->groesse > b->groesse; });
    for (Schritt *s : start) {
        try {
            // Files that already hold exactly these records are not written again.
            if (UnveraendertGeschrieben(s->ds, s->ziele))
                continue;
            s->vorgang = std::make_unique<GeschuetzterSchreibvorgang>(s->ds, s->ziele);
            try {
                s->schreiber = std::thread([v = s->vorgang.get()] { v->schreiben(); });
            } catch (const std::system_error &) {
                s->vorgang->schreiben(); // no thread to be had: written here
            }
        } catch (const std::exception &e) {
            s->fehler = failureText(e);
        }
    }
    QStringList gesammelt;
    for (Schritt &s : schritte) {
        if (s.schreiber.joinable())
            s.schreiber.join();
        try {
            if (s.vorgang)
                s.vorgang->abschliessen();
        } catch (const std::exception &e) {
            s.fehler = failureText(e);
        }
        if (!s.fehler.isEmpty())
            gesammelt << QStringLiteral("Fehler beim Speichern von ") + s.ds->name() + QStringLiteral(": ") + s.fehler;
    }
    // Receipt files of removed records go once their removal is on disk.
    gesammelt += VorgemerkteBelegdateienLoeschen(*m, dir);
    // The guardian's calendar follows the saved deadlines.
    if (const QString text = FristenKalenderAktualisieren(); !text.isEmpty())
        gesammelt << text;
    if (fehler)
        *fehler += gesammelt;
    return gesammelt.isEmpty();
}

QStringList SpeichereGeaenderteDaten() {
    QStringList fehler;
    TDataModule3 *m = DataModule3;
    if (!m)
        return fehler;
    const QString dir = DataDir();
    for (Dataset *ds : speicherReihenfolge(m)) {
        // A record being typed stays with the user; it is written after its post.
        if (ds->name().isEmpty() || istEditiert(ds) || !HatUngesicherteAenderungen(ds))
            continue;
        try {
            SpeichereDatasetGeschuetzt(ds, DateienDesDatasets(ds, dir));
        } catch (const std::exception &e) {
            fehler.append(QStringLiteral("Fehler beim Speichern von ") + ds->name() + QStringLiteral(": ") +
                          failureText(e));
        }
    }
    fehler.append(VorgemerkteBelegdateienLoeschen(*m, dir));
    return fehler;
}

void PostIfNeeded(Dataset *dataset) {
    if (!dataset || !dataset->isActive())
        return;
    Dataset *betreute = DataModule3 ? DataModule3->cdsBetreute : nullptr;
    // A detail record of a ward being entered needs the ward's key: the ward is posted
    // first; when it cannot be, the detail record is not posted without a ward either.
    if (istEditiert(dataset) && betreute && betreute != dataset && istEditiert(betreute) &&
        dataset->findField(QStringLiteral("BetreuteID")))
        betreute->post();
    try {
        if (istEditiert(dataset)) {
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
