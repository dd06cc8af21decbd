// The whole run through the entry point: first start on an empty data folder, the
// login repair, the hand-over, work in the main window, the end with saving; and the
// single-instance lock.
#include "appwintest.h"

#include "login/loginfenster_logik.h"
#include "ui/dbcontrols.h"
#include "ui/dbnavigator.h"

#include "dataset/datapacket.h"
#include "login/login.h"
#include "platform/clock.h"

#include "ui/qtservices.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QTranslator>
#include <QMenu>
#include <QProcess>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

using StartTest = AppWinTest;

// KuravioLauf runs the whole entry point and calls the lambda while the windows exist. Assertions
// inside check the live windows, and those after it check what the end left behind.
TEST_F(StartTest, FirstStartRepairLoginWorkAndEndWithProtectedFiles) {
    const QString geheim = QStringLiteral("Bank-Passwort-4711"); // a protected field of the bank access data
    // Without this flag, a run that never reached the callback would skip every inner assertion
    // and still pass.
    bool schleifeGelaufen = false;

    const int rc = KuravioLauf([&](const KuravioFenster &f) {
        schleifeGelaufen = true;
        // Only the login window is visible; every dataset opened empty without a message.
        ASSERT_NE(f.form1, nullptr);
        ASSERT_NE(f.form4, nullptr);
        ASSERT_NE(f.form2, nullptr);
        ASSERT_EQ(f.dataModule, DataModule3);
        // Login, main and profile window: three open, only the first shown.
        EXPECT_EQ(offeneFenster().size(), 3);
        EXPECT_TRUE(f.form1->isVisible());
        EXPECT_FALSE(f.form4->isVisible());
        EXPECT_FALSE(f.form2->isVisible());
        EXPECT_TRUE(gLoadAllDataAttempted);
        EXPECT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));

        // First start: the login window says what to do in one line.
        auto *hinweis = kind<QLabel>(f.form1, "LabelErsterStart");
        ASSERT_NE(hinweis, nullptr);
        EXPECT_TRUE(hinweis->isVisible());
        EXPECT_EQ(hinweis->text(), "Erster Start: Benutzername und Passwort wählen und „Weiter...“ klicken.");
        EXPECT_FALSE(hinweis->wordWrap());
        // A size hint no wider than the label means the text fits on one line with wrapping off.
        EXPECT_LE(hinweis->sizeHint().width(), hinweis->width()); // one line, not cut off

        // First attempt: the welcome question → Yes → the login is stored.
        meldungen.answers.enqueue(true);
        // The second attempt with "betreuerin" logs in, so the name stored here matches without
        // its spaces and capital.
        anmelden(f.form1, " Betreuerin ", "Geheim-2026");
        ASSERT_EQ(meldungen.log.size(), 2) << qPrintable(meldungen.texts().join('|'));
        EXPECT_EQ(meldungen.log[0].kind, RecordedMessage::Question);
        EXPECT_EQ(meldungen.log[0].icon, MsgIcon::Question);
        EXPECT_TRUE(meldungen.log[0].text.startsWith("Willkommen bei Kuravio!"));
        EXPECT_TRUE(meldungen.log[1].text.startsWith("Ihre Anmeldung wurde angelegt."));
        EXPECT_TRUE(f.form1->isVisible());
        EXPECT_FALSE(f.form4->isVisible());
        EXPECT_FALSE(hinweis->isVisible());
        EXPECT_EQ(kind<QLineEdit>(f.form1, "Edit2")->text(), ""); // typed once more to confirm

        // Second attempt with the same data, confirmed with Return in the password box.
        meldungen.log.clear();
        kind<QLineEdit>(f.form1, "Edit1")->setText("betreuerin");
        auto *passwort = kind<QLineEdit>(f.form1, "Edit2");
        passwort->setText("Geheim-2026");
        // Return in the password box submits like the button; it opens the main window and hides
        // the login.
        QTest::keyClick(passwort, Qt::Key_Return);
        EXPECT_TRUE(f.form4->isVisible());
        EXPECT_FALSE(f.form1->isVisible());
        EXPECT_FALSE(f.form2->isVisible());
        // Nothing was ever saved: no reminder about a missing court file.
        EXPECT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));

        auto *tabs = kind<QTabWidget>(f.form4, "PageControl1");
        ASSERT_NE(tabs, nullptr);
        QStringList titel;
        for (int i = 0; i < tabs->count(); ++i)
            titel << tabs->tabText(i).remove('&');
        EXPECT_EQ(titel, QStringList({"Betreute", "Amtsgericht", "Einrichtung", "Finanzen", "Rechnungslegung",
                                      "Buchungsprotokoll", "Vermögen", "Auf einen Blick!", "Stichtage",
                                      "Patientenverfügung", "Kontakte", "Leistungen", "Schriftverkehr"}));
        EXPECT_EQ(tabs->currentIndex(), 0);
        auto *bericht = kind<QMenu>(f.form4, "Bericht1");
        ASSERT_NE(bericht, nullptr);
        QStringList eintraege;
        for (QAction *a : bericht->actions())
            if (!a->isSeparator())
                eintraege << a->text().remove('&');
        EXPECT_EQ(eintraege, QStringList({"AI Prompt erstellen", "AI Verbinden", "e-Porto", "Aufwandspauschale",
                                          "Vergütung", "Konto Selbstverwaltung",
                                          "Anfangsbericht mit Vermögensverzeichnis...", "Jahresbericht...",
                                          "An das Gericht senden...", "Gerichtspost einlesen...", "Posteingang...", "Posteingang scannen..."}));

        // Two wards, each with a court record, entered through the window.
        TDataModule3 *m = f.dataModule;
        // The arguments are the tab index (0 Betreute, 1 Amtsgericht, 3 Finanzen), the navigator
        // and the data source. Each court record belongs to the ward added just before it.
        neuerSatz(f.form4, 0, "DBNavigator1", m->dsBetreute, {{"Vorname", "Anna"}, {"Nachname", "Albers"}});
        neuerSatz(f.form4, 1, "DBNavigator2", m->dsAmtsgericht, {{"Name", "Amtsgericht Köln"}, {"NZS", "52 XVII 1/26"}});
        neuerSatz(f.form4, 3, "DBNavigator4", m->dsFinanzen, {{"BankName", "Sparkasse"}, {"LoginPasswort", geheim}});
        neuerSatz(f.form4, 0, "DBNavigator1", m->dsBetreute, {{"Vorname", "Zeno"}, {"Nachname", "Zander"}});
        neuerSatz(f.form4, 1, "DBNavigator2", m->dsAmtsgericht, {{"Name", "Amtsgericht Bonn"}, {"NZS", "9 XVII 2/26"}});
        EXPECT_EQ(meldungen.log.size(), 0) << qPrintable(meldungen.texts().join('|')); // no refusal of a value

        // The selector moves to a ward; the court tab follows it.
        auto *auswahl = kind<DBLookupComboBox>(f.form4, "DBLookupComboBox2");
        ASSERT_NE(auswahl, nullptr);
        const int albers = auswahl->findText("Albers, Anna");
        ASSERT_GE(albers, 0);
        // Choosing a ward moves cdsBetreute, and the court dataset then shows only that ward's
        // record: 1 of the 2 entered.
        auswahl->choose(albers);
        EXPECT_EQ(m->cdsBetreute->fieldByName("Vorname")->asString(), "Anna");
        EXPECT_EQ(m->cdsAmtsgericht->recordCount(), 1);
        EXPECT_EQ(m->cdsAmtsgericht->fieldByName("NZS")->asString(), "52 XVII 1/26");
        EXPECT_EQ(feldIn(f.form4, m->dsAmtsgericht, "Name")->text(), "Amtsgericht Köln");
        auswahl->choose(auswahl->findText("Zander, Zeno"));
        EXPECT_EQ(m->cdsAmtsgericht->fieldByName("NZS")->asString(), "9 XVII 2/26");

        // The profile window comes and goes without blocking the main window.
        f.form4->Profil1Click();
        EXPECT_TRUE(f.form2->isVisible());
        kind<QPushButton>(f.form2, "Button1")->click();
        EXPECT_FALSE(f.form2->isVisible());
        EXPECT_TRUE(f.form4->isVisible());

        // Closing asks; No keeps everything open and unsaved, Yes saves and ends.
        meldungen.log.clear();
        // "No" to the quit question: the window stays and nothing is written.
        meldungen.answers.enqueue(false);
        f.form4->close();
        EXPECT_TRUE(f.form4->isVisible());
        EXPECT_EQ(beendet, 0);
        EXPECT_FALSE(QFile::exists(daten + "cdsBetreute.xml"));
        meldungen.answers.enqueue(true);
        f.form4->close();
        // The two quit questions, No and then Yes.
        ASSERT_EQ(meldungen.log.size(), 2);
        EXPECT_EQ(meldungen.log[1].caption, "Programm beenden");
        EXPECT_EQ(meldungen.log[1].text, "Möchten Sie das Programm wirklich beenden?");
        EXPECT_EQ(beendet, 1);
        // The log stays at two, so no third question is asked while ending.
        f.form4->close(); // a further request during the end does nothing
        EXPECT_EQ(meldungen.log.size(), 2);
    });

    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(schleifeGelaufen);
    // After the run, every window is closed, the global module is gone and the instance lock file
    // is removed.
    EXPECT_EQ(offeneFenster(), QStringList());
    EXPECT_EQ(DataModule3, nullptr);
    EXPECT_FALSE(QFile::exists(EinzelInstanzSperrDatei())); // released at the end

    // The files hold the data; sensitive values only in protected form.
    EXPECT_TRUE(dateienMit(geheim.toUtf8()).isEmpty()) << qPrintable(dateienMit(geheim.toUtf8()).join(' '));
    // The substring "etreuerin" catches both " Betreuerin " and "betreuerin", so only the history
    // file holds the login name in any case.
    EXPECT_EQ(dateienMit("etreuerin"), QStringList({"Edit1Historie.txt"})); // the login name only in the history
    EXPECT_TRUE(testsupport::readAll(daten + "Login.xml").contains("ENC:v1:"));
    EXPECT_TRUE(testsupport::readAll(daten + "cdsFinanzen.xml").contains("ENC:v1:"));
    QStringList historie;
    LadeHistorieAusDatei(&historie, daten + "Edit1Historie.txt");
    EXPECT_EQ(historie, QStringList({"betreuerin"}));

    // A new run reads them back (the details of every ward, not only the current one).
    meldungen.log.clear();
    // The new module becomes the one LoadAllData fills from the saved files.
    TDataModule3 neu;
    LoadAllData();
    EXPECT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));
    EXPECT_EQ(neu.cdsBetreute->toPacket().rows.size(), 2);
    EXPECT_EQ(neu.cdsAmtsgericht->toPacket().rows.size(), 2);
    ASSERT_TRUE(neu.cdsBetreute->locate("Nachname", "Albers"));
    // Moving to Albers filters the court records of both wards down to hers.
    EXPECT_EQ(neu.cdsAmtsgericht->recordCount(), 1);
    EXPECT_EQ(neu.cdsAmtsgericht->fieldByName("NZS")->asString(), "52 XVII 1/26");
    ASSERT_EQ(neu.cdsFinanzen->recordCount(), 1);
    // Read back, the protected value opens to the original password.
    EXPECT_EQ(neu.cdsFinanzen->fieldByName("LoginPasswort")->asString(), geheim);
}

TEST_F(StartTest, HandOverRunsTheRemindersAndShowsTheirFailure) {
    {
        // In its own scope, a module is loaded to create a local login, then destroyed before
        // ErzeugeFenster builds the real one.
        TDataModule3 vorbereitung;
        LoadAllData();
        QString info;
        ASSERT_TRUE(LegeLokalenLoginNeuAn("Ida", "pw-1", info)) << qPrintable(info);
    }
    // A birthday on 11 March is tomorrow from 10 March, inside the three-day window of the
    // reminder.
    setClockForTesting(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    const KuravioFenster f = ErzeugeFenster();
    f.form1->show();
    Dataset *betreute = f.dataModule->cdsBetreute;
    betreute->append();
    betreute->fieldByName("Vorname")->setValue("Ida");
    betreute->fieldByName("Nachname")->setValue("Imhof");
    betreute->fieldByName("Geburtstag")->setValue(QDate(1950, 3, 11));
    // The ward is only posted in memory, which is why the birthday reminder sees it while the
    // court file comes from disk.
    betreute->post();
    // The key-date reminder reads the court file as last saved; this one is unreadable.
    testsupport::writeAll(daten + "cdsAmtsgericht.xml", "kein XML");

    anmelden(f.form1, "ida", "pw-1");
    EXPECT_TRUE(f.form4->isVisible());
    EXPECT_FALSE(f.form1->isVisible());
    // Birthday notice first, then the error from the unreadable court file; the main window is
    // still handed over.
    ASSERT_EQ(meldungen.log.size(), 2) << qPrintable(meldungen.texts().join('|'));
    EXPECT_EQ(meldungen.log[0].text, "Geburtstag-Hinweise der nächsten 3 Tage:\n\nIda Imhof - hat morgen Geburtstag\r\n");
    EXPECT_EQ(meldungen.log[1].kind, RecordedMessage::Error);
    EXPECT_FALSE(meldungen.log[1].text.isEmpty());
}

TEST_F(StartTest, StartProtectsPlainBackupsOfEarlierVersions) {
    // A plain backup file name as earlier versions left beside the data.
    const QString backup = daten + "Konten.xml.klartext_backup_20250101_101010.bak";
    testsupport::writeAll(backup, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  <DATAPACKET "
                                  "Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"IBAN\" fieldtype=\"string\" "
                                  "WIDTH=\"34\"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW "
                                  "IBAN=\"DE02120300000000202051\"/></ROWDATA></DATAPACKET>");
    bool gelaufen = false;
    KuravioLauf([&](const KuravioFenster &) {
        gelaufen = true;
        // Checked inside the callback: the plain IBAN is gone from the backup before the login
        // window is used.
        EXPECT_FALSE(testsupport::readAll(backup).contains("DE02120300000000202051"));
        EXPECT_TRUE(testsupport::readAll(backup).contains("ENC:v1:"));
    });
    EXPECT_TRUE(gelaufen);
}

TEST_F(StartTest, SecondStartIsRefusedWithExitCodeZero) {
    QLockFile ersteInstanz(EinzelInstanzSperrDatei());
    // The test itself holds the lock, acting as the running instance; timeout 0 means no waiting.
    ASSERT_TRUE(ersteInstanz.tryLock(0));

    bool schleifeGelaufen = false;
    // A refused start still returns 0, and the callback never runs.
    EXPECT_EQ(KuravioLauf([&](const KuravioFenster &) { schleifeGelaufen = true; }), 0);
    EXPECT_FALSE(schleifeGelaufen);
    EXPECT_EQ(offeneFenster(), QStringList());
    EXPECT_EQ(DataModule3, nullptr);
    ASSERT_EQ(meldungen.log.size(), 1);
    const RecordedMessage &m = meldungen.log[0];
    EXPECT_EQ(m.kind, RecordedMessage::Box);
    EXPECT_EQ(m.caption, "Anwendung bereits geöffnet");
    EXPECT_EQ(m.text, "Die Anwendung läuft bereits und kann nicht ein zweites Mal gestartet werden.");
    EXPECT_EQ(m.icon, MsgIcon::Information);
    // Shown on top, so the notice is not hidden behind the instance already open.
    EXPECT_TRUE(m.topMost);
    EXPECT_TRUE(ersteInstanz.isLocked()); // the running instance keeps its lock
}

TEST_F(StartTest, LockOfADeadProcessDoesNotBlock) {
    // A lock file as a crashed instance leaves it: same host, a process id that has ended.
    const QString vorlage = testsupport::freshDir("sperrvorlage") + "/vorlage.lock";
    QByteArray inhalt;
    {
        QLockFile l(vorlage);
        // A real lock file gives the content layout QLockFile writes on this host: process id on
        // the first line, then the remaining lines.
        ASSERT_TRUE(l.tryLock(0));
        inhalt = testsupport::readAll(vorlage);
    }
    QProcess beendet;
    beendet.start("true");
    ASSERT_TRUE(beendet.waitForStarted());
    const qint64 totePid = beendet.processId();
    // Once "true" has finished, its process id belongs to no running process.
    ASSERT_TRUE(beendet.waitForFinished());
    // Only the first line is swapped: "1234\nrest" becomes the dead id followed by "\nrest".
    inhalt = QByteArray::number(totePid) + inhalt.mid(inhalt.indexOf('\n'));
    testsupport::writeAll(EinzelInstanzSperrDatei(), inhalt);

    bool schleifeGelaufen = false;
    EXPECT_EQ(KuravioLauf([&](const KuravioFenster &f) {
                  schleifeGelaufen = true;
                  EXPECT_TRUE(f.form1->isVisible());
              }),
              0);
    EXPECT_TRUE(schleifeGelaufen);
    // The stale lock is taken over silently and removed at the end like a normal one.
    EXPECT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));
    EXPECT_FALSE(QFile::exists(EinzelInstanzSperrDatei()));
}

TEST_F(StartTest, FailureDuringTheRunIsShownAndTheLockReleased) {
    // An exception from inside the run becomes an error message, with exit code 0, closed windows
    // and a released lock.
    EXPECT_EQ(KuravioLauf([](const KuravioFenster &) { throw AppError("Absturz im Test"); }), 0);
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_EQ(meldungen.log[0].kind, RecordedMessage::Error);
    EXPECT_EQ(meldungen.log[0].text, "Absturz im Test");
    EXPECT_EQ(offeneFenster(), QStringList());
    EXPECT_FALSE(QFile::exists(EinzelInstanzSperrDatei()));
}

TEST(QtTexte, StandardButtonsReadGerman) {
    QTranslator *uebersetzung = InstalliereQtUebersetzungen(*qApp);
    // A null translator means the Qt translation files are missing; the message names the package
    // that provides them.
    ASSERT_NE(uebersetzung, nullptr) << "qt6-translations-l10n fehlt";
    auto frage = createQuestionBox("Programm beenden", "Möchten Sie das Programm wirklich beenden?", MsgIcon::Question);
    EXPECT_EQ(frage->button(QMessageBox::Yes)->text().remove('&'), "Ja");
    EXPECT_EQ(frage->button(QMessageBox::No)->text().remove('&'), "Nein");
    // Dialog buttons outside QMessageBox take their text from the QPlatformTheme context.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    // The translator is removed and deleted so later tests run without it.
    QCoreApplication::removeTranslator(uebersetzung);
    delete uebersetzung;
}

} // namespace
