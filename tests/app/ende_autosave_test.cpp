// The end of the program in a running event loop (menu, window close, SIGTERM), the
// end after a failed save, the autosave, a new ward's details entered through the
// window, the booking notice, the data folder's lock and check, and German figures.
#include "appwintest.h"

#include "basis/apperror.h"
#include "dataset/datapacket.h"
#include "ui/dbcontrols.h"
#include "ui/dbnavigator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLocale>
#include <QLockFile>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>
#include <functional>

namespace {

using EndeTest = AppWinTest;

// Runs the event loop until it returns; a loop that never ends fails the test
// instead of hanging it.
int laufeSchleife() {
    // The timer lives on this stack frame, so it is stopped when the function returns; after one
    // minute it exits the loop with 99, which the tests tell apart from the 0 of a proper end.
    QTimer notbremse;
    notbremse.setSingleShot(true);
    QObject::connect(&notbremse, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    notbremse.start(60000);
    // Returns the code passed to QCoreApplication::exit, so the caller sees 0 for a proper end and
    // 99 for the emergency brake.
    return QApplication::exec();
}

// The state after a login: the main window shown, the login window hidden.
void wieNachDemLogin(const KuravioFenster &f) {
    f.form4->show();
    f.form1->hide();
}

// Appends a ward with only its surname set and posts it, so the record is in memory but not yet on
// disk; the tests then look for the surname in the file to see whether a save happened.
void neuerBetreuter(const QString &nachname) {
    Dataset *b = DataModule3->cdsBetreute;
    b->append();
    b->fieldByName("Nachname")->setValue(nachname);
    b->post();
}

// One way to end the program: a name for SCOPED_TRACE and a callable that starts the end on the
// main window.
struct EndeWeg {
    const char *name;
    std::function<void(TForm4 *)> ausloesen;
};

TEST_F(EndeTest, AConfirmedEndEndsTheRunningLoopAfterSaving) {
    // Both ways must lead to the same single question and the same save.
    const QList<EndeWeg> wege = {
        {"Menü Beenden", [](TForm4 *f) { f->Beenden1->trigger(); }},
        {"Fenster schließen", [](TForm4 *f) { f->close(); }},
    };
    for (const EndeWeg &weg : wege) {
        SCOPED_TRACE(weg.name);
        // Removing the file first means that finding the surname in it later proves this round
        // wrote it, not the one before.
        QFile::remove(daten + "cdsBetreute.xml");
        // Cleared so that the count of one message below refers to this round alone.
        meldungen.log.clear();
        setAnwendungBeendenForTesting({}); // the real end, no stand-in
        int schleife = -1;
        const int rc = KuravioLauf([&](const KuravioFenster &f) {
            wieNachDemLogin(f);
            neuerBetreuter("Albers");
            // The one answer, yes, is for the confirmation question.
            meldungen.answers.enqueue(true);
            // A zero-delay shot runs only once the loop below is running, so the end happens
            // inside a live loop; with form4 as context the call is dropped if form4 is gone
            // first.
            QTimer::singleShot(0, f.form4, [&] { weg.ausloesen(f.form4); });
            // Blocks here until the end, or the brake, leaves the loop.
            schleife = laufeSchleife();
        });
        EXPECT_EQ(schleife, 0); // the loop returned by the end, not by the emergency brake
        EXPECT_EQ(rc, 0);
        // Exactly one message, the confirmation question; on failure all message texts are printed
        // joined by '|'.
        ASSERT_EQ(meldungen.log.size(), 1) << qPrintable(meldungen.texts().join('|'));
        EXPECT_EQ(meldungen.log[0].text, "Möchten Sie das Programm wirklich beenden?");
        EXPECT_TRUE(testsupport::readAll(daten + "cdsBetreute.xml").contains("Albers"));
        // No window is left open after the end.
        EXPECT_EQ(offeneFenster(), QStringList());
    }
}

TEST_F(EndeTest, SigtermSavesEverythingAndEndsWithoutAQuestion) {
    // Static, so the desktop end is connected only on the first run of this test in the process,
    // not again on a repeated run.
    static bool verbunden = false;
    if (!verbunden)
        EndeDurchDesktopVerbinden(*qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
    verbunden = true;
    setAnwendungBeendenForTesting({});
    int schleife = -1;
    const int rc = KuravioLauf([&](const KuravioFenster &f) {
        wieNachDemLogin(f);
        neuerBetreuter("Zander");
        // The signal is raised from inside the running loop, as if the desktop asked the process
        // to end.
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        schleife = laufeSchleife();
    });
    EXPECT_EQ(schleife, 0);
    EXPECT_EQ(rc, 0);
    // Unlike the menu and the close, this end asks nothing.
    EXPECT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));
    EXPECT_TRUE(testsupport::readAll(daten + "cdsBetreute.xml").contains("Zander"));
}

TEST_F(EndeTest, AFailedSaveAtTheEndKeepsTheProgramOpenAndAsks) {
    const KuravioFenster f = ErzeugeFenster();
    wieNachDemLogin(f);
    neuerBetreuter("Albers");
    // A folder at the file's path makes writing the file fail.
    QDir().mkpath(daten + "cdsBetreute.xml"); // a folder in the way

    meldungen.answers << true << false; // end: yes; end all the same: no
    // Called directly, without a running loop; beendet counts how often the end went through.
    f.form4->ProgrammBeenden();
    EXPECT_EQ(beendet, 0);
    EXPECT_TRUE(f.form4->isVisible());
    ASSERT_EQ(meldungen.log.size(), 2) << qPrintable(meldungen.texts().join('|'));
    // Index 1, because the first message is the confirmation question.
    const RecordedMessage &frage = meldungen.log[1];
    EXPECT_EQ(frage.kind, RecordedMessage::Question);
    EXPECT_EQ(frage.icon, MsgIcon::Warning);
    EXPECT_TRUE(frage.text.contains("Fehler beim Speichern von cdsBetreute: ")) << qPrintable(frage.text);
    EXPECT_TRUE(frage.text.contains("cdsBetreute.xml")) << qPrintable(frage.text); // which file, and why
    EXPECT_TRUE(frage.text.endsWith("Trotzdem beenden? Nicht gespeicherte Änderungen gehen verloren."));
    EXPECT_EQ(DataModule3->cdsBetreute->recordCount(), 1); // nothing lost in memory

    // Once the obstacle is gone, the next end saves and ends.
    QDir(daten + "cdsBetreute.xml").removeRecursively();
    // With the folder gone, one yes is enough: only the confirmation question is expected.
    meldungen.log.clear();
    meldungen.answers << true;
    f.form4->ProgrammBeenden();
    EXPECT_EQ(beendet, 1);
    EXPECT_EQ(meldungen.log.size(), 1);
    EXPECT_TRUE(testsupport::readAll(daten + "cdsBetreute.xml").contains("Albers"));
}

// A full medium at the end: the files keep their previous bytes, and the end asks as
// for every other failure, naming the system's reason.
class VollesEndeTest : public AppWinTest, public ::testing::WithParamInterface<testsupport::Voll> {};

TEST_P(VollesEndeTest, AFullMediumAtTheEndKeepsTheFilesAndAsks) {
    const KuravioFenster f = ErzeugeFenster();
    wieNachDemLogin(f);
    neuerBetreuter("Albers");
    // A first save gives the file real bytes with Albers, so the comparison below can tell whether
    // the failed save left it untouched.
    ASSERT_TRUE(SaveAllData());
    neuerBetreuter("Zander");
    const QByteArray vorher = testsupport::readAll(daten + "cdsBetreute.xml");
    meldungen.log.clear();
    meldungen.answers << true << false; // end: yes; end all the same: no
    // The callable runs with the medium full in the way the parameter names; its findings come
    // back as UTF-8 text, and an empty result means a tmpfs could not be mounted, which skips the
    // test.
    const auto antwort = testsupport::aufVollemDatentraeger(GetParam(), programm, [&] {
        f.form4->ProgrammBeenden();
        // Three state lines: file unchanged or changed, the end count, window open or closed; then
        // one line for each message.
        QStringList bericht{testsupport::readAll(daten + "cdsBetreute.xml") == vorher ? "unverändert" : "verändert",
                            QString::number(beendet), f.form4->isVisible() ? "offen" : "geschlossen"};
        for (const RecordedMessage &m : meldungen.log)
            bericht << (m.kind == RecordedMessage::Question ? "Frage: " : "Meldung: ") + m.text;
        return bericht.join('\n').toUtf8();
    });
    if (!antwort)
        GTEST_SKIP() << "Ein tmpfs kann hier nicht eingehängt werden (kein root oder kein mount).";
    const QStringList bericht = QString::fromUtf8(*antwort).split('\n');
    // At least five lines: the three state lines, the confirmation question and the error
    // question.
    ASSERT_GE(bericht.size(), 5) << qPrintable(bericht.join('|'));
    EXPECT_EQ(bericht.mid(0, 4),
              QStringList({"unverändert", "0", "offen", "Frage: Möchten Sie das Programm wirklich beenden?"}));
    // The error question is joined back together because its text may contain line breaks that the
    // split at the newline took apart.
    const QString frage = bericht.mid(4).join('\n');
    EXPECT_TRUE(frage.startsWith("Frage: ")) << qPrintable(frage);
    // The reason expected in the text comes from vollGrund for the same parameter.
    EXPECT_TRUE(frage.contains("Fehler beim Speichern von cdsBetreute: Die Datei " + daten +
                               "cdsBetreute.xml kann nicht geschrieben werden: " + testsupport::vollGrund(GetParam())))
        << qPrintable(frage);
    EXPECT_TRUE(frage.endsWith("Trotzdem beenden? Nicht gespeicherte Änderungen gehen verloren."));
}

// The two kinds of full medium each run the test once, named by vollName.
INSTANTIATE_TEST_SUITE_P(Ende, VollesEndeTest,
                         ::testing::Values(testsupport::Voll::Dateigrenze, testsupport::Voll::Tmpfs),
                         [](const auto &info) { return std::string(testsupport::vollName(info.param)); });

TEST_F(EndeTest, AFailedSaveEndsAllTheSameWhenTheUserSaysSo) {
    const KuravioFenster f = ErzeugeFenster();
    wieNachDemLogin(f);
    neuerBetreuter("Albers");
    QDir().mkpath(daten + "cdsBetreute.xml");
    // Yes to ending, and yes to ending all the same despite the failed save.
    meldungen.answers << true << true;
    f.form4->ProgrammBeenden();
    EXPECT_EQ(beendet, 1);
    // The end is decided: a close request now goes through without a second question.
    QCloseEvent schliessen;
    // A close request sent after the decided end must be accepted without asking again.
    QApplication::sendEvent(f.form4, &schliessen);
    EXPECT_TRUE(schliessen.isAccepted());
}

TEST_F(EndeTest, AutosaveWritesOnlyChangedDatasetsAfterAPauseAndAtAWardChange) {
    const KuravioFenster f = ErzeugeFenster();
    wieNachDemLogin(f);
    // With both autosave times zero the test need not wait long for the save after a pause.
    f.form4->setAutoSpeichernZeitenForTesting(0, 0);
    neuerBetreuter("Albers");
    // A key press counts as the user working; qWaitFor then spins the event loop for up to ten
    // seconds until the file appears.
    QTest::keyClick(f.form4, Qt::Key_Shift); // the user works, then pauses
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(daten + "cdsBetreute.xml"); }, 10000));
    // The saved file is readable and writable by its owner only.
    EXPECT_EQ(modusVon(daten + "cdsBetreute.xml"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Nothing else changed, so nothing else is written.
    EXPECT_EQ(QDir(daten).entryList({"*.xml"}, QDir::Files), QStringList({"cdsBetreute.xml"}));

    // A failure is told once and tried again until it works.
    QDir().mkpath(daten + "cdsAmtsgericht.xml");
    Dataset *gericht = DataModule3->cdsAmtsgericht;
    gericht->append();
    gericht->fieldByName("Name")->setValue("Amtsgericht Köln");
    gericht->post();
    // Two attempts against the same obstacle must give a single message.
    f.form4->AutoSpeichern();
    f.form4->AutoSpeichern();
    ASSERT_EQ(meldungen.log.size(), 1) << qPrintable(meldungen.texts().join('|'));
    EXPECT_TRUE(meldungen.log[0].text.startsWith("Automatisches Speichern fehlgeschlagen:"));
    EXPECT_TRUE(meldungen.log[0].text.contains("cdsAmtsgericht")) << qPrintable(meldungen.log[0].text);
    QDir(daten + "cdsAmtsgericht.xml").removeRecursively();
    // With the obstacle gone the third attempt writes the file, and the success adds no message.
    f.form4->AutoSpeichern();
    // Only the text before the umlaut is checked, so the check does not depend on how the file
    // encodes it.
    EXPECT_TRUE(testsupport::readAll(daten + "cdsAmtsgericht.xml").contains("Amtsgericht K"));
    EXPECT_EQ(meldungen.log.size(), 1);

    // Moving to another ward writes what was entered for the one left.
    f.form4->setAutoSpeichernZeitenForTesting(600000, 600000); // no pause save in between
    neuerBetreuter("Zander");
    Dataset *bericht = DataModule3->cdsBericht;
    bericht->append();
    bericht->fieldByName("Sonstiges")->setValue("Besuch am Montag");
    bericht->post();
    // Moving back to Albers is the ward change that must write the report entered for Zander.
    ASSERT_TRUE(DataModule3->cdsBetreute->locate("Nachname", "Albers"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return testsupport::readAll(daten + "cdsBericht.xml").contains("Montag"); }, 10000));
}

TEST_F(EndeTest, CourtRecordEnteredWhileTheNewWardIsUnpostedBelongsToIt) {
    const KuravioFenster f = ErzeugeFenster();
    wieNachDemLogin(f);
    TDataModule3 *m = f.dataModule;
    auto *tabs = kind<QTabWidget>(f.form4, "PageControl1");
    tabs->setCurrentIndex(0);
    // Insert starts a new ward; the typed surname leaves it in insert state, not posted.
    kind<DBNavigator>(f.form4, "DBNavigator1")->trigger(DBNavigator::Insert);
    tippe(feldIn(f.form4, m->dsBetreute, "Nachname"), "Neumann"); // not posted
    // The court record is entered on the second tab while the ward is still unposted.
    tabs->setCurrentIndex(1);
    auto *nav = kind<DBNavigator>(f.form4, "DBNavigator2");
    nav->trigger(DBNavigator::Insert);
    tippe(feldIn(f.form4, m->dsAmtsgericht, "Name"), "Amtsgericht Bonn");
    nav->trigger(DBNavigator::Post);
    // Lets queued events run before the states are checked.
    QCoreApplication::processEvents();

    // By now the ward has been posted and the dataset is back in browse state.
    EXPECT_EQ(m->cdsBetreute->state(), DatasetState::Browse);
    // The posted ward has an ID above zero, which the court record must carry.
    const int neu = m->cdsBetreute->fieldByName("BetreuteID")->asInteger();
    EXPECT_GT(neu, 0);
    ASSERT_EQ(m->cdsAmtsgericht->recordCount(), 1); // still in view
    // The court record points to the new ward, not to none or another.
    EXPECT_EQ(m->cdsAmtsgericht->fieldByName("BetreuteID")->asInteger(), neu);
    EXPECT_EQ(m->cdsAmtsgericht->fieldByName("Name")->asString(), "Amtsgericht Bonn");
    EXPECT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));
}

TEST_F(EndeTest, ABookingOutsideTheReportingPeriodIsSavedWithANotice) {
    const KuravioFenster f = ErzeugeFenster();
    wieNachDemLogin(f);
    TDataModule3 *m = f.dataModule;
    neuerBetreuter("Albers");
    m->cdsAmtsgericht->append();
    // The reporting period runs through the whole of 2025.
    m->cdsAmtsgericht->fieldByName("BerichtVon")->setValue(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    m->cdsAmtsgericht->fieldByName("BerichtBis")->setValue(QDateTime(QDate(2025, 12, 31), QTime(0, 0)));
    m->cdsAmtsgericht->post();
    BuchgProtokAggregateUndFilterEinschalten();

    struct Fall {
        QDate datum;
        bool hinweis;
    };
    // 1 June 2025 lies inside the period and gets no notice; 31 December 2024 is one day before
    // its start and gets one.
    for (const Fall &fall : {Fall{QDate(2025, 6, 1), false}, Fall{QDate(2024, 12, 31), true}}) {
        SCOPED_TRACE(qPrintable(fall.datum.toString()));
        meldungen.log.clear();
        m->cdsBuchgProtok->append();
        m->cdsBuchgProtok->fieldByName("Datum")->setValue(QDateTime(fall.datum, QTime(10, 0)));
        m->cdsBuchgProtok->fieldByName("Text")->setValue("Miete");
        m->cdsBuchgProtok->post();
        // Lets posted events run, so a notice shown through the loop is logged before the check.
        QCoreApplication::processEvents();
        if (fall.hinweis) {
            ASSERT_EQ(meldungen.log.size(), 1);
            EXPECT_TRUE(meldungen.log[0].text.startsWith("Die Buchung wurde gespeichert."));
            EXPECT_TRUE(meldungen.log[0].text.contains("außerhalb des angezeigten Berichtszeitraums"));
        } else {
            EXPECT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));
        }
    }
    // Both posted bookings are in the packet, the one outside the period as well.
    EXPECT_EQ(m->cdsBuchgProtok->toPacket().rows.size(), 2); // both are kept
    // Giving up a new booking tells nothing.
    meldungen.log.clear();
    m->cdsBuchgProtok->append();
    m->cdsBuchgProtok->fieldByName("Datum")->setValue(QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    // Cancelling an unposted booking with an out-of-period date must not give the notice.
    m->cdsBuchgProtok->cancel();
    QCoreApplication::processEvents();
    EXPECT_TRUE(meldungen.log.isEmpty());
}

TEST_F(EndeTest, ASecondProgramOnTheSameDataFolderEndsWithoutWriting) {
    QLockFile anderes(DatenOrdnerSperrDatei()); // another account's program on a shared folder
    // A zero timeout makes the attempt return at once instead of waiting for the lock.
    ASSERT_TRUE(anderes.tryLock(0));
    bool gelaufen = false;
    // The run returns 0 without ever reaching the callback.
    EXPECT_EQ(KuravioLauf([&](const KuravioFenster &) { gelaufen = true; }), 0);
    EXPECT_FALSE(gelaufen);
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_EQ(meldungen.log[0].caption, "Daten bereits geöffnet");
    EXPECT_TRUE(meldungen.log[0].text.contains("wird bereits von einem anderen Kuravio-Programm benutzt"));
    // No data file has been written while the folder was held by the other lock.
    EXPECT_TRUE(QDir(daten).entryList({"*.xml"}, QDir::Files).isEmpty());
    anderes.unlock();

    // Its own lock is released at the end: the next run starts. Its locks are the
    // owner's alone, whatever the umask.
    meldungen.log.clear();
    // With umask 022 a new file would be readable by group and others; the locks must still be
    // owner-only. The old umask is restored after the run.
    const mode_t umaskVorher = ::umask(022);
    EXPECT_EQ(KuravioLauf([&](const KuravioFenster &) {
                  gelaufen = true;
                  for (const QString &sperre : {DatenOrdnerSperrDatei(), EinzelInstanzSperrDatei()})
                      EXPECT_EQ(modusVon(sperre), QFileDevice::ReadOwner | QFileDevice::WriteOwner) << qPrintable(sperre);
              }),
              0);
    ::umask(umaskVorher);
    EXPECT_TRUE(gelaufen);
    // The lock can be taken again at once, so the run released it at its end.
    QLockFile danach(DatenOrdnerSperrDatei());
    EXPECT_TRUE(danach.tryLock(0));
}

TEST_F(EndeTest, ADataFolderThatCannotBeWrittenIsReportedAtStart) {
    const QString anderes = testsupport::freshDir("programm_mit_gesperrten_daten");
    // A plain file named DATA stands where the data folder should be, so the folder cannot be
    // written.
    testsupport::writeAll(anderes + "/DATA", "kein Ordner");
    setProgrammOrdnerForTesting(anderes);
    bool gelaufen = false;
    EXPECT_EQ(KuravioLauf([&](const KuravioFenster &) { gelaufen = true; }), 0);
    EXPECT_FALSE(gelaufen);
    ASSERT_EQ(meldungen.log.size(), 1);
    // Reported as a message box, not as a question, and the run does not reach the callback.
    EXPECT_EQ(meldungen.log[0].kind, RecordedMessage::Box);
    EXPECT_TRUE(meldungen.log[0].text.contains("kann aber nicht beschrieben werden"));
    // Never replaced silently by an empty folder elsewhere.
    EXPECT_FALSE(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/DATA").exists());
}

TEST_F(EndeTest, AWiderDataFolderIsTightenedAtStart) {
    testsupport::writeAll(daten + "ThunderbirdPfad.txt", "/usr/bin/thunderbird");
    // Folder and file are made accessible beyond their owner; the start must narrow them to
    // owner-only.
    QFile::setPermissions(daten, QFileDevice::Permissions(0x7755));
    QFile::setPermissions(daten + "ThunderbirdPfad.txt", QFileDevice::Permissions(0x6644));
    EXPECT_EQ(KuravioLauf([](const KuravioFenster &) {}), 0);
    // The folder keeps execute for its owner so it can still be entered.
    EXPECT_EQ(modusVon(daten), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(modusVon(daten + "ThunderbirdPfad.txt"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|')); // silently
}

TEST(DeutscheZahlen, TheProgramReadsAndShowsFiguresTheGermanWayWhateverTheSystem) {
    // A system locale with the opposite separators, so the check shows the German setting wins.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SetzeDeutscheSprache();
    // German figures: '.' groups thousands and ',' marks the decimals.
    EXPECT_EQ(QLocale().toString(1234.56, 'f', 2), "1.234,56");
    bool ok = false;
    // A decimal comma is read as the decimal point: "350,50" becomes 350.5 and ok is set.
    EXPECT_DOUBLE_EQ(QLocale().toDouble("350,50", &ok), 350.5);
    EXPECT_TRUE(ok);
}

} // namespace
