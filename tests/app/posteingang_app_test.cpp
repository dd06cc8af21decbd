// "Posteingang...": the scanned letter made for the tests is filed with the ward the
// window shows, with the day of receipt, sender and subject the guardian enters, and
// its text is recognised in the background; without a day of receipt nothing is filed.
#include "appwintest.h"

#include "documents/texterkennung.h"
#include "platform/clock.h"
#include "store/datafiles.h"
#include "store/posteingang.h"
#include "store/store.h"
#include "testsupport.h"
#include "fakefiledialogs.h"
#include "fakeservices.h"

#include <QAction>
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

namespace {

class PosteingangFenster : public HauptfensterTest {
protected:
    void SetUp() override {
        HauptfensterTest::SetUp();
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

TEST_F(PosteingangFenster, ScanFiledWithTheWardAndItsTextRecognised) {
    EXPECT_EQ(ablegen("", "Rentenbescheid"),
              "Bitte den Tag des Eingangs eingeben (TT.MM.JJJJ): von ihm hängen die Fristen ab.");
    EXPECT_TRUE(PostDesBetreuten(*modul, 0).isEmpty());

    EXPECT_EQ(ablegen("2.5.26", "Rentenbescheid"), "");
    for (int i = 0; i < 1200 && msgs.texts().isEmpty(); ++i)
        QTest::qWait(50);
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
    for (int i = 0; i < 1200 && msgs.texts().isEmpty(); ++i)
        QTest::qWait(50);
    modul->cdsBetreute->locate("Nachname", "Quast");

    auto *feld = form->findChild<QLineEdit *>("EditSuche");
    auto *baum = form->findChild<QTreeWidget *>("TreeSuchergebnisse");
    ASSERT_NE(feld, nullptr);
    ASSERT_NE(baum, nullptr);
    feld->setFocus();
    tippeZeichen(feld, "Rentenbescheide");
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
