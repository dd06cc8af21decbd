// The tabs "Auf einen Blick!" and "Stichtage" of the main window and the button
// "Liste ausdrucken", driven through their object names.
#include "appwintest.h"

#include <gtest/gtest.h>

#include "app/form4.h"
#include "app/kuravioapp.h"
#include "datensaetze.h"
#include "documents/dokumentablage.h"
#include "documents/office.h"
#include "basis/zipfile.h"
#include "platform/clock.h"
#include "store/store.h"
#include "testsupport.h"
#include "ui/dbgrid.h"
#include "ui/dbnavigator.h"
#include "dokumentewievorgefunden.h"
#include "fakeservices.h"
#include "app/uebersicht_gitter.h"
#include "views/stichtagliste.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

class UebersichtTabTest : public HauptfensterTest {
protected:
    void SetUp() override {
        HauptfensterTest::SetUp();
        setClockForTesting(QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
        ohneOffice();
        oeffnen(); // loads the (empty) data folder
        const QDate heute = clockToday();
        setzeSaetze(modul->cdsBetreute, {{{"BetreuteID", 17}, {"Vorname", "Zora"}, {"Nachname", "Zander"}},
                                         {{"BetreuteID", 3}, {"Vorname", "Anton"}, {"Nachname", "Albers"}}});
        setzeSaetze(modul->cdsAmtsgericht,
                    {{{"AmtsgerichtID", 1}, {"BetreuteID", 17}, {"Name", "Amtsgericht Köln"}, {"NZS", "52 XVII 1/24"},
                      {"Stichtag", heute.addDays(3)}},
                     {{"AmtsgerichtID", 2}, {"BetreuteID", 3}, {"Name", "Amtsgericht Bonn"}, {"Stichtag", heute}}});
        setzeSaetze(modul->cdsEinrichtung, {{{"EinrichtungsID", 1}, {"BetreuteID", 3}, {"Name", "Haus Rheinblick"}}});
    }

    static QStringList titel(DBGrid *g) {
        QStringList r;
        for (const auto &c : g->columns())
            r << c.title;
        return r;
    }

    StandardDokumenteWieVorgefunden dokumente; // the list goes there
    RecordingShell shell;
};

} // namespace

TEST_F(UebersichtTabTest, ShowingTheWindowFillsBothTabsAndKeepsTheWard) {
    ASSERT_TRUE(modul->cdsBetreute->locate("BetreuteID", 17));
    SyncAllDetailsToCurrentBetreute();
    form->FormShow();
    form->FormShow(); // twice gives the same as once

    EXPECT_EQ(modul->cdsBetreute->fieldByName("BetreuteID")->asInteger(), 17);
    EXPECT_EQ(modul->cdsAmtsgericht->filter(), "BetreuteID = 17");
    EXPECT_EQ(modul->cdsUebersicht->recordCount(), 2);

    DBGrid *ueb = form->findChild<DBGrid *>("DBGrid5");
    ASSERT_NE(ueb, nullptr);
    EXPECT_EQ(titel(ueb), (QStringList{"Geschäftszeichen", "Vorname", "Nachname", "Amtsgericht", "AG PLZ",
                                       "AG Ort", "AG Telefon", "Einrichtung", "Heim Telefon"}));
    EXPECT_EQ(ueb->model()->rowCount(), 2);
    EXPECT_EQ(ueb->model()->index(0, 0).data().toString(), "52 XVII 1/24");
    // Widths follow the given pixels in the grid's font: the court wider than the postcode.
    EXPECT_GT(ueb->columnWidth(3), 2 * ueb->columnWidth(4));

    DBGrid *fristen = form->findChild<DBGrid *>("DBGridStichtage");
    ASSERT_NE(fristen, nullptr);
    EXPECT_EQ(fristen->dataSource(), gDsStichtage);
    EXPECT_EQ(form->findChild<DBNavigator *>("DBNavigatorStichtage")->dataSource(), gDsStichtage);
    EXPECT_EQ(titel(fristen), (QStringList{"Geschäftszeichen", "Vorname", "Nachname", "Amtsgericht", "Stichtag",
                                           "Tage", "Status", "Einrichtung", "Hinweis"}));
    EXPECT_EQ(fristen->model()->rowCount(), 2);
    EXPECT_EQ(fristen->model()->index(1, 6).data().toString(), "heute fällig");
    EXPECT_EQ(fristen->model()->index(1, 7).data().toString(), "Haus Rheinblick");
    EXPECT_EQ(form->findChildren<Dataset *>("cdsStichtageRuntime").size(), 1);
    // Both tables are rebuilt from the case data: nothing can be typed into them.
    for (const char *name : {"DBNavigator9", "DBNavigatorStichtage"}) {
        auto *nav = form->findChild<DBNavigator *>(name);
        ASSERT_NE(nav, nullptr) << name;
        EXPECT_TRUE(nav->button(DBNavigator::Insert)->isHidden()) << name;
        EXPECT_TRUE(nav->button(DBNavigator::Delete)->isHidden()) << name;
        EXPECT_FALSE(nav->button(DBNavigator::Next)->isHidden()) << name;
    }
    EXPECT_TRUE(ueb->isReadOnly() && fristen->isReadOnly());
    const int tab = form->PageControl1->indexOf(form->TabSheetStichtage);
    EXPECT_EQ(form->PageControl1->tabText(tab), "Stichtage");
}

TEST_F(UebersichtTabTest, ButtonListeAusdruckenWritesAndOpensTheListOnce) {
    form->FormShow();
    auto *knopf = form->findChild<QPushButton *>("Button2");
    ASSERT_NE(knopf, nullptr);
    knopf->click();
    const QString pfad = DokumentAblage() + "/Uebersicht_Betreute_20260310_093000.odt";
    EXPECT_TRUE(QFile::exists(pfad));
    EXPECT_TRUE(QString::fromUtf8(ZipReader(pfad).read("content.xml"))
                    .contains("text:outline-level=\"1\">Übersicht der Betreuten</text:h>"));
    ASSERT_EQ(msgs.texts().size(), 1) << "the button runs the command once";
    // The PDF is on by default; without LibreOffice the list stands alone and says so.
    EXPECT_EQ(msgs.texts()[0], "Die Übersicht der Betreuten wurde als LibreOffice-Dokument im Querformat erstellt und geöffnet:\n\n" + pfad +
                                        "\n\nEs konnte kein PDF für die elektronische Einreichung erstellt werden: "
                                        "LibreOffice wurde nicht gefunden.\nDie ODT-Datei wurde ohne PDF gespeichert.");
    ASSERT_EQ(shell.starts.size(), 1);
    EXPECT_EQ(shell.starts[0].target, pfad);

    // A hidden column is not printed.
    form->DBGrid5->setColumnHidden(0, true);
    const ListenGrid g = ListenGridVon(*form->DBGrid5);
    EXPECT_EQ(HoleDBGridSpalten(g).size(), 8);
}

// The overview and the deadline list follow the data: a ward or court record posted,
// and the ↻ button after changes that came in another way.
TEST_F(UebersichtTabTest, OverviewAndDeadlinesFollowPostsAndTheRefreshButton) {
    form->FormShow();
    DBGrid *ueb = form->findChild<DBGrid *>("DBGrid5");
    DBGrid *fristen = form->findChild<DBGrid *>("DBGridStichtage");
    ASSERT_TRUE(ueb && fristen);
    ASSERT_EQ(ueb->model()->rowCount(), 2);
    ASSERT_EQ(fristen->model()->rowCount(), 2);

    // A new ward, posted as the navigator does.
    auto *navBetreute = form->findChild<DBNavigator *>("DBNavigator1");
    ASSERT_NE(navBetreute, nullptr);
    navBetreute->trigger(DBNavigator::Insert);
    modul->cdsBetreute->fieldByName("Vorname")->setValue("Nina");
    modul->cdsBetreute->fieldByName("Nachname")->setValue("Neu");
    navBetreute->trigger(DBNavigator::Post);
    QCoreApplication::processEvents();
    ASSERT_EQ(ueb->model()->rowCount(), 3);
    QStringList nachnamen;
    for (int r = 0; r < 3; ++r)
        nachnamen << ueb->model()->index(r, 2).data().toString();
    EXPECT_TRUE(nachnamen.contains("Neu")) << nachnamen.join('|').toStdString();

    // Her court record with a key date next week: the deadline list has it at once.
    Dataset *gerichte = modul->cdsAmtsgericht;
    gerichte->append();
    gerichte->fieldByName("Name")->setValue("Amtsgericht Neuss");
    gerichte->fieldByName("Stichtag")->setValue(clockToday().addDays(7));
    gerichte->post();
    QCoreApplication::processEvents();
    EXPECT_EQ(fristen->model()->rowCount(), 3);

    // Changed without a post (as a load does): ↻ builds both anew.
    setzeSaetze(modul->cdsBetreute, {{{"BetreuteID", 17}, {"Vorname", "Zora"}, {"Nachname", "Zander"}}});
    QCoreApplication::processEvents();
    form->findChild<DBNavigator *>("DBNavigator9")->button(DBNavigator::Refresh)->click();
    EXPECT_EQ(ueb->model()->rowCount(), 1);
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join('|').toStdString();
}
