// "Betreuung beenden..." in the main window's ward menu: an ended ward is refused with
// a message before anything is asked; otherwise the dialog asks reason and date and the
// outcome is shown. The profile keeps where the deadline calendar goes.
#include "appwintest.h"
#include "datensaetze.h"
#include "fakefiledialogs.h"

#include "app/amtsendedialog.h"
#include "documents/pdfexport.h"
#include "platform/clock.h"
#include "store/abrechnungsdaten.h"
#include "store/fristenkalender.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <memory>

namespace {

class AmtsendeFenster : public HauptfensterTest {
protected:
    // The clock is fixed at 10.03.2026 10:00. The dialog offers that day as its default end date.
    void SetUp() override {
        HauptfensterTest::SetUp();
        setClockForTesting(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        modul = new TDataModule3;
        LoadAllData();
        SetzePdfMitspeichern(false);
    }
    // form2 stays nullptr in tests that never open the profile, and deleting nullptr does nothing.
    // It is deleted before the base teardown runs.
    void TearDown() override {
        delete form2;
        HauptfensterTest::TearDown();
    }
    // Looks up the menu and the action by object name. A missing menu is recorded as a failure and
    // yields nullptr, so the caller's ASSERT stops the test.
    QAction *eintrag() {
        QMenu *menue = form->MainMenu1->findChild<QMenu *>("Betreuung1");
        EXPECT_NE(menue, nullptr);
        return menue ? menue->findChild<QAction *>("BetreuungBeenden1") : nullptr;
    }

    TForm2 *form2 = nullptr;
};

TEST_F(AmtsendeFenster, EndedWardRefusedOtherwiseReasonAndDateAsked) {
    oeffnen();
    Dataset *b = modul->cdsBetreute;
    b->append();
    b->fieldByName("Vorname")->setValue(QString("Anna"));
    b->fieldByName("Nachname")->setValue(QString("Muster"));
    b->fieldByName("Aktiv")->setValue(true);
    b->post();
    form->SyncAllDetailsToCurrentBetreute();
    QAction *a = eintrag();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), "Betreuung beenden...");

    bool gefragt = false;
    // trigger() blocks in the dialog's modal loop. The zero-delay timer therefore fires inside
    // that loop and drives the open dialog from there.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<BetreuungBeendenDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        gefragt = true;
        EXPECT_EQ(d->EditEnde->text(), "10.03.2026");
        // A typo keeps the dialog open with a message.
        d->EditEnde->setText("31.02.2026");
        d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(d->isVisible());
        // Index 2 of the reason box is the reason that the outcome message below names as "Tod der
        // betreuten Person".
        d->ComboBoxGrund->setCurrentIndex(2);
        d->EditEnde->setText("28.02.2026");
        d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    a->trigger();
    ASSERT_TRUE(gefragt);
    // Exactly two messages are expected: the one for the invalid date, then the outcome.
    ASSERT_EQ(msgs.texts().size(), 2) << qPrintable(msgs.texts().join('|'));
    EXPECT_EQ(msgs.texts()[0], "Bitte das Ende der Betreuung in der Form TT.MM.JJJJ eingeben.");
    EXPECT_TRUE(msgs.texts()[1].startsWith(
        "Die Betreuung von Anna Muster ist zum 28.02.2026 beendet (Tod der betreuten Person)."))
        << qPrintable(msgs.texts()[1]);
    EXPECT_FALSE(b->fieldByName("Aktiv")->asBoolean());

    // Now ended: said at once, nothing asked.
    msgs.log.clear();
    // No timer is queued this time, so a dialog opening here would block the test. The refusal
    // must come before any dialog is shown.
    a->trigger();
    EXPECT_EQ(msgs.texts(), QStringList{"Die Betreuung dieser Person ist bereits beendet."});
}

TEST_F(AmtsendeFenster, ProfileKeepsTheCalendarPlaceAndTheNameChoice) {
    form2 = new TForm2;
    form2->show();
    auto *datei = kind<QLineEdit>(form2, "EditKalenderDatei");
    auto *namen = kind<QCheckBox>(form2, "CheckBoxKalenderNamen");
    ASSERT_TRUE(datei && namen);
    EXPECT_TRUE(datei->text().isEmpty());
    EXPECT_FALSE(namen->isChecked());

    // A name without a folder is refused with one message, and the profile window stays open.
    datei->setText("Fristen.ics");
    kind<QPushButton>(form2, "Button1")->click();
    EXPECT_TRUE(form2->isVisible()) << "a relative path is refused";
    EXPECT_EQ(msgs.log.size(), 1);

    // An absolute path inside the program folder is accepted and kept together with the name
    // choice.
    datei->setText(programm + "/Fristen.ics");
    namen->setChecked(true);
    kind<QPushButton>(form2, "Button1")->click();
    EXPECT_FALSE(form2->isVisible());
    const KalenderEinstellung e = KalenderEinstellungLesen();
    EXPECT_EQ(e.datei, programm + "/Fristen.ics");
    EXPECT_TRUE(e.mitNamen);
    // Saving the data also writes the deadline calendar to the chosen file. Its first line is the
    // iCalendar header ending in CRLF.
    SaveAllData();
    EXPECT_TRUE(testsupport::readAll(programm + "/Fristen.ics").startsWith("BEGIN:VCALENDAR\r\n"));
}

// The amount above which the accounting wants a receipt is kept from the profile;
// what is no amount, or below zero, keeps the window open and says why.
TEST_F(AmtsendeFenster, ProfileKeepsTheReceiptLimit) {
    form2 = new TForm2;
    form2->show();
    auto *grenze = kind<QLineEdit>(form2, "EditBelegGrenze");
    ASSERT_TRUE(grenze);
    // The limit starts at 0,00. Each refused entry leaves BelegGrenze at the empty Geld().
    EXPECT_EQ(grenze->text(), "0,00");
    for (const char *falsch : {"fünfzig", "-5,00"}) {
        msgs.log.clear();
        grenze->setText(QString::fromUtf8(falsch));
        kind<QPushButton>(form2, "Button1")->click();
        EXPECT_TRUE(form2->isVisible()) << falsch;
        EXPECT_EQ(msgs.log.size(), 1) << falsch;
        EXPECT_EQ(BelegGrenze(), akte::Geld()) << falsch;
    }
    // German number format: a dot for thousands and a comma for decimals, with one decimal digit
    // allowed. So 1.250,5 is 125050 cents.
    grenze->setText("1.250,5");
    kind<QPushButton>(form2, "Button1")->click();
    EXPECT_FALSE(form2->isVisible());
    EXPECT_EQ(BelegGrenze(), akte::Geld::ausCent(125050));
}

// The calendar's chooser asks before it replaces a file, like every other save dialog,
// and neither it nor a path typed by hand ever takes a file of the data folder.
TEST_F(AmtsendeFenster, TheCalendarChooserAsksBeforeReplacingAndNeverTakesADataFile) {
    // A saved ward gives the data folder a real cdsBetreute.xml. Its bytes are kept to show later
    // that it is never overwritten.
    setzeSaetze(modul->cdsBetreute, {{{"BetreuteID", 1}, {"Vorname", "Anna"}, {"Nachname", "Muster"}}});
    ASSERT_TRUE(SaveAllData());
    const QString betreute = datei("cdsBetreute.xml");
    const QByteArray vorher = testsupport::readAll(betreute);
    form2 = new TForm2;
    form2->show();
    // From here on, datei is this line edit and hides the fixture's datei() called just above.
    auto *datei = kind<QLineEdit>(form2, "EditKalenderDatei");
    ASSERT_TRUE(datei);
    // Queued answers are handed out to the file dialogs in order, and log records each request.
    RecordingFileDialogs dialoge;
    const QString kalender = programm + "/Fristen.ics";
    dialoge.answers.enqueue(kalender);
    msgs.log.clear();
    kind<QPushButton>(form2, "ButtonKalenderDatei")->click();
    ASSERT_EQ(dialoge.log.size(), 1);
    EXPECT_EQ(dialoge.log[0].request.title, "Fristenkalender speichern unter");
    EXPECT_TRUE(dialoge.log[0].request.confirmOverwrite);
    EXPECT_EQ(datei->text(), kalender);
    EXPECT_TRUE(msgs.log.isEmpty()) << qPrintable(msgs.texts().join('|'));

    // The chooser is handed the data file itself. It still asks about overwriting, but the pick is
    // refused with a message that names the data folder.
    dialoge.answers.enqueue(betreute);
    kind<QPushButton>(form2, "ButtonKalenderDatei")->click();
    ASSERT_EQ(dialoge.log.size(), 2);
    EXPECT_TRUE(dialoge.log[1].request.confirmOverwrite);
    EXPECT_EQ(datei->text(), kalender) << "the refused place is not taken";
    ASSERT_EQ(msgs.log.size(), 1);
    EXPECT_TRUE(msgs.log[0].text.contains("Datenordner")) << qPrintable(msgs.log[0].text);

    datei->setText(betreute);
    kind<QPushButton>(form2, "Button1")->click();
    EXPECT_TRUE(form2->isVisible()) << "a file of the data folder is refused";
    // The stored calendar path stays empty, because the earlier pick only filled the field and OK
    // was never accepted.
    EXPECT_TRUE(KalenderEinstellungLesen().datei.isEmpty());
    SaveAllData();
    // With no calendar file stored, saving leaves the ward file byte for byte as before.
    EXPECT_EQ(testsupport::readAll(betreute), vorher);
}

} // namespace
