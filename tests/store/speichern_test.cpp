// The one protected write and what rests on it: owner-only files and folders, the
// save of the changed datasets only (the autosave), a failed write that stays
// pending until it succeeds, the wards written before their details, the data
// folder rule, and new detail records of a ward that is still being entered.
#include "storetest.h"

#include "basis/apperror.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using SpeichernTest = StoreTest;

int modus(const QString &pfad) {
    struct stat st {};
    if (::stat(QFile::encodeName(pfad).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// The values of one field in every record of a dataset file.
QVariantList werteInDatei(const QString &pfad, const QString &feld) {
    const DataPacket p = readDataPacketFile(pfad);
    QVariantList werte;
    for (qsizetype i = 0; i < p.fields.size(); ++i)
        if (p.fields.at(i).name == feld)
            for (const auto &row : p.rows)
                werte << row.at(i);
    return werte;
}

// Sets the umask for one test and puts the old one back.
struct Umask {
    explicit Umask(mode_t neu) : alt(::umask(neu)) {}
    ~Umask() { ::umask(alt); }
    mode_t alt;
};

void neuerBetreuter(Dataset *betreute, const QString &nachname) {
    betreute->append();
    betreute->fieldByName("Nachname")->setValue(nachname);
    betreute->post();
}

TEST_F(SpeichernTest, FilesAndFoldersAreOwnerOnlyWhateverTheUmask) {
    Umask offen(0);
    LoadAllData();
    neuerBetreuter(m().cdsBetreute, "Albers");
    // A file of an earlier version, readable by everyone, is tightened by the next write.
    testsupport::writeAll(daten + "cdsBericht.xml", "");
    QFile::setPermissions(daten + "cdsBericht.xml", QFileDevice::Permissions(0x6666));
    ASSERT_TRUE(SaveAllData());
    EXPECT_EQ(modus(daten), 0700);
    EXPECT_EQ(modus(daten + "DATA"), 0700); // the accounts' first candidate lies in a sub-folder
    for (const char *datei : {"cdsBetreute.xml", "Login.xml", "cdsLogin.xml", "cdsBericht.xml", "DATA/Konten.xml"})
        EXPECT_EQ(modus(daten + datei), 0600) << datei;
}

TEST_F(SpeichernTest, AWiderDataFolderIsTightenedWithEverythingBelowIt) {
    const QString ordner = testsupport::freshDir("weit");
    QDir().mkpath(ordner + "/sicherung");
    testsupport::writeAll(ordner + "/cdsBetreute.xml", "x");
    testsupport::writeAll(ordner + "/sicherung/alt.xml", "x");
    QFile::setPermissions(ordner, QFileDevice::Permissions(0x7755));
    QFile::setPermissions(ordner + "/sicherung", QFileDevice::Permissions(0x7755));
    QFile::setPermissions(ordner + "/cdsBetreute.xml", QFileDevice::Permissions(0x6644));
    QFile::setPermissions(ordner + "/sicherung/alt.xml", QFileDevice::Permissions(0x6666));

    RechteUnterOrdnerEinschraenken(ordner);
    EXPECT_EQ(modus(ordner), 0700);
    EXPECT_EQ(modus(ordner + "/sicherung"), 0700);
    EXPECT_EQ(modus(ordner + "/cdsBetreute.xml"), 0600);
    EXPECT_EQ(modus(ordner + "/sicherung/alt.xml"), 0600);
    EXPECT_EQ(testsupport::readAll(ordner + "/cdsBetreute.xml"), "x"); // contents untouched
}

TEST_F(SpeichernTest, OnlyChangedDatasetsAreWrittenAndAFailedWriteStaysPending) {
    LoadAllData();
    zweiBetreute();
    ASSERT_TRUE(SaveAllData());
    // Every dataset is written now; mark the files to see which ones are written again.
    const QStringList alle = QDir(daten).entryList({"*.xml"}, QDir::Files);
    for (const QString &datei : alle)
        testsupport::writeAll(daten + datei, "unveraendert");
    EXPECT_TRUE(SpeichereGeaenderteDaten().isEmpty());
    for (const QString &datei : alle)
        EXPECT_EQ(testsupport::readAll(daten + datei), "unveraendert") << qPrintable(datei);

    SyncAllDetailsToCurrentBetreute(); // ward 3
    m().cdsFinanzen->append();
    m().cdsFinanzenGiroIBAN->setValue("DE02120300000000202051");
    m().cdsFinanzen->post();
    m().cdsBericht->append(); // still being typed: waits for its post
    m().cdsBerichtSonstiges->setValue("Notiz");
    QFile::remove(daten + "cdsFinanzen.xml");
    QDir().mkpath(daten + "cdsFinanzen.xml"); // a folder in the way

    const QStringList fehler = SpeichereGeaenderteDaten();
    ASSERT_EQ(fehler.size(), 1) << qPrintable(fehler.join('|'));
    EXPECT_TRUE(fehler.first().startsWith("Fehler beim Speichern von cdsFinanzen: ")) << qPrintable(fehler.first());
    EXPECT_TRUE(meldungen.log.isEmpty()); // the caller decides what to show
    EXPECT_TRUE(HatUngesicherteAenderungen(m().cdsFinanzen));
    EXPECT_EQ(m().cdsFinanzenGiroIBAN->asString(), "DE02120300000000202051"); // plain in memory
    EXPECT_EQ(m().cdsBericht->state(), DatasetState::Insert);
    for (const QString &datei : alle) {
        if (datei != "cdsFinanzen.xml") {
            EXPECT_EQ(testsupport::readAll(daten + datei), "unveraendert") << qPrintable(datei);
        }
    }

    // The next try after the obstacle is gone writes it, protected.
    QDir(daten + "cdsFinanzen.xml").removeRecursively();
    m().cdsBericht->post();
    EXPECT_TRUE(SpeichereGeaenderteDaten().isEmpty());
    EXPECT_FALSE(HatUngesicherteAenderungen(m().cdsFinanzen));
    EXPECT_FALSE(HatUngesicherteAenderungen(m().cdsBericht));
    const QByteArray finanzen = testsupport::readAll(daten + "cdsFinanzen.xml");
    EXPECT_TRUE(finanzen.contains("ENC:v1:"));
    EXPECT_FALSE(finanzen.contains("DE02120300000000202051"));
    EXPECT_EQ(werteInDatei(daten + "cdsBericht.xml", "Sonstiges"), QVariantList({"Notiz"}));
    EXPECT_EQ(testsupport::readAll(daten + "cdsBetreute.xml"), "unveraendert");
}

// The file's identity and time: a write replaces the file, so both change.
QString stempel(const QString &pfad) {
    struct stat st {};
    if (::stat(QFile::encodeName(pfad).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1/%2.%3").arg(quint64(st.st_ino)).arg(qint64(st.st_mtim.tv_sec)).arg(qint64(st.st_mtim.tv_nsec));
}

TEST_F(SpeichernTest, SavingAllWritesAgainOnlyWhatChangedInMemoryOrOnDisk) {
    LoadAllData();
    zweiBetreute();
    ASSERT_TRUE(SaveAllData());
    const QStringList alle = QDir(daten).entryList({"*.xml"}, QDir::Files);
    ASSERT_TRUE(alle.contains("cdsBetreute.xml") && alle.contains("cdsBericht.xml"));
    QMap<QString, QString> vorher;
    for (const QString &datei : alle)
        vorher[datei] = stempel(daten + datei);
    auto neuGeschrieben = [&] {
        QStringList liste;
        for (const QString &datei : alle)
            if (stempel(daten + datei) != vorher[datei])
                liste << datei;
        for (const QString &datei : alle)
            vorher[datei] = stempel(daten + datei);
        return liste;
    };

    ASSERT_TRUE(SaveAllData());
    EXPECT_EQ(neuGeschrieben(), QStringList());

    // A change in memory: that dataset (and only it) is written.
    m().cdsBetreute->first();
    m().cdsBetreute->edit();
    m().cdsBetreute->fieldByName("Vorname")->setValue("Antonia");
    m().cdsBetreute->post();
    ASSERT_TRUE(SaveAllData());
    EXPECT_EQ(neuGeschrieben(), QStringList({"cdsBetreute.xml"}));

    // Also when the change log is off, the change is seen.
    m().cdsBericht->setLogChanges(false);
    SyncAllDetailsToCurrentBetreute();
    m().cdsBericht->append();
    m().cdsBerichtSonstiges->setValue("Notiz");
    m().cdsBericht->post();
    ASSERT_TRUE(SaveAllData());
    EXPECT_TRUE(neuGeschrieben().contains("cdsBericht.xml"));
    EXPECT_EQ(werteInDatei(daten + "cdsBericht.xml", "Sonstiges"), QVariantList({"Notiz"}));

    // A file changed or removed by someone else is written again.
    testsupport::writeAll(daten + "cdsEinrichtung.xml", "fremd");
    QFile::remove(daten + "cdsFinanzen.xml");
    vorher = {};
    for (const QString &datei : alle)
        vorher[datei] = stempel(daten + datei);
    ASSERT_TRUE(SaveAllData());
    QStringList erwartet{"cdsEinrichtung.xml", "cdsFinanzen.xml"};
    QStringList geschrieben = neuGeschrieben();
    std::sort(geschrieben.begin(), geschrieben.end());
    EXPECT_EQ(geschrieben, erwartet);
    EXPECT_NO_THROW(readDataPacketFile(daten + "cdsEinrichtung.xml"));

    // After a new load the first save writes everything again.
    modul = std::make_unique<TDataModule3>();
    gLoadAllDataAttempted = false;
    LoadAllData();
    ASSERT_TRUE(SaveAllData());
    geschrieben = neuGeschrieben();
    std::sort(geschrieben.begin(), geschrieben.end());
    QStringList alleSortiert = alle;
    std::sort(alleSortiert.begin(), alleSortiert.end());
    EXPECT_EQ(geschrieben, alleSortiert);
}

TEST_F(SpeichernTest, TheCopiesOfADatasetAreOneFileUnderSeveralNamesUntilOneIsWrittenAgain) {
    LoadAllData();
    zweiBetreute();
    ASSERT_TRUE(SaveAllData());
    auto inode = [&](const QString &datei) {
        struct stat st {};
        return ::stat(QFile::encodeName(daten + datei).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
    };
    // The accounts' three names: one file, owner-only, the same bytes.
    const QStringList konten{"DATA/Konten.xml", "cdsKonten.xml", "Konten.xml"};
    ASSERT_NE(inode(konten[0]), 0u);
    for (const QString &datei : konten) {
        EXPECT_EQ(inode(datei), inode(konten[0])) << qPrintable(datei);
        EXPECT_EQ(modus(daten + datei), 0600) << qPrintable(datei);
    }
    // A name replaced by someone else parts from the others; the next save joins them again.
    testsupport::writeAll(daten + "Konten.xml.neu", "fremd");
    ASSERT_TRUE(QFile::remove(daten + "Konten.xml"));
    ASSERT_TRUE(QFile::rename(daten + "Konten.xml.neu", daten + "Konten.xml"));
    EXPECT_NE(testsupport::readAll(daten + "cdsKonten.xml"), "fremd");
    ASSERT_TRUE(SaveAllData());
    for (const QString &datei : konten)
        EXPECT_EQ(inode(datei), inode(konten[0])) << qPrintable(datei);
    EXPECT_TRUE(testsupport::readAll(daten + "Konten.xml").startsWith("<?xml"));
    const QStringList reste = QDir(daten).entryList({"*.xml.*"}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(reste.isEmpty()) << qPrintable(reste.join(' '));
}

// A link at any of the accounts' names leads to a file anywhere: it is neither read
// nor written. Load and save name it, the file behind it keeps its bytes and rights,
// and the other names hold the data.
TEST_F(SpeichernTest, ALinkAtAnyOfTheAccountsNamesIsNeitherReadNorWritten) {
    const QStringList konten{"DATA/Konten.xml", "cdsKonten.xml", "Konten.xml"};
    for (const QString &name : konten) {
        SCOPED_TRACE(qPrintable(name));
        modul.reset();
        modul = std::make_unique<TDataModule3>();
        QDir(daten).removeRecursively();
        LoadAllData();
        // A foreign accounts file elsewhere, newer than the data folder's.
        const QString fremd = testsupport::freshDir("fremd") + "/Konten.xml";
        setzeSaetze(m().cdsKonten, {{{"KontoID", 99}, {"BetreuteID", 5}}});
        m().cdsKonten->saveToFile(fremd);
        QFile::setPermissions(fremd, QFileDevice::Permissions(0x6644));
        setzeSaetze(m().cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 17}}});
        ASSERT_TRUE(SaveAllData());
        ASSERT_TRUE(QFile::remove(daten + name));
        ASSERT_TRUE(QFile::link(fremd, daten + name));
        setzeDateizeit(fremd, QDateTime::currentDateTimeUtc().addSecs(3600));
        const QByteArray fremdVorher = testsupport::readAll(fremd);
        const QString abgelehnt = QString("Fehler beim Laden von cdsKonten: An der Stelle der Datei %1 liegt eine "
                                          "symbolische Verknüpfung; durch sie wird weder geschrieben noch gelesen.")
                                      .arg(daten + name);

        meldungen.log.clear();
        modul.reset();
        modul = std::make_unique<TDataModule3>();
        LoadAllData();
        EXPECT_TRUE(meldungen.texts().join('|').contains(abgelehnt)) << qPrintable(meldungen.texts().join('|'));
        // Every record, whatever the ward link.
        const QString geladen = daten + "geladen.xml";
        m().cdsKonten->saveToFile(geladen);
        EXPECT_EQ(werteInDatei(geladen, "KontoID"), QVariantList({1}));

        meldungen.log.clear();
        setzeSaetze(m().cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 17}}, {{"KontoID", 2}, {"BetreuteID", 17}}});
        EXPECT_FALSE(SaveAllData());
        ASSERT_EQ(meldungen.log.size(), 1);
        EXPECT_TRUE(meldungen.log[0].text.startsWith("Fehler beim Speichern von cdsKonten: An der Stelle der Datei " +
                                                     daten + name))
            << qPrintable(meldungen.log[0].text);
        EXPECT_TRUE(QFileInfo(daten + name).isSymLink());
        EXPECT_EQ(testsupport::readAll(fremd), fremdVorher);
        EXPECT_EQ(modus(fremd), 0644);
        for (const QString &andere : konten) {
            if (andere == name)
                continue;
            EXPECT_EQ(werteInDatei(daten + andere, "KontoID"), QVariantList({1, 2})) << qPrintable(andere);
        }
    }
}

// A plain accounts file (from an earlier version) under its three names is kept once as
// a protected backup before it is replaced; the names of separate files each keep one.
TEST_F(SpeichernTest, APlainFileUnderSeveralNamesIsBackedUpOnceAndProtected) {
    const QStringList konten{"DATA/Konten.xml", "cdsKonten.xml", "Konten.xml"};
    for (const bool eineDatei : {true, false}) {
        SCOPED_TRACE(eineDatei ? "eine Datei, drei Namen" : "drei Dateien");
        for (const QString &datei : QDir(daten).entryList({"*.bak"}, QDir::Files))
            QFile::remove(daten + datei);
        for (const QString &datei : QDir(daten + "DATA").entryList({"*.bak"}, QDir::Files))
            QFile::remove(daten + "DATA/" + datei);
        LoadAllData();
        setzeSaetze(m().cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 17}, {"IBAN", "DE89370400440532013000"}}});
        // The engine alone writes values as they are: the file of an earlier version.
        ASSERT_TRUE(QDir().mkpath(daten + "DATA"));
        m().cdsKonten->saveToFile(daten + konten[0]);
        for (const QString &datei : konten.mid(1)) {
            QFile::remove(daten + datei);
            if (eineDatei)
                ASSERT_EQ(::link(QFile::encodeName(daten + konten[0]).constData(),
                                 QFile::encodeName(daten + datei).constData()),
                          0);
            else
                ASSERT_TRUE(QFile::copy(daten + konten[0], daten + datei));
        }
        setClockForTesting(QDateTime(QDate(2026, 3, 2), QTime(9, 15, 0), Qt::UTC));
        LoadAllData();
        ASSERT_TRUE(SaveAllData());

        QStringList backups;
        for (const QString &datei : konten)
            if (QFile::exists(daten + datei + ".klartext_backup_20260302_091500.bak"))
                backups << datei;
        EXPECT_EQ(backups.join(' '), eineDatei ? konten[0] : konten.join(' '));
        for (const QString &datei : konten) {
            EXPECT_FALSE(testsupport::readAll(daten + datei).contains("DE89370400440532013000")) << qPrintable(datei);
            EXPECT_TRUE(testsupport::readAll(daten + datei).contains("ENC:v1:")) << qPrintable(datei);
        }
        for (const QString &datei : backups) {
            const QByteArray backup = testsupport::readAll(daten + datei + ".klartext_backup_20260302_091500.bak");
            EXPECT_FALSE(backup.contains("DE89370400440532013000"));
            EXPECT_TRUE(backup.contains("ENC:v1:"));
        }
    }
}

TEST_F(SpeichernTest, ADetailRecordForANewWardPostsTheWardFirst) {
    LoadAllData();
    zweiBetreute();
    SyncAllDetailsToCurrentBetreute();
    m().cdsBetreute->append(); // a new ward, not posted yet: no key
    m().cdsBetreuteNachname->setValue("Neumann");
    ASSERT_TRUE(m().cdsBetreuteBetreuteID->isNull());

    m().cdsAmtsgericht->append();
    EXPECT_EQ(m().cdsBetreute->state(), DatasetState::Browse);
    ASSERT_FALSE(m().cdsBetreuteBetreuteID->isNull());
    const int neu = m().cdsBetreuteBetreuteID->asInteger();
    EXPECT_EQ(m().cdsAmtsgerichtBetreuteID->asInteger(), neu);
    m().cdsAmtsgericht->fieldByName("Name")->setValue("Amtsgericht Köln");
    m().cdsAmtsgericht->post();
    DetailNachziehenWennNoetig(m().cdsAmtsgericht);
    EXPECT_EQ(m().cdsAmtsgericht->filter(), "BetreuteID = " + QString::number(neu));
    EXPECT_EQ(m().cdsAmtsgericht->fieldByName("Name")->asString(), "Amtsgericht Köln");

    // A booking follows the ward through its link: the new ward is posted before the
    // booking is begun, so the booking takes the new key and is shown under that ward.
    m().cdsBetreute->append();
    m().cdsBetreuteNachname->setValue("Nolte");
    m().cdsBuchgProtok->append();
    EXPECT_EQ(m().cdsBetreute->state(), DatasetState::Browse);
    const int nolte = m().cdsBetreuteBetreuteID->asInteger();
    ASSERT_GT(nolte, neu);
    EXPECT_EQ(m().cdsBuchgProtok->fieldByName("RechnungID")->asInteger(), nolte);
    m().cdsBuchgProtokText->setValue("Miete");
    m().cdsBuchgProtok->post();
    EXPECT_EQ(m().cdsBuchgProtok->recordCount(), 1);

    ASSERT_TRUE(SaveAllData());
    EXPECT_EQ(werteInDatei(daten + "cdsAmtsgericht.xml", "BetreuteID"), QVariantList({neu}));
    EXPECT_EQ(werteInDatei(daten + "cdsRechnungBuchung.xml", "RechnungID"), QVariantList({nolte}));
}

TEST_F(SpeichernTest, ADetailRecordIsRefusedWhileTheNewWardCannotBePosted) {
    LoadAllData();
    zweiBetreute();
    DetailNewRecordEventsVerbinden();
    // The ward cannot be posted without a surname (a check of the ward refuses it).
    m().cdsBetreute->beforePost = [](Dataset &d) {
        if (d.fieldByName("Nachname")->isNull())
            throw AppError("Feld 'Nachname' muss einen Wert haben");
    };
    m().cdsBetreute->append(); // no surname yet
    try {
        m().cdsKonten->append();
        FAIL() << "the account was accepted without a ward";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.text().contains("Der Betreute ist noch nicht gespeichert")) << qPrintable(e.text());
        EXPECT_TRUE(e.text().contains("Nachname")) << qPrintable(e.text());
    }
    EXPECT_EQ(m().cdsKonten->state(), DatasetState::Browse);
    EXPECT_EQ(m().cdsBetreute->state(), DatasetState::Insert); // the typed ward stays
    // The same for a booking, which follows the ward through its link.
    EXPECT_THROW(m().cdsBuchgProtok->append(), AppError);
    EXPECT_EQ(m().cdsBuchgProtok->state(), DatasetState::Browse);
    EXPECT_EQ(m().cdsBetreute->state(), DatasetState::Insert);
}

TEST_F(SpeichernTest, TheEndSavesTheNewWardBeforeItsDetails) {
    LoadAllData();
    zweiBetreute();
    SyncAllDetailsToCurrentBetreute();
    m().cdsBericht->onNewRecord = nullptr; // a record begun before the ward's insert
    m().cdsBetreute->append();
    m().cdsBetreuteNachname->setValue("Neumann");
    m().cdsBericht->append();
    m().cdsBerichtSonstiges->setValue("Erstgespräch");

    ASSERT_TRUE(SaveAllData());
    const QVariantList ids = werteInDatei(daten + "cdsBetreute.xml", "BetreuteID");
    ASSERT_EQ(ids.size(), 3);
    const QVariantList bericht = werteInDatei(daten + "cdsBericht.xml", "BetreuteID");
    ASSERT_EQ(bericht.size(), 1);
    EXPECT_FALSE(bericht.first().isNull());
    EXPECT_EQ(bericht.first().toInt(), m().cdsBetreuteBetreuteID->asInteger());
}

TEST_F(SpeichernTest, DataFolderRule) {
    // A writable DATA beside the program is used.
    EXPECT_EQ(DatenOrdnerPruefen().basis, QDir::cleanPath(programm));
    EXPECT_TRUE(DatenOrdnerPruefen().fehler.isEmpty());

    // A DATA that is there but cannot be written (here a file in the way) is refused
    // with a clear message, not replaced by an empty folder elsewhere.
    const QString anderes = testsupport::freshDir("programm_ohne_daten");
    testsupport::writeAll(anderes + "/DATA", "kein Ordner");
    setProgrammOrdnerForTesting(anderes);
    const DatenOrdnerStatus status = DatenOrdnerPruefen();
    EXPECT_TRUE(status.basis.isEmpty());
    EXPECT_TRUE(status.fehler.contains("kann aber nicht beschrieben werden")) << qPrintable(status.fehler);
    EXPECT_TRUE(status.fehler.contains(QDir::toNativeSeparators(anderes + "/DATA"))) << qPrintable(status.fehler);

    // Without DATA, a writable program folder gets one.
    const QString leer = testsupport::freshDir("programm_neu");
    setProgrammOrdnerForTesting(leer);
    EXPECT_EQ(DatenOrdnerPruefen().basis, QDir::cleanPath(leer));
}

} // namespace
