// "Posteingang...": the scanned letter made for the tests is filed with the ward the
// window shows, with the day of receipt, sender and subject the guardian enters, and
// its text is recognised in the background; without a day of receipt nothing is filed.
#include "appwintest.h"

#include "basis/zipfile.h"
#include "documents/dokumentablage.h"
#include "documents/texterkennung.h"
#include "platform/clock.h"
#include "store/datafiles.h"
#include "store/aktenlesen.h"
#include "store/belege.h"
#include "store/fristenliste.h"
#include "store/leistungen.h"
#include "store/posteingang.h"
#include "ui/dbcontrols.h"
#include "ui/dbnavigator.h"
#include "store/store.h"
#include "suche/suchabgleich.h"
#include "testsupport.h"
#include "fakefiledialogs.h"
#include "fakeservices.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTabWidget>
#include <QThread>

#include <atomic>
#include <functional>

namespace {

class PosteingangFenster : public HauptfensterTest {
protected:
    void SetUp() override {
        HauptfensterTest::SetUp();
        setClockForTesting(QDateTime(QDate(2026, 5, 4), QTime(10, 15)));
        oeffnen()->show();
        neuerSatz(form, 0, "DBNavigator1", modul->dsBetreute, {{"Vorname", "Erika"}, {"Nachname", "Mustermann"}});
    }
    // Chooses the scan, fills the dialog as the guardian does and presses "Ablegen";
    // returns the dialog's complaint, empty when it closed.
    QString ablegen(const QString &eingang, const QString &betreff) {
        dialoge.answers.enqueue(testsupport::testDataDir() + "/post/rentenbescheid_scan.png");
        QString fehler;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            tippe(d->findChild<QLineEdit *>("EditEingang"), eingang);
            d->findChild<QComboBox *>("ComboAbsender")->setEditText("Deutsche Rentenversicherung");
            tippe(d->findChild<QLineEdit *>("EditBetreff"), betreff);
            d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            if (d->isVisible()) {
                fehler = d->findChild<QLabel *>("LabelFehler")->text();
                d->reject();
            }
        });
        form->findChild<QAction *>("Posteingang1")->trigger();
        return fehler;
    }
    RecordingFileDialogs dialoge;
    RecordingShell shell;
};

// Waits for the recognition's report as long as the program itself lets it run: on a
// busy machine ocrmypdf takes far longer than alone.
void bisErkannt(const std::function<bool()> &fertig) {
    QDeadlineTimer frist(TexterkennungZeitlimitMs() + 10000);
    while (!fertig() && !frist.hasExpired())
        QTest::qWait(50);
}

TEST_F(PosteingangFenster, ScanFiledWithTheWardAndItsTextRecognised) {
    EXPECT_EQ(ablegen("", "Rentenbescheid"),
              "Bitte den Tag des Eingangs eingeben (TT.MM.JJJJ): von ihm hängen die Fristen ab.");
    EXPECT_TRUE(PostDesBetreuten(*modul, 0).isEmpty());

    EXPECT_EQ(ablegen("2.5.26", "Rentenbescheid"), "");
    bisErkannt([&] { return !msgs.texts().isEmpty(); });
    const int id = modul->cdsBetreute->fieldByName("BetreuteID")->asInteger();
    const QVector<PostEintrag> post = PostDesBetreuten(*modul, id);
    ASSERT_EQ(post.size(), 1);
    EXPECT_EQ(post[0].eingang, QDate(2026, 5, 2));
    EXPECT_EQ(post[0].absender, "Deutsche Rentenversicherung");
    EXPECT_EQ(post[0].betreff, "Rentenbescheid");
    EXPECT_TRUE(QFileInfo::exists(DataDir() + post[0].original));
    if (!TexterkennungProgramm().isEmpty()) {
        ASSERT_EQ(msgs.texts().size(), 1);
        EXPECT_EQ(msgs.texts()[0], "Der Brief „Rentenbescheid“ ist abgelegt. Sein Text ist erkannt und durchsuchbar.");
        EXPECT_TRUE(post[0].text.contains("Widerspruch"));
        EXPECT_TRUE(QFileInfo::exists(DataDir() + post[0].durchsuchbar));
    }
    // The tab "Schriftverkehr" lists the letter; a double click opens it.
    auto *tabelle = form->findChild<QTableWidget *>("TabelleSchriftverkehr");
    ASSERT_NE(tabelle, nullptr);
    ASSERT_EQ(tabelle->rowCount(), 1);
    EXPECT_EQ(tabelle->item(0, 0)->text(), "02.05.2026");
    EXPECT_EQ(tabelle->item(0, 1)->text(), "Posteingang");
    EXPECT_EQ(tabelle->item(0, 2)->text(), "Deutsche Rentenversicherung");
    EXPECT_EQ(tabelle->item(0, 3)->text(), "Rentenbescheid");
    tabelle->itemDoubleClicked(tabelle->item(0, 4));
    ASSERT_EQ(shell.starts.size(), 1);
    EXPECT_EQ(QDir::cleanPath(shell.starts[0].target),
              QDir::cleanPath(DataDir() + (post[0].durchsuchbar.isEmpty() ? post[0].original : post[0].durchsuchbar)));
}

// The search field finds the ward by a form of a word of her letter and by her name,
// grouped by ward with the place found; a click shows the ward.
TEST_F(PosteingangFenster, SearchFieldFindsTheWardByHerLetter) {
    neuerSatz(form, 0, "DBNavigator1", modul->dsBetreute, {{"Vorname", "Otto"}, {"Nachname", "Quast"}});
    modul->cdsBetreute->locate("Nachname", "Mustermann");
    EXPECT_EQ(ablegen("2.5.26", "Rentenbescheid"), "");
    bisErkannt([&] { return !msgs.texts().isEmpty(); });
    modul->cdsBetreute->locate("Nachname", "Quast");

    auto *feld = form->findChild<QLineEdit *>("EditSuche");
    auto *baum = form->findChild<QTreeWidget *>("TreeSuchergebnisse");
    ASSERT_NE(feld, nullptr);
    ASSERT_NE(baum, nullptr);
    feld->setFocus();
    tippeZeichen(feld, "Rentenbescheide");
    const auto fertig = [&] { return form->findChild<QLabel *>("LabelSuchindexAktualisierung")->isHidden(); };
    EXPECT_TRUE(QTest::qWaitFor(fertig, 60000));
    ASSERT_EQ(baum->topLevelItemCount(), 1);
    EXPECT_EQ(baum->topLevelItem(0)->text(0), "Mustermann, Erika");
    ASSERT_GE(baum->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(baum->topLevelItem(0)->child(0)->text(0), "Brief „Rentenbescheid“ vom 02.05.2026");
    baum->itemClicked(baum->topLevelItem(0)->child(0), 0);
    EXPECT_EQ(modul->cdsBetreute->fieldByName("Nachname")->asString(), "Mustermann");

    feld->clear();
    tippeZeichen(feld, "Quas");
    ASSERT_EQ(baum->topLevelItemCount(), 1);
    EXPECT_EQ(baum->topLevelItem(0)->text(0), "Quast, Otto");
    EXPECT_EQ(baum->topLevelItem(0)->child(0)->text(0), "Name");
}

// Entering the search field after a change compares the index with the data on a
// thread of its own: typing goes on and searches the index as it is, the field says
// the index is being updated, a second start meanwhile is not made, and the results
// come when it ends. A document written since is found without a change of the records.
TEST_F(PosteingangFenster, SearchFieldComparesTheIndexOffTheWindowsThread) {
    auto *feld = form->findChild<QLineEdit *>("EditSuche");
    auto *baum = form->findChild<QTreeWidget *>("TreeSuchergebnisse");
    auto *hinweis = form->findChild<QLabel *>("LabelSuchindexAktualisierung");
    ASSERT_NE(hinweis, nullptr);
    feld->setFocus();
    tippeZeichen(feld, "Muster");
    EXPECT_TRUE(QTest::qWaitFor([&] { return hinweis->isHidden(); }, 60000));
    ASSERT_EQ(baum->topLevelItemCount(), 1);
    EXPECT_EQ(baum->topLevelItem(0)->text(0), "Mustermann, Erika");

    neuerSatz(form, 0, "DBNavigator1", modul->dsBetreute, {{"Vorname", "Otto"}, {"Nachname", "Quast"}});
    // Shared with the thread, which may outlive a failed test until the window goes.
    struct Beobachtet {
        std::atomic<QThread *> faden{nullptr};
        std::atomic_int begonnen{0};
        std::atomic_bool weiter{false};
    };
    const auto b = std::make_shared<Beobachtet>();
    std::atomic<QThread *> &faden = b->faden;
    std::atomic_int &begonnen = b->begonnen;
    setSuchabgleichBeginntForTesting([b](const std::atomic_bool &abbruch) {
        b->faden = QThread::currentThread();
        ++b->begonnen;
        while (!b->weiter && !abbruch) // held until the test has looked at the window
            QThread::msleep(5);
    });
    const std::shared_ptr<void> aufraeumen(nullptr, [](void *) { setSuchabgleichBeginntForTesting({}); });
    feld->clear();
    feld->setFocus();
    tippeZeichen(feld, "Qua");
    bool ereignis = false;
    QTimer::singleShot(0, [&] { ereignis = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ereignis && faden.load(); }, 60000));
    ASSERT_NE(faden.load(), nullptr);
    EXPECT_NE(faden.load(), QThread::currentThread());
    EXPECT_FALSE(hinweis->isHidden());
    EXPECT_EQ(hinweis->text(), "Suchindex wird aktualisiert …");
    // The index as it is: Otto is not in it yet.
    ASSERT_EQ(baum->topLevelItemCount(), 1);
    EXPECT_EQ(baum->topLevelItem(0)->text(0), "Noch nichts gefunden.");
    tippeZeichen(feld, "s");
    feld->clearFocus();
    feld->setFocus();
    tippeZeichen(feld, "t");
    EXPECT_EQ(begonnen.load(), 1);

    b->weiter = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return hinweis->isHidden() && baum->topLevelItemCount() == 1 &&
                                             baum->topLevelItem(0)->text(0) == "Quast, Otto"; }, 60000));
    ASSERT_EQ(baum->topLevelItemCount(), 1);
    EXPECT_EQ(baum->topLevelItem(0)->text(0), "Quast, Otto");
    EXPECT_EQ(baum->topLevelItem(0)->child(0)->text(0), "Name");

    ZipWriter odt(BetreutenAblage() + "/Notiz.odt");
    odt.addBytes("mimetype", "application/vnd.oasis.opendocument.text", ZipMethod::Stored);
    odt.addBytes("content.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                 "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                 "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
                 "<text:p>Die Sturzprophylaxe wurde fortgesetzt.</text:p></office:text></office:body>"
                 "</office:document-content>",
                 ZipMethod::Deflated);
    odt.close();
    feld->clear();
    feld->clearFocus();
    feld->setFocus();
    tippeZeichen(feld, "Sturzprophylaxe");
    EXPECT_TRUE(QTest::qWaitFor([&] { return hinweis->isHidden() && baum->topLevelItemCount() == 1 &&
                                             baum->topLevelItem(0)->text(0) == "Quast, Otto"; }, 60000));
    ASSERT_EQ(baum->topLevelItemCount(), 1);
    ASSERT_EQ(baum->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(baum->topLevelItem(0)->child(0)->text(0), "Dokument: Notiz.odt");
    EXPECT_TRUE(msgs.log.isEmpty());
}

} // namespace

namespace {
// Without a scanner attached the command says how a scan gets in otherwise.
TEST_F(PosteingangFenster, ScanningWithoutScannerSaysHowElse) {
    form->findChild<QAction *>("PosteingangScannen1")->trigger();
    for (int i = 0; i < 1800 && msgs.texts().isEmpty(); ++i)
        QTest::qWait(50);
    ASSERT_EQ(msgs.texts().size(), 1);
    EXPECT_EQ(msgs.texts()[0], "Es wurde kein Scanner gefunden. Scans aus dem Ordner des Scanners legen Sie mit "
                               "„Posteingang...“ ab, oder Sie ziehen die Datei (PDF, JPEG oder PNG) auf das Fenster.");
    EXPECT_TRUE(PostDesBetreuten(*modul, 0).isEmpty());
}
} // namespace

// From a letter of the post, in one step on its row of the tab "Schriftverkehr": a
// deadline, a decision of the ward's payer, a booking's receipt; each as stored after
// the data are written and read again.
namespace {

class PostFolgenFenster : public PosteingangFenster {
protected:
    void SetUp() override {
        PosteingangFenster::SetUp();
        betreute = modul->cdsBetreute->fieldByName("BetreuteID")->asInteger();
    }
    // The scan filed as a letter of 02.05.2026, its text recognised where the program is.
    void briefAblegen() {
        msgs.log.clear();
        ASSERT_EQ(ablegen("2.5.26", "Rentenbescheid"), "");
        // Until the recognition has told its end (without the program: at once).
        const auto erkannt = [&] { return msgs.texts().join('|').contains("Der Brief „Rentenbescheid“ ist abgelegt."); };
        bisErkannt(erkannt);
        ASSERT_TRUE(erkannt()) << qPrintable(msgs.texts().join('|'));
        msgs.log.clear();
        ASSERT_EQ(PostDesBetreuten(*modul, betreute).size(), 1);
    }
    // Chooses the letter's row and presses command `knopf`; `fuellen` fills the dialog
    // `dialog` it opens and returns what the dialog complains of (empty: it closed).
    QString befehl(const char *knopf, const char *dialog, const std::function<void(QDialog *)> &fuellen) {
        auto *tabelle = form->findChild<QTableWidget *>("TabelleSchriftverkehr");
        auto *k = form->findChild<QPushButton *>(knopf);
        EXPECT_TRUE(tabelle && k);
        if (!tabelle || !k)
            return "fehlt";
        tabelle->setCurrentCell(0, 0);
        EXPECT_TRUE(k->isEnabled());
        bool gezeigt = false;
        QString fehler;
        QTimer warten;
        warten.setInterval(10);
        QObject::connect(&warten, &QTimer::timeout, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d || d->objectName() != QLatin1String(dialog))
                return;
            warten.stop();
            gezeigt = true;
            fuellen(d);
            d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            if (d->isVisible()) {
                fehler = d->findChild<QLabel *>("LabelFehler")->text();
                d->reject();
            }
        });
        warten.start();
        k->click();
        for (int i = 0; i < 300 && !gezeigt; ++i)
            QTest::qWait(10);
        EXPECT_TRUE(gezeigt) << dialog;
        return fehler;
    }
    // Writes everything and reads it into a new data module, as the next start does.
    void neuLaden() {
        ASSERT_TRUE(commitPendingEdits());
        ASSERT_TRUE(SaveAllData());
        schliessen();
        modul = new TDataModule3;
        gLoadAllDataAttempted = false;
        LoadAllData();
    }
    static void waehle(QComboBox *c, int i) {
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    int betreute = 0;
};

TEST_F(PostFolgenFenster, DeadlineFromTheLetter) {
    briefAblegen();
    if (HasFatalFailure())
        return;
    // The note is the letter's subject and day of receipt; the date the guardian's.
    QString notiz;
    EXPECT_EQ(befehl("ButtonPostFrist", "PostFristDialog",
                     [&](QDialog *d) { notiz = d->findChild<QLineEdit *>("EditFristNotiz")->text(); }),
              "Bitte den Tag eingeben, an dem die Frist abläuft (TT.MM.JJJJ).");
    EXPECT_EQ(notiz, "Rentenbescheid, Eingang 02.05.2026");
    EXPECT_EQ(befehl("ButtonPostFrist", "PostFristDialog",
                     [&](QDialog *d) { tippe(d->findChild<QLineEdit *>("EditFristFaellig"), "16.5.26"); }),
              "");
    EXPECT_EQ(msgs.texts(), QStringList{"Frist „Rentenbescheid, Eingang 02.05.2026“ bis 16.05.2026 in die Fristenliste "
                                        "eingetragen."});
    // Another deadline of the same day stays beside it.
    EXPECT_EQ(befehl("ButtonPostFrist", "PostFristDialog",
                     [&](QDialog *d) {
                         tippe(d->findChild<QLineEdit *>("EditFristNotiz"), "Unterlagen nachreichen");
                         tippe(d->findChild<QLineEdit *>("EditFristFaellig"), "16.05.2026");
                     }),
              "");

    neuLaden();
    QStringList gefunden;
    for (const FristEintrag &e : AlleFristen(QDate(2026, 5, 4)))
        if (e.betreuteId == betreute && e.art == FristArt::Post)
            gefunden << e.faellig.toString("dd.MM.yyyy") + " " + e.artText + " " + e.notiz;
    gefunden.sort();
    EXPECT_EQ(gefunden, (QStringList{"16.05.2026 Frist aus dem Posteingang Rentenbescheid, Eingang 02.05.2026",
                                     "16.05.2026 Frist aus dem Posteingang Unterlagen nachreichen"}));
}

TEST_F(PostFolgenFenster, DecisionOfThePayerFromTheLetter) {
    // The payer, typed in on the benefits tab.
    auto *tabs = form->findChild<QTabWidget *>("PageControl1");
    QWidget *seite = form->findChild<QWidget *>("TabSheetLeistungen");
    ASSERT_TRUE(tabs && seite);
    tabs->setCurrentWidget(seite);
    auto *tnav = seite->findChild<DBNavigator *>("DBNavigatorLeistungstraeger");
    tnav->trigger(DBNavigator::Insert);
    waehle(seite->findChild<QComboBox *>("DBComboBoxLeistungstraegerArt"), 2);
    tippe(seite->findChild<DBEdit *>("DBEditLeistungstraegerName"), "DRV Bund");
    tnav->trigger(DBNavigator::Post);
    ASSERT_TRUE(msgs.log.isEmpty()) << qPrintable(msgs.texts().join('|'));
    briefAblegen();
    if (HasFatalFailure())
        return;

    EXPECT_EQ(befehl("ButtonPostBescheid", "PostBescheidDialog", [](QDialog *) {}),
              "Bitte den Leistungsträger wählen, von dem der Bescheid ist.");
    EXPECT_EQ(befehl("ButtonPostBescheid", "PostBescheidDialog",
                     [](QDialog *d) {
                         auto *wahl = d->findChild<QComboBox *>("ComboTraeger");
                         ASSERT_EQ(wahl->count(), 2);
                         EXPECT_EQ(wahl->itemText(1), "DRV Bund (Rentenversicherung)");
                         wahl->setCurrentIndex(1);
                         EXPECT_EQ(d->findChild<QLineEdit *>("EditBescheidGegenstand")->text(), "Rentenbescheid");
                         tippe(d->findChild<QLineEdit *>("EditBescheidDatum"), "28.04.2026");
                     }),
              "");
    ASSERT_EQ(msgs.texts().size(), 1);
    EXPECT_EQ(msgs.texts()[0], "Der Brief „Rentenbescheid“ ist als Bescheid von DRV Bund (Rentenversicherung) erfasst "
                               "(zugegangen am 02.05.2026); seine Fristen zeigt die Seite „Leistungen“.");
    // Once only.
    msgs.log.clear();
    befehl("ButtonPostBescheid", "PostBescheidDialog", [](QDialog *d) {
        d->findChild<QComboBox *>("ComboTraeger")->setCurrentIndex(1);
    });
    EXPECT_EQ(msgs.texts(), QStringList{"Der Bescheid wurde nicht erfasst: Der Brief „Rentenbescheid“ ist schon als "
                                        "Bescheid erfasst."});

    neuLaden();
    const QVector<akte::Bescheid> bescheide = BescheideLesen(*modul, betreute);
    ASSERT_EQ(bescheide.size(), 1);
    EXPECT_EQ(bescheide[0].traegerId, LeistungstraegerLesen(*modul, betreute).value(0).id);
    EXPECT_EQ(bescheide[0].datum, QDate(2026, 4, 28));
    EXPECT_EQ(bescheide[0].zugang, QDate(2026, 5, 2));
    EXPECT_EQ(bescheide[0].gegenstand, "Rentenbescheid");
    EXPECT_EQ(bescheide[0].status, akte::BescheidStatus::Offen);
    const PostEintrag brief = PostZumBescheid(*modul, bescheide[0].id);
    EXPECT_EQ(brief.betreff, "Rentenbescheid");
    EXPECT_TRUE(QFileInfo::exists(DataDir() + PostDatei(brief)));
    // The benefits tab opens the letter of the decision.
    oeffnen()->show();
    modul->cdsBetreute->locate("BetreuteID", betreute);
    auto *oeffnen = form->findChild<QPushButton *>("ButtonBescheidBrief");
    ASSERT_NE(oeffnen, nullptr);
    ASSERT_TRUE(oeffnen->isEnabled());
    oeffnen->click();
    ASSERT_EQ(shell.starts.size(), 1);
    EXPECT_EQ(QDir::cleanPath(shell.starts[0].target), QDir::cleanPath(DataDir() + PostDatei(brief)));
    // The objection runs from the day the letter came: a month after Sat 02.05.2026.
    QStringList fristen;
    for (const FristTermin &t : LeistungsFristen(*modul, betreute, QString(), 8))
        fristen << FristArtText(t.art) + " " + t.faellig.toString("dd.MM.yyyy");
    EXPECT_EQ(fristen, QStringList{"Widerspruchsfrist 02.06.2026"});
}

TEST_F(PostFolgenFenster, ReceiptOfABookingFromTheLetter) {
    neuerSatz(form, 5, "DBNavigator7", modul->dsBuchgProtok,
              {{"Datum", "30.04.2026"}, {"Ausgabe", "80,00"}, {"Text", "Apotheke"}});
    briefAblegen();
    if (HasFatalFailure())
        return;
    const QVector<akte::Buchung> buchungen = BuchungenLesen(*modul, betreute);
    ASSERT_EQ(buchungen.size(), 1);
    const PostEintrag brief = PostDesBetreuten(*modul, betreute).value(0);

    EXPECT_EQ(befehl("ButtonPostBeleg", "PostBelegDialog",
                     [](QDialog *d) {
                         auto *wahl = d->findChild<QComboBox *>("ComboBuchung");
                         ASSERT_EQ(wahl->count(), 2);
                         EXPECT_TRUE(wahl->itemText(1).startsWith("30.04.2026  Apotheke")) << qPrintable(wahl->itemText(1));
                         wahl->setCurrentIndex(1);
                     }),
              "");
    ASSERT_EQ(msgs.texts().size(), 1);
    EXPECT_TRUE(msgs.texts()[0].startsWith("Der Brief „Rentenbescheid“ ist als Beleg der Buchung „30.04.2026  Apotheke"))
        << qPrintable(msgs.texts()[0]);

    neuLaden();
    const QVector<BelegEintrag> belege = BelegeDerBuchung(*modul, buchungen[0].id);
    ASSERT_EQ(belege.size(), 1);
    const QString datei = BelegPfad(DataDir(), belege[0]);
    ASSERT_FALSE(datei.isEmpty()) << qPrintable(belege[0].datei);
    EXPECT_EQ(testsupport::readAll(datei), testsupport::readAll(DataDir() + PostDatei(brief)));
    EXPECT_TRUE(QFileInfo::exists(DataDir() + PostDatei(brief))); // the letter stays in the post
    EXPECT_EQ(BuchungenLesen(*modul, betreute).value(0).belege, 1);
}

} // namespace
