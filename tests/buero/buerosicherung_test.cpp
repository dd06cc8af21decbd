// The XML backup of the office database: a whole data folder moved in and backed up
// from the office gives the files of the folder's own backup; such a backup restored
// into an empty office database gives the same rows.
#include "buero/buerodatenhaltung.h"
#include "buero/bueroschluessel.h"
#include "buero/buerosicherung.h"
#include "buerotest.h"

#include "basis/zipfile.h"
#include "beispieldaten.h"
#include "datensaetze.h"
#include "fakeservices.h"
#include "platform/protection.h"
#include "store/store.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>

namespace {

// The office database of a data module's datasets, with `rolle` (Anna) as its guardian.
QString neueBuerodatenbank(testsupport::PgCluster &c, TDataModule3 &modul, const QString &rolle = QStringLiteral("anna")) {
    const QString db = c.neueDatenbank();
    buero::PgVerbindung verwalter(c.verbindung(testsupport::PgCluster::verwalter(), db));
    QList<buero::Tabelle> tabellen;
    for (const auto &[ds, t] : buero::tabellenDesModuls(modul))
        tabellen << t;
    buero::legeSchemaAn(verwalter, tabellen);
    buero::legePersonAn(verwalter, rolle, buero::PersonArt::Betreuer, QStringLiteral("Anna Albers"));
    return db;
}

// Every row of every office table as Anna reads it, sensitive values opened.
QStringList alleZeilen(buero::PgVerbindung &v, TDataModule3 &modul, const buero::BueroSchluessel &schluessel) {
    QStringList aus;
    for (const auto &[ds, t] : buero::tabellenDesModuls(modul))
        for (const buero::ServerSatz &s : buero::leseTabelle(v, t)) {
            QStringList werte{t.dataset};
            for (int i = 0; i < s.werte.size(); ++i)
                werte << (t.sensibel.contains(t.felder[i].name)
                              ? buero::oeffneWert(schluessel, t.dataset + QLatin1Char('.') + t.felder[i].name, s.werte[i].toString())
                                    .value_or(QStringLiteral("<zu>"))
                              : s.werte[i].toString());
            aus << werte.join(QLatin1Char('|'));
        }
    return aus;
}

} // namespace

class BueroSicherungTest : public BueroTest {
protected:
    void SetUp() override {
        BueroTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ohneGrundbuero();
        programm = testsupport::freshDir(QStringLiteral("programm"));
        setProgrammOrdnerForTesting(programm);
    }

    QString programm;
    RecordingMessages meldungen;
};

TEST_F(BueroSicherungTest, SicherungDerBuerodatenbankGleichtDerDesDatenordnersUndStelltGleicheZeilenHer) {
    // A data folder with two records of every stored type in each office dataset.
    auto ordner = std::make_unique<TDataModule3>();
    LoadAllData();
    int datasets = 0;
    for (const auto &[ds, t] : buero::tabellenDesModuls(*ordner)) {
        fuelleMitBeispielen(ds);
        ++datasets;
    }
    ASSERT_GE(datasets, 10);
    ASSERT_TRUE(SaveAllData());
    ASSERT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    // The folder's backup holds every "*.xml" directly in the data folder, as it is
    // (its sensitive values are protected already).
    const QString daten = DataDir();
    QMap<QString, QByteArray> ordnerSicherung;
    for (const QString &name : QDir(daten).entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden, QDir::Name))
        ordnerSicherung.insert(name, testsupport::readAll(daten + name));

    // Moved into an empty office database, loaded there by a second program, backed up.
    const buero::BueroSchluessel schluessel(protection::newKey());
    const QString buero1 = neueBuerodatenbank(*cluster(), *ordner);
    buero::PgVerbindung anna(cluster()->verbindung(QStringLiteral("anna"), buero1));
    buero::uebertrageInBuerodatenbank(anna, buero::tabellenDesModuls(*ordner), schluessel);
    ordner.reset();
    // As the program in the office mode: the login and the profile from this computer's
    // data folder, everything else from the office.
    auto modul = std::make_unique<TDataModule3>();
    gLoadAllDataAttempted = false;
    LoadAllData();
    buero::BueroDatenhaltung haltung(std::make_unique<buero::PgVerbindung>(cluster()->verbindung(QStringLiteral("anna"), buero1)),
                                     *modul, schluessel);
    haltung.ladeAlles();
    ASSERT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    const QString archiv = testsupport::freshDir(QStringLiteral("sicherung")) + QStringLiteral("/XML_Backup.zip");
    EXPECT_EQ(buero::schreibeBueroXmlBackup(*modul, archiv), ordnerSicherung.size());

    // The same files, byte for byte but for the random part of each protected value.
    const ZipReader zip(archiv);
    QStringList namen;
    for (const ZipEntryInfo &e : zip.entries())
        namen << e.name;
    EXPECT_EQ(namen, ordnerSicherung.keys());
    int geschuetzt = 0;
    for (const QString &name : ordnerSicherung.keys()) {
        SCOPED_TRACE(name.toStdString());
        if (!namen.contains(name))
            continue;
        const QByteArray bytes = zip.read(name);
        EXPECT_TRUE(ohneSchutzwerte(bytes) == ohneSchutzwerte(ordnerSicherung.value(name)));
        EXPECT_EQ(klartexteDer(parseDataPacket(bytes, name)), klartexteDer(parseDataPacket(ordnerSicherung.value(name), name)));
        geschuetzt += bytes.contains("ENC:v1:");
    }
    EXPECT_GT(geschuetzt, 0) << "die geschützten Werte wurden mit verglichen";
    EXPECT_EQ(QFile::permissions(archiv) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_EQ(QDir(QFileInfo(archiv).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("XML_Backup.zip")})
        << "kein Arbeitsordner bleibt liegen";

    // Restored into an empty office database: the same rows.
    auto drittes = std::make_unique<TDataModule3>();
    // Another office of the server: its guardian has a login of her own there.
    const QString buero2 = neueBuerodatenbank(*cluster(), *drittes, QStringLiteral("anna2"));
    buero::PgVerbindung anna2(cluster()->verbindung(QStringLiteral("anna2"), buero2));
    const auto anzahl = buero::stelleBueroXmlBackupWiederHer(anna2, *drittes, schluessel, archiv);
    EXPECT_EQ(anzahl.size(), datasets);
    EXPECT_EQ(anzahl.first(), qMakePair(QStringLiteral("cdsBetreute"), 2));
    const QStringList vorher = alleZeilen(anna, *modul, schluessel);
    EXPECT_EQ(vorher.size(), 2 * datasets);
    EXPECT_EQ(alleZeilen(anna2, *drittes, schluessel), vorher);
    // Into an office database that is not empty, nothing.
    EXPECT_THROW(buero::stelleBueroXmlBackupWiederHer(anna2, *drittes, schluessel, archiv), AppError);
}

TEST_F(BueroSicherungTest, UnbrauchbaresBackupUebertraegtNichts) {
    auto modul = std::make_unique<TDataModule3>();
    const QString buero = neueBuerodatenbank(*cluster(), *modul);
    buero::PgVerbindung anna(cluster()->verbindung(QStringLiteral("anna"), buero));
    const QString ordner = testsupport::freshDir(QStringLiteral("kaputt"));
    testsupport::writeAll(ordner + QStringLiteral("/kein.zip"), "kein Archiv");
    {
        ZipWriter zip(ordner + QStringLiteral("/defekt.zip"));
        zip.addBytes(QStringLiteral("cdsBetreute.xml"), "<DATAPACKET kaputt", ZipMethod::Deflated);
        zip.close();
    }
    const struct {
        const char *archiv, *meldung;
    } faelle[] = {{"kein.zip", ""}, {"defekt.zip", "Die Datei „cdsBetreute.xml“ im Backup ist keine lesbare Datendatei"}};
    for (const auto &fall : faelle) {
        SCOPED_TRACE(fall.archiv);
        try {
            buero::stelleBueroXmlBackupWiederHer(anna, *modul, buero::BueroSchluessel(protection::newKey()),
                                                 ordner + QLatin1Char('/') + QString::fromLatin1(fall.archiv));
            ADD_FAILURE() << "keine Ablehnung";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().startsWith(QString::fromUtf8(fall.meldung))) << e.text().toStdString();
        }
        EXPECT_EQ(cluster()->psql(testsupport::PgCluster::verwalter(), buero, QStringLiteral("SELECT count(*) FROM cdsbetreute")),
                  QStringLiteral("0"));
    }
    EXPECT_EQ(QDir(ordner).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2) << "kein Arbeitsordner bleibt";
}
