// The data folder, the candidate files of a dataset and the choice of the file to load.
#include "storetest.h"
#include "prozesszustand.h"

#include <QDir>
#include <QStandardPaths>

using DataFilesTest = StoreTest;

// What a test sets for the whole process is back to the program's own for the next
// one: the test main resets the clock, the program folder and the mark of the load in
// every test program that links the store.
TEST(Prozesszustand, UhrProgrammordnerUndLademarkeWerdenZurueckgesetzt) {
    // The program's own folder is taken before anything is changed, so the reset can be compared
    // against it.
    const QString eigenerOrdner = ProgrammOrdner();
    setClockForTesting(QDateTime(QDate(2001, 2, 3), QTime(4, 5)));
    setProgrammOrdnerForTesting(testsupport::freshDir(QStringLiteral("anderes_programm")));
    gLoadAllDataAttempted = true;
    // The reset restores all three process-wide states: the clock stops showing the fixed day, the
    // folder returns, and the load mark is cleared.
    testsupport::prozessZustandZuruecksetzen();
    EXPECT_NE(clockToday(), QDate(2001, 2, 3));
    EXPECT_EQ(ProgrammOrdner(), eigenerOrdner);
    EXPECT_FALSE(gLoadAllDataAttempted);
}

TEST(PfadIstAbsolut, DriveNetworkAndLinuxPaths) {
    // A drive letter followed by a separator, a network share or a leading slash makes a path
    // absolute, even with spaces around it. A bare drive, a drive-relative name, a relative path
    // and an empty string are not absolute.
    const QList<QPair<QString, bool>> faelle = {
        {"C:\\Daten\\Login.xml", true}, {"  d:\\x.xml ", true},   {"\\\\server\\freigabe\\x.xml", true},
        {"/home/nutzer/x.xml", true},   {"DATA\\Konten.xml", false}, {"Konten.xml", false},
        {"C:", false},                  {"C:x.xml", false},        {"", false}};
    for (const auto &[pfad, absolut] : faelle)
        EXPECT_EQ(PfadIstAbsolut(pfad), absolut) << pfad.toStdString();
}

TEST(AddDateiKandidat, TrimsAndSkipsEmptyAndDuplicatesInAnyCase) {
    QStringList liste;
    // Candidates are trimmed and blank ones are dropped. A second spelling that differs only in
    // case is skipped, and the first spelling stays.
    AddDateiKandidat(liste, "  /d/Login.xml ");
    AddDateiKandidat(liste, "   ");
    AddDateiKandidat(liste, "/D/LOGIN.XML");
    AddDateiKandidat(liste, "/d/cdsLogin.xml");
    EXPECT_EQ(liste, QStringList({"/d/Login.xml", "/d/cdsLogin.xml"}));
}

TEST_F(DataFilesTest, DataFolderBesideTheProgram) {
    EXPECT_EQ(ProgrammOrdner(), programm);
    // The data folder is the DATA subfolder of the program folder, with a trailing slash.
    EXPECT_EQ(PortableDataDir(), programm + "/DATA/");
    EXPECT_EQ(DataDir(), PortableDataDir());
    QDir(daten).removeRecursively();
    // Asking for the data folder again creates it after it was removed.
    PortableDataDir();
    EXPECT_TRUE(QFileInfo(daten).isDir());
}

TEST_F(DataFilesTest, DataFolderInTheUserFolderWhenTheProgramFolderIsUnusable) {
    // A program folder that cannot take files (here: it is not a folder at all).
    const QString datei = programm + "/keinordner";
    testsupport::writeAll(datei, "x");
    // A plain file stands in the program's place, so DATA cannot be created there.
    setProgrammOrdnerForTesting(datei);
    const QString benutzer = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    EXPECT_EQ(BasisOrdner(), QDir::cleanPath(benutzer));
    EXPECT_EQ(PortableDataDir(), QDir::cleanPath(benutzer) + "/DATA/");
    // The folder is created under the per-user application data location.
    EXPECT_TRUE(QFileInfo(QDir::cleanPath(benutzer) + "/DATA").isDir());
}

TEST_F(DataFilesTest, AnInstalledProgramKeepsItsDataWithTheUserNeverBesideItself) {
    const QString benutzer = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // For each system program folder the data goes to the user location, the check reports no
    // error, and no DATA folder appears beside the program.
    for (const char *ordner : {"/usr/bin", "/usr/local/bin", "/opt/kuravio/bin"}) {
        SCOPED_TRACE(ordner);
        setProgrammOrdnerForTesting(ordner);
        EXPECT_EQ(DatenOrdnerPruefen().fehler, QString());
        EXPECT_EQ(BasisOrdner(), benutzer);
        EXPECT_EQ(PortableDataDir(), benutzer + "/DATA/");
        EXPECT_FALSE(QFileInfo::exists(QString(ordner) + "/DATA"));
    }
}

TEST_F(DataFilesTest, CandidateListsOfTheDatasets) {
    const QString d = daten;
    // The file name a dataset carries comes first, followed by its standard names. A relative file
    // name such as DATA/Konten.xml is joined to the data folder as it stands. A null dataset has
    // no candidates.
    const QList<QPair<Dataset *, QStringList>> faelle = {
        {m().cdsAmtsgericht, {d + "cdsAmtsgericht.xml"}},
        {m().cdsPAVerfuegung, {d + "cdsPAVerfuegung.xml"}},
        {m().cdsLogin, {d + "Login.xml", d + "cdsLogin.xml"}},
        {m().cdsBuchgProtok, {d + "cdsRechnungBuchung.xml", d + "cdsBuchgProtok.xml"}},
        {m().cdsKonten, {d + "DATA/Konten.xml", d + "cdsKonten.xml", d + "Konten.xml"}},
        {m().cdsUebersicht, {d + "DATA/cdsUebersicht.xml", d + "cdsUebersicht.xml"}},
        {nullptr, {}},
    };
    for (const auto &[ds, erwartet] : faelle)
        EXPECT_EQ(BuildCDSDateiKandidaten(ds, daten), erwartet) << (ds ? ds->name().toStdString() : "null");
    // The folder may come without its trailing separator.
    EXPECT_EQ(BuildCDSDateiKandidaten(m().cdsLogin, programm + "/DATA").first(), d + "Login.xml");
}

TEST_F(DataFilesTest, AbsoluteFileNameIsUsedAsItIs) {
    m().cdsLogin->setFileName("/anderswo/Login.xml");
    // An absolute file name leads the list unchanged, and the dataset's standard names follow it.
    EXPECT_EQ(BuildCDSDateiKandidaten(m().cdsLogin, daten),
              QStringList({"/anderswo/Login.xml", daten + "cdsLogin.xml", daten + "Login.xml"}));
    m().cdsLogin->setFileName("D:\\Kanzlei\\Login.xml");
    // Backslashes in a drive path are turned into forward slashes.
    EXPECT_EQ(BuildCDSDateiKandidaten(m().cdsLogin, daten).first(), "D:/Kanzlei/Login.xml");
}

TEST_F(DataFilesTest, CandidateGivenTwiceInOtherLetterCaseAppearsOnce) {
    m().cdsAmtsgericht->setFileName(daten + "CDSAMTSGERICHT.XML");
    // The given name and the standard name differ only in case, so one entry remains, in the given
    // spelling.
    EXPECT_EQ(BuildCDSDateiKandidaten(m().cdsAmtsgericht, daten), QStringList({daten + "CDSAMTSGERICHT.XML"}));
}

TEST_F(DataFilesTest, NewestExistingCandidate) {
    const QString a = daten + "a.xml", b = daten + "b.xml", fehlt = daten + "fehlt.xml";
    const QDateTime t0(QDate(2025, 5, 1), QTime(10, 0), Qt::UTC);
    struct Fall {
        const char *name;
        QDateTime zeitA, zeitB; // invalid: the file does not exist
        QString erwartet;
    };
    const Fall faelle[] = {
        {"keiner", {}, {}, QString()},
        {"nur b", {}, t0, b},
        {"b neuer", t0, t0.addSecs(60), b},
        {"a neuer", t0.addSecs(60), t0, a},
        {"gleich alt: der erste", t0, t0, a},
    };
    // Both files are removed on each pass, so a case creates only the files it lists. The missing
    // candidate is always skipped.
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        QFile::remove(a);
        QFile::remove(b);
        if (f.zeitA.isValid()) {
            testsupport::writeAll(a, "a");
            setzeDateizeit(a, f.zeitA);
        }
        if (f.zeitB.isValid()) {
            testsupport::writeAll(b, "b");
            setzeDateizeit(b, f.zeitB);
        }
        // With equal times the earlier candidate in the list wins, which gives a in the last case.
        EXPECT_EQ(NeuesteVorhandeneDatei({fehlt, a, b}), f.erwartet);
    }
    // A folder is no file, nor is a link to one.
    QDir().mkpath(daten + "ordner.xml");
    EXPECT_EQ(NeuesteVorhandeneDatei({daten + "ordner.xml"}), QString());
    ASSERT_TRUE(QFile::link(b, daten + "link.xml"));
    setzeDateizeit(b, t0.addSecs(600));
    // The link points at b, which is now 600 s newer, yet the link is not taken, so a is returned.
    EXPECT_EQ(NeuesteVorhandeneDatei({a, daten + "link.xml"}), a);
}
