// Loading all datasets from the data folder and saving them back.
#include "storetest.h"

#include "beispieldaten.h"

#include "protect/protect.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>

#include <functional>

#include <sys/stat.h>

namespace {

// Parses the whole packet file on every call and looks up the column by exact field name. It
// returns the cell of row `zeile` in that column. It returns an invalid QVariant when no field has
// that name or when the file has `zeile` rows or fewer.
QVariant wertInDatei(const QString &pfad, const QString &feld, int zeile = 0) {
    const DataPacket p = readDataPacketFile(pfad);
    for (int i = 0; i < p.fields.size(); ++i)
        if (p.fields.at(i).name == feld)
            return zeile < p.rows.size() ? p.rows.at(zeile).at(i) : QVariant();
    return {};
}

// Counts rows by parsing the complete packet file, so a file that cannot be parsed as a packet
// gives no reliable count.
int saetzeInDatei(const QString &pfad) { return readDataPacketFile(pfad).rows.size(); }

// Only direct children of the module that cast to Dataset are collected, in child order. Datasets
// nested deeper are not part of the result.
QList<Dataset *> alleDatasets(TDataModule3 &m) {
    QList<Dataset *> r;
    for (QObject *c : m.children())
        if (auto *ds = qobject_cast<Dataset *>(c))
            r << ds;
    return r;
}

} // namespace

using LoadSaveTest = StoreTest;

TEST_F(LoadSaveTest, EmptyDataFolderOpensEverythingEmptyAndSaveWritesAllCandidates) {
    LoadAllData();
    // Later tests clear this flag before each reload into a fresh module, so the fixture's
    // LoadAllData sets it on every call.
    EXPECT_TRUE(gLoadAllDataAttempted);
    EXPECT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    for (Dataset *ds : alleDatasets(m())) {
        EXPECT_TRUE(ds->isActive()) << ds->name().toStdString();
        // An empty data folder must not leave any dataset closed: each one is opened with its
        // columns and no rows.
        EXPECT_TRUE(ds->toPacket().rows.isEmpty()) << ds->name().toStdString();
    }

    SaveAllData();
    EXPECT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    // Every candidate path of every dataset must exist after one save, not only the one a later
    // load would pick.
    for (Dataset *ds : alleDatasets(m()))
        for (const QString &datei : BuildCDSDateiKandidaten(ds, daten))
            EXPECT_TRUE(QFileInfo(datei).isFile()) << datei.toStdString();
    EXPECT_TRUE(QFileInfo(daten + "Login.xml").isFile());
    EXPECT_TRUE(QFileInfo(daten + "cdsLogin.xml").isFile());
    // Login.xml and cdsLogin.xml are both written by the login dataset and must be identical byte
    // for byte.
    EXPECT_EQ(testsupport::readAll(daten + "Login.xml"), testsupport::readAll(daten + "cdsLogin.xml"));
}

// Two candidate files of the login dataset get different user names, so the loaded value shows
// which file won.
TEST_F(LoadSaveTest, TheNewerOfTwoCandidatesIsLoaded) {
    LoadAllData();
    Dataset *login = m().cdsLogin;
    login->append();
    m().cdsLoginBenutzer->setValue("aus cdsLogin.xml");
    login->post();
    // The same record is saved under each name after editing it, so each file holds exactly one
    // row with its own text.
    login->saveToFile(daten + "cdsLogin.xml");
    login->edit();
    m().cdsLoginBenutzer->setValue("aus Login.xml");
    login->post();
    login->saveToFile(daten + "Login.xml");

    const QDateTime t0(QDate(2025, 1, 10), QTime(8, 0), Qt::UTC);
    struct Fall {
        const char *name;
        QDateTime loginXml, cdsLoginXml;
        QString erwartet;
    };
    // Only the file modification times change between cases: a one-hour lead picks that file, and
    // on a tie Login.xml is taken.
    const Fall faelle[] = {
        {"Login.xml spaeter", t0.addSecs(3600), t0, "aus Login.xml"},
        {"cdsLogin.xml spaeter", t0, t0.addSecs(3600), "aus cdsLogin.xml"},
        {"gleich alt", t0, t0, "aus Login.xml"},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        setzeDateizeit(daten + "Login.xml", f.loginXml);
        setzeDateizeit(daten + "cdsLogin.xml", f.cdsLoginXml);
        // LoadAllData runs again on the same module for each case, so a reload replaces the rows
        // instead of adding to them.
        LoadAllData();
        ASSERT_TRUE(login->isActive());
        login->first();
        EXPECT_EQ(m().cdsLoginBenutzer->asString(), f.erwartet);
    }
    EXPECT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
}

TEST_F(LoadSaveTest, AccountsFromTheirFirstCandidateAreWrittenToAllThreeAlike) {
    // The first candidate lies in a folder "DATA" inside the data folder.
    QDir().mkpath(daten + "DATA");
    // The empty dataset supplies the column layout. Columns not named below stay null in the
    // single row.
    DataPacket p = m().cdsKonten->toPacket();
    QVector<QVariant> zeile(p.fields.size());
    for (int i = 0; i < p.fields.size(); ++i) {
        const QString &n = p.fields.at(i).name;
        if (n == "KontoID")
            zeile[i] = 1;
        else if (n == "BetreuteID")
            zeile[i] = 3;
        else if (n == "IBAN")
            zeile[i] = "DE02120300000000202051";
        else if (n == "BIC              ")
            zeile[i] = "BYLADEM1001";
        else if (n == "KontoStand")
            zeile[i] = 1250.75;
    }
    p.rows = {zeile};
    // Plain, unprotected bank values are written straight into the first candidate,
    // DATA/Konten.xml. The load must accept them as they are.
    writeDataPacketFile(daten + "DATA/Konten.xml", p, XmlFormat::Utf8);

    LoadAllData();
    ASSERT_TRUE(m().cdsKonten->isActive());
    {
        // The count and the IBAN check run inside the scope of an AlleSaetzeFreigestellt guard,
        // which ends at the closing brace.
        const AlleSaetzeFreigestellt alle(m().cdsKonten);
        ASSERT_EQ(m().cdsKonten->recordCount(), 1);
        EXPECT_EQ(m().cdsKontenIBAN->asString(), "DE02120300000000202051");
    }

    SaveAllData();
    EXPECT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    const QByteArray erste = testsupport::readAll(daten + "DATA/Konten.xml");
    EXPECT_EQ(testsupport::readAll(daten + "cdsKonten.xml"), erste);
    // After the save, cdsKonten.xml and Konten.xml must equal the first candidate byte for byte.
    EXPECT_EQ(testsupport::readAll(daten + "Konten.xml"), erste);
    // Bank data are in the files only in protected form.
    EXPECT_FALSE(erste.contains("DE02120300000000202051"));
    EXPECT_FALSE(erste.contains("BYLADEM1001"));
    EXPECT_TRUE(wertInDatei(daten + "Konten.xml", "IBAN").toString().startsWith("ENC:v1:"));
    EXPECT_EQ(wertInDatei(daten + "Konten.xml", "KontoStand").toDouble(), 1250.75);
}

TEST_F(LoadSaveTest, NewAccountSurvivesSaveAndLoadFromAnEmptyStart) {
    LoadAllData();
    // Without a file the accounts stay open, with columns wide enough for protected values.
    ASSERT_TRUE(m().cdsKonten->isActive());
    // Columns 4 and 5 of the accounts are the protected text columns. They must hold 1024
    // characters even when no file defined them.
    EXPECT_EQ(defs(m().cdsKonten).at(4).size, 1024);
    EXPECT_EQ(defs(m().cdsKonten).at(5).size, 1024);
    // Fixture helper that creates the wards. Other tests in this file use ward ids 3 and 17.
    zweiBetreute();
    SyncAllDetailsToCurrentBetreute();
    m().cdsKonten->append();
    m().cdsKontenBetreuteID->setValue(3);
    m().cdsKontenIBAN->setValue("DE89370400440532013000");
    m().cdsKontenBIC->setValue("COBADEFFXXX");
    m().cdsKonten->post();
    SaveAllData();
    ASSERT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    // In memory the values are plain again, and nothing is pending.
    EXPECT_EQ(m().cdsKontenIBAN->asString(), "DE89370400440532013000");
    // Saving leaves no change pending in the accounts dataset and shows plain values in memory.
    EXPECT_EQ(m().cdsKonten->changeCount(), 0);

    // A fresh module drops everything held in memory, so the following checks see only what the
    // files hold.
    modul = std::make_unique<TDataModule3>();
    LoadAllData();
    ASSERT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    const AlleSaetzeFreigestellt alle(m().cdsKonten);
    ASSERT_EQ(m().cdsKonten->recordCount(), 1);
    EXPECT_EQ(m().cdsKontenIBAN->asString(), "DE89370400440532013000");
    EXPECT_EQ(m().cdsKontenBIC->asString(), "COBADEFFXXX");
}

TEST_F(LoadSaveTest, PendingDetailInsertWithoutWardKeyGetsTheCurrentWardAtSave) {
    LoadAllData();
    zweiBetreute();
    SyncAllDetailsToCurrentBetreute();
    m().cdsBetreute->locate("BetreuteID", 17);
    // With no new-record handler, the appended report keeps a null ward key until the save.
    m().cdsBericht->onNewRecord = nullptr; // no default: the key stays empty
    // The record is appended but never posted, so the save meets it still in insert state.
    m().cdsBericht->append();
    m().cdsBerichtGesundheit->setValue("stabil");
    ASSERT_TRUE(m().cdsBerichtBetreuteID->isNull());

    SaveAllData();
    EXPECT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    // The save posts the pending insert, leaving the dataset in browse state.
    EXPECT_EQ(m().cdsBericht->state(), DatasetState::Browse);
    ASSERT_EQ(saetzeInDatei(daten + "cdsBericht.xml"), 1);
    EXPECT_EQ(wertInDatei(daten + "cdsBericht.xml", "BetreuteID").toInt(), 17);
    EXPECT_EQ(wertInDatei(daten + "cdsBericht.xml", "Gesundheit").toString(), "stabil");
}

TEST_F(LoadSaveTest, SaveFailureOfOneDatasetIsReportedAndTheOthersAreSaved) {
    // A folder where the finance file belongs: that dataset cannot be written.
    QDir().mkpath(daten + "cdsFinanzen.xml");
    LoadAllData();
    // The folder is named at once; the dataset starts empty, as for a missing file.
    ASSERT_EQ(meldungen.texts().size(), 1);
    EXPECT_TRUE(meldungen.texts().first().contains("cdsFinanzen") && meldungen.texts().first().contains("ein Ordner"))
        << meldungen.texts().join("\n").toStdString();
    // Clearing the load note lets the checks below count only what the save reports.
    meldungen.log.clear();
    zweiBetreute();
    SyncAllDetailsToCurrentBetreute(); // ward 3
    m().cdsFinanzen->append();
    m().cdsFinanzenLoginPasswort->setValue("geheim");
    m().cdsFinanzen->post();
    // A non-default filter option is set so the test can check that the save restores it
    // unchanged.
    m().cdsFinanzen->setFilterOptions(FilterOption::CaseInsensitive);
    m().cdsBericht->append();
    m().cdsBerichtSonstiges->setValue("Notiz");
    m().cdsBericht->post();

    QStringList fehler;
    // The global ::SaveAllData collects errors into the list and returns false without showing
    // anything. The fixture's SaveAllData then shows the one collected text as a message.
    EXPECT_FALSE(::SaveAllData(&fehler));
    EXPECT_TRUE(meldungen.log.isEmpty()) << "the store shows nothing itself";
    EXPECT_EQ(fehler.size(), 1);
    SaveAllData();
    ASSERT_EQ(meldungen.log.size(), 1) << meldungen.texts().join("\n").toStdString();
    EXPECT_EQ(meldungen.log.first().kind, RecordedMessage::Message);
    EXPECT_EQ(meldungen.log.first().caption, kAppTitle);
    EXPECT_TRUE(meldungen.log.first().text.startsWith("Fehler beim Speichern von cdsFinanzen: "))
        << meldungen.log.first().text.toStdString();
    // Besides the prefix, the text must carry some detail of the failure.
    EXPECT_GT(meldungen.log.first().text.size(), QString("Fehler beim Speichern von cdsFinanzen: ").size());

    // Memory is plain again and the view as before.
    EXPECT_EQ(m().cdsFinanzenLoginPasswort->asString(), "geheim");
    EXPECT_TRUE(m().cdsFinanzen->isFiltered());
    EXPECT_EQ(m().cdsFinanzen->filter(), "BetreuteID = 3");
    EXPECT_EQ(m().cdsFinanzen->filterOptions(), FilterOptions(FilterOption::CaseInsensitive));
    EXPECT_FALSE(m().cdsFinanzen->controlsDisabled());
    // The datasets after it in creation order are written.
    EXPECT_EQ(wertInDatei(daten + "cdsBericht.xml", "Sonstiges").toString(), "Notiz");
    EXPECT_TRUE(QFileInfo(daten + "Login.xml").isFile());
    EXPECT_TRUE(QFileInfo(daten + "cdsPAVerfuegung.xml").isFile());
}

TEST_F(LoadSaveTest, UnreadableFileIsReportedAndTheOthersLoad) {
    testsupport::writeAll(daten + "cdsBericht.xml", "kein Datenpaket");
    // The store shows nothing itself: the text comes back for the window.
    const QStringList gemeldet = ::LoadAllData();
    ASSERT_EQ(gemeldet.size(), 1) << gemeldet.join("\n").toStdString();
    EXPECT_TRUE(gemeldet.first().startsWith("Fehler beim Laden von cdsBericht: "));
    EXPECT_TRUE(meldungen.log.isEmpty());
    // The dataset whose file cannot be read stays closed, while the others open.
    EXPECT_FALSE(m().cdsBericht->isActive());
    EXPECT_TRUE(m().cdsRechLegung->isActive());
    EXPECT_TRUE(m().cdsPAVerfuegung->isActive());
    // A closed dataset is not saved; its file stays as it was.
    SaveAllData();
    // Because the dataset stayed closed, the save leaves the unreadable file byte for byte as it
    // was.
    EXPECT_EQ(testsupport::readAll(daten + "cdsBericht.xml"), QByteArray("kein Datenpaket"));
}

// A file in another encoding than its declaration says (a stray Windows byte in a UTF-8
// file; a UTF-8 file from another tool that names no encoding): reported once, read so
// that its umlauts survive the save, and loaded without a note afterwards.
TEST_F(LoadSaveTest, AFileInAnotherEncodingIsReportedOnceAndKeepsItsUmlautsThroughTheSave) {
    struct Fall {
        const char *name;
        // Turns the saved bytes into the damaged file content for this case.
        std::function<QByteArray(QByteArray)> aendern;
        std::function<QString(const QByteArray &)> meldung; // a text the note must hold
    };
    const QList<Fall> faelle{
        {"ein Windows-Byte",
         [](QByteArray b) { return b.replace("<ROWDATA>", "<ROWDATA><!-- alt \x96 neu -->"); },
         [](const QByteArray &b) { return QStringLiteral("Position %1 ").arg(b.indexOf('\x96')); }},
        {"UTF-8 ohne Angabe",
         [](QByteArray b) { return QString::fromLatin1(b).remove(QRegularExpression(" encoding=\"[^\"]*\"")).toLatin1(); },
         [](const QByteArray &) { return QStringLiteral("ist aber gültiges UTF-8"); }},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        // The module is reset before the folder is removed, and each case then starts from an
        // empty data folder with no notes.
        modul.reset();
        ASSERT_TRUE(QDir(daten).removeRecursively());
        modul = std::make_unique<TDataModule3>();
        meldungen.log.clear();
        LoadAllData();
        Dataset *b = m().cdsBericht;
        b->append();
        b->fieldByName("Sonstiges")->setAsString(QString::fromUtf8("Müller-Weiß"));
        b->post();
        ASSERT_TRUE(SaveAllData());
        // The damage goes into the newest existing file of the dataset, which is the one the next
        // load reads.
        const QString datei = NeuesteVorhandeneDatei(DateienDesDatasets(b, daten));
        const QByteArray vorher = testsupport::readAll(datei);
        // These are the UTF-8 bytes of the umlaut name, so the first save wrote UTF-8.
        ASSERT_TRUE(vorher.contains("M\xC3\xBCller-Wei\xC3\x9F"));
        const QByteArray bytes = f.aendern(vorher);
        // Guards against a change that matched nothing and left the file as it was.
        ASSERT_NE(bytes, vorher);
        testsupport::writeAll(datei, bytes);

        modul = std::make_unique<TDataModule3>();
        gLoadAllDataAttempted = false;
        LoadAllData();
        // The first load after the damage gives exactly one note, naming the file and the case's
        // detail.
        ASSERT_EQ(meldungen.log.size(), 1) << meldungen.texts().join("\n").toStdString();
        const QString text = meldungen.log.first().text;
        EXPECT_TRUE(text.contains(datei) && text.contains(f.meldung(bytes))) << text.toStdString();
        ASSERT_TRUE(SaveAllData());
        modul = std::make_unique<TDataModule3>();
        gLoadAllDataAttempted = false;
        meldungen.log.clear();
        LoadAllData();
        EXPECT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
        EXPECT_EQ(wertInDatei(datei, "Sonstiges").toString(), QString::fromUtf8("Müller-Weiß"));
        EXPECT_TRUE(testsupport::readAll(datei).contains("M\xC3\xBCller-Wei\xC3\x9F"));
    }
}

TEST_F(LoadSaveTest, ALargeBookingFileLoadsAsAnyOtherAndItsFaultsAreReportedTheSame) {
    // Large files are read on a thread of their own while the others load.
    LoadAllData();
    zweiBetreute();
    Dataset *b = m().cdsBuchgProtok;
    // Without a master source, every booking is visible whichever ward is current, so all rows are
    // counted.
    b->setMasterSource(nullptr); // all bookings, whatever ward is current
    DataPacket p = b->toPacket();
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        QVector<QVariant> row(p.fields.size());
        for (qsizetype c = 0; c < p.fields.size(); ++c) {
            const QString &f = p.fields.at(c).name;
            if (f == "ID")
                row[c] = i + 1;
            else if (f == "RechnungID")
                row[c] = i % 2 ? 3 : 17;
            else if (f == "Text")
                row[c] = QStringLiteral("Miete für Wohnung Nr. %1, Beleg vom 01.02.2025").arg(i);
            else if (f == "Ausgabe")
                row[c] = 12.5 + i;
        }
        p.rows.append(row);
    }
    // The packet is moved into the dataset, replacing its rows in one step.
    b->loadFromPacket(std::move(p));
    ASSERT_TRUE(SaveAllData());
    // 1 << 20 is 1,048,576 bytes. The file must reach this size to take the large-file path.
    ASSERT_GE(QFileInfo(daten + "cdsRechnungBuchung.xml").size(), 1 << 20);

    modul = std::make_unique<TDataModule3>();
    gLoadAllDataAttempted = false;
    LoadAllData();
    EXPECT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    b = m().cdsBuchgProtok;
    b->setMasterSource(nullptr);
    ASSERT_EQ(b->recordCount(), n);
    // ID 12345 belongs to loop index 12344, so the text names 12344 and Ausgabe is 12.5 + 12344 =
    // 12356.5.
    ASSERT_TRUE(b->locate("ID", 12345));
    EXPECT_EQ(b->fieldByName("Text")->asString(), "Miete für Wohnung Nr. 12344, Beleg vom 01.02.2025");
    EXPECT_DOUBLE_EQ(b->fieldByName("Ausgabe")->asFloat(), 12.5 + 12344);

    // A damaged row far into every copy: reported as before, the other datasets load.
    for (const QString &datei : {QStringLiteral("DATA/cdsRechnungBuchung.xml"), QStringLiteral("cdsRechnungBuchung.xml"),
                                 QStringLiteral("cdsBuchgProtok.xml")}) {
        // Candidates that the save did not write are skipped. Every copy that exists is damaged,
        // so no copy without the fault can be picked instead.
        if (!QFileInfo::exists(daten + datei))
            continue;
        QByteArray bytes = testsupport::readAll(daten + datei);
        ASSERT_TRUE(bytes.contains("<ROW ID=\"19000\""));
        // A non-numeric value for the float column Ausgabe is placed into row 19000.
        bytes.replace("<ROW ID=\"19000\"", "<ROW ID=\"19000\" Ausgabe=\"viel\"");
        testsupport::writeAll(daten + datei, bytes);
    }
    modul = std::make_unique<TDataModule3>();
    gLoadAllDataAttempted = false;
    meldungen.log.clear();
    LoadAllData();
    ASSERT_EQ(meldungen.log.size(), 1) << meldungen.texts().join("\n").toStdString();
    const QString text = meldungen.log.first().text;
    EXPECT_TRUE(text.startsWith("Fehler beim Laden von cdsBuchgProtok: ")) << text.toStdString();
    // The note names the dataset cdsBuchgProtok, although the files are named cdsRechnungBuchung
    // or cdsBuchgProtok. It also names the row and the column that failed.
    EXPECT_TRUE(text.contains("Zeile 19000 ") && text.contains("'Ausgabe'")) << text.toStdString();
    EXPECT_FALSE(m().cdsBuchgProtok->isActive());
    // The other datasets still load: the wards come back with their two records.
    EXPECT_EQ(m().cdsBetreute->recordCount(), 2);
}

TEST_F(LoadSaveTest, FinanceFileKeepsValuesOfDefinitionsWithoutFieldObjects) {
    LoadAllData();
    DataPacket p = m().cdsFinanzen->toPacket();
    QVector<QVariant> zeile(p.fields.size());
    for (int i = 0; i < p.fields.size(); ++i) {
        const QString &n = p.fields.at(i).name;
        if (n == "FinanzenID")
            zeile[i] = 1;
        else if (n == "BetreuteID")
            zeile[i] = 3;
        else if (n == "GiroKontostand")
            zeile[i] = 4321.5;
        else if (n == "SparKtnBezeichnung")
            zeile[i] = "Tagesgeld";
    }
    p.rows = {zeile};
    writeDataPacketFile(daten + "cdsFinanzen.xml", p, XmlFormat::Utf8);

    LoadAllData();
    ASSERT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    EXPECT_EQ(m().cdsFinanzen->findField("GiroKontostand"), nullptr);
    SaveAllData();
    ASSERT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    EXPECT_EQ(wertInDatei(daten + "cdsFinanzen.xml", "GiroKontostand").toDouble(), 4321.5);
    EXPECT_EQ(wertInDatei(daten + "cdsFinanzen.xml", "SparKtnBezeichnung").toString(), "Tagesgeld");
}

TEST_F(LoadSaveTest, LoadUnprotectsEveryRecordAndRestoresTheWardLink) {
    LoadAllData();
    zweiBetreute();
    setzeSaetze(m().cdsLogin, {{{"ID", 1}, {"Benutzer", "betreuerin"}, {"IBAN", "DE02100100100006820101"}}});
    setzeSaetze(m().cdsFinanzen, {{{"FinanzenID", 1}, {"BetreuteID", 3}, {"GiroIBAN", "DE11111111111111111111"}},
                                  {{"FinanzenID", 2}, {"BetreuteID", 17}, {"GiroIBAN", "DE22222222222222222222"}}});
    SaveAllData();
    ASSERT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    // Both wards' bank data are protected, not only those of the ward shown.
    for (int zeile : {0, 1})
        EXPECT_TRUE(wertInDatei(daten + "cdsFinanzen.xml", "GiroIBAN", zeile).toString().startsWith("ENC:v1:"));

    LoadAllData();
    ASSERT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    // After the load, the finance dataset is linked again to the ward source and indexed by
    // BetreuteID.
    EXPECT_EQ(m().cdsFinanzen->masterSource(), m().dsBetreute);
    EXPECT_EQ(m().cdsFinanzen->indexFieldNames(), "BetreuteID");
    QStringList ibans;
    {
        // Inside the guard's scope the loop sees both wards' records, in BetreuteID order.
        const AlleSaetzeFreigestellt alle(m().cdsFinanzen);
        for (m().cdsFinanzen->first(); !m().cdsFinanzen->eof(); m().cdsFinanzen->next())
            ibans << m().cdsFinanzenGiroIBAN->asString();
    }
    EXPECT_EQ(ibans, QStringList({"DE11111111111111111111", "DE22222222222222222222"}));
    m().cdsLogin->first();
    EXPECT_EQ(m().cdsLoginBenutzer->asString(), "betreuerin");
}

TEST_F(LoadSaveTest, SaveKeepsTheFilterAndTheCurrentRecord) {
    LoadAllData();
    zweiBetreute();
    setzeSaetze(m().cdsBericht, {{{"BetrichtID", 1}, {"BetreuteID", 3}},
                                 {{"BetrichtID", 2}, {"BetreuteID", 17}},
                                 {{"BetrichtID", 3}, {"BetreuteID", 3}}});
    // After the sync, two of the three reports are visible: records 1 and 3.
    SyncAllDetailsToCurrentBetreute(); // ward 3
    // last() moves to the second visible record, so recNo must stay 2 with BetrichtID 3 after the
    // save.
    m().cdsBericht->last();
    SaveAllData();
    EXPECT_TRUE(m().cdsBericht->isFiltered());
    EXPECT_EQ(m().cdsBericht->filter(), "BetreuteID = 3");
    EXPECT_EQ(m().cdsBericht->recNo(), 2);
    EXPECT_EQ(m().cdsBerichtBetrichtID->asInteger(), 3);
    // The file holds all three reports, whatever the filter shows.
    EXPECT_EQ(saetzeInDatei(daten + "cdsBericht.xml"), 3);
}

TEST_F(LoadSaveTest, LeftoverTemporaryFilesOfAKilledSaveAreRemovedAtStart) {
    QDir().mkpath(daten);
    // A file named like a data file with an extra suffix stands for a partial write left behind.
    // It must be removed at load.
    testsupport::writeAll(daten + "cdsBetreute.xml.Xy12ab", "<?xml version=\"1.0\"?>  <DATAPACKET");
    // A file with an unrelated name must survive the cleanup.
    testsupport::writeAll(daten + "Eigenes.txt", "bleibt");
    LoadAllData();
    EXPECT_FALSE(QFileInfo::exists(daten + "cdsBetreute.xml.Xy12ab"));
    EXPECT_TRUE(QFileInfo::exists(daten + "Eigenes.txt"));
    EXPECT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
}

namespace {

// Every file below `ordner` by its path relative to it.
QMap<QString, QByteArray> alleDateien(const QString &ordner) {
    QMap<QString, QByteArray> r;
    QDirIterator it(ordner, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString pfad = it.next();
        if (pfad.endsWith(QLatin1String(".xml")))
            r.insert(QDir(ordner).relativeFilePath(pfad), testsupport::readAll(pfad));
    }
    return r;
}

ino_t inode(const QString &pfad) {
    struct stat st {};
    // Returns 0 when stat fails, so a missing file compares as inode 0.
    return ::stat(QFile::encodeName(pfad).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// Every file the program writes, loaded and saved again untouched, is the same byte for
// byte; only the random part of a protected value differs, and it unprotects to the
// same text.
// A killed backup leaves its partial archive beside the chosen name, a killed restore its
// extraction folder in the data folder: the next start removes both, nothing else.
TEST_F(LoadSaveTest, LeftoversOfAKilledBackupOrRestoreAreRemovedAtStart) {
    LoadAllData();
    const QString ablage = testsupport::freshDir("ablage_reste");
    // Registers the backup folder so that the next start cleans it.
    SicherungsOrdnerMerken(ablage);
    // Leftovers named XML_Backup_*.zip with an extra suffix are removed, even when empty. The
    // files eigene.zip.backup and fremd.zip.1ABCDE must stay.
    testsupport::writeAll(ablage + "/XML_Backup_1.zip.7QwErT", "PK\x03\x04 halb");
    testsupport::writeAll(ablage + "/XML_Backup_2.zip.3abcde", "");
    testsupport::writeAll(ablage + "/eigene.zip.backup", "PK");
    testsupport::writeAll(ablage + "/fremd.zip.1ABCDE", "kein Archiv");
    // A _RestoreTemp_ folder in the data folder, with a file inside, must be removed entirely at
    // the next start.
    ASSERT_TRUE(QDir().mkpath(daten + "_RestoreTemp_20260314_092653"));
    testsupport::writeAll(daten + "_RestoreTemp_20260314_092653/cdsBetreute.xml", "halb");

    modul = std::make_unique<TDataModule3>();
    gLoadAllDataAttempted = false;
    LoadAllData();
    EXPECT_FALSE(QFileInfo::exists(ablage + "/XML_Backup_1.zip.7QwErT"));
    EXPECT_FALSE(QFileInfo::exists(ablage + "/XML_Backup_2.zip.3abcde"));
    EXPECT_TRUE(QFileInfo::exists(ablage + "/eigene.zip.backup"));
    EXPECT_TRUE(QFileInfo::exists(ablage + "/fremd.zip.1ABCDE"));
    EXPECT_FALSE(QFileInfo::exists(daten + "_RestoreTemp_20260314_092653"));
}

TEST_F(LoadSaveTest, AnUntouchedLoadAndSaveWritesEveryFileAsItWas) {
    LoadAllData();
    int datasets = 0;
    for (Dataset *ds : alleDatasets(m())) {
        // Unnamed datasets and datasets that stayed closed are skipped. Only the ones filled are
        // counted as `datasets`.
        if (ds->name().isEmpty() || !ds->isActive())
            continue;
        fuelleMitBeispielen(ds);
        ++datasets;
    }
    ASSERT_TRUE(SaveAllData());
    ASSERT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    // The whole program folder is scanned, so the files under DATA and the other candidates are
    // compared too.
    const QMap<QString, QByteArray> vorher = alleDateien(programm);
    ASSERT_GE(vorher.size(), datasets);
    // The inodes are recorded so the test can show that each file was written anew, not left in
    // place.
    QMap<QString, ino_t> inodes;
    for (const QString &datei : vorher.keys())
        inodes.insert(datei, inode(programm + "/" + datei));

    modul = std::make_unique<TDataModule3>();
    gLoadAllDataAttempted = false;
    LoadAllData();
    ASSERT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();
    QMap<QString, QStringList> klarVorher;
    for (const QString &datei : vorher.keys())
        klarVorher.insert(datei, klartexte(programm + "/" + datei));
    ASSERT_TRUE(SaveAllData());
    ASSERT_TRUE(meldungen.log.isEmpty()) << meldungen.texts().join("\n").toStdString();

    const QMap<QString, QByteArray> nachher = alleDateien(programm);
    EXPECT_EQ(nachher.keys(), vorher.keys());
    int geschuetzt = 0;
    for (const QString &datei : vorher.keys()) {
        SCOPED_TRACE(datei.toStdString());
        // Each file must hold two rows, the number the sample filler put into each dataset.
        EXPECT_EQ(saetzeInDatei(programm + "/" + datei), 2);
        EXPECT_NE(inode(programm + "/" + datei), inodes.value(datei)) << "written again";
        EXPECT_EQ(ohneSchutzwerte(nachher.value(datei)), ohneSchutzwerte(vorher.value(datei)));
        EXPECT_EQ(klartexte(programm + "/" + datei), klarVorher.value(datei));
        geschuetzt += vorher.value(datei).contains("ENC:v1:");
    }
    EXPECT_GT(geschuetzt, 0) << "the protected values were compared too";
}
