// The statutory deadlines on the "Stichtage" tab: listed below the court's key dates,
// the check box marks done with today's date, the due date can be overwritten.
#include "appwintest.h"

#include <gtest/gtest.h>

#include "app/form4.h"
#include "app/fristentabelle.h"
#include "app/uebersicht_gitter.h"
#include "datensaetze.h"
#include "documents/office.h"
#include "platform/clock.h"
#include "store/store.h"
#include "testsupport.h"
#include "fakeservices.h"
#include "views/stichtagliste.h"

namespace {

class FristenTabTest : public HauptfensterTest {
protected:
    void SetUp() override {
        HauptfensterTest::SetUp();
        setClockForTesting(QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
        ohneOffice();
        oeffnen(); // loads the (empty) data folder
        setzeSaetze(modul->cdsBetreute, {{{"BetreuteID", 1}, {"Vorname", "Anna"}, {"Nachname", "Albers"}},
                                         {{"BetreuteID", 2}, {"Vorname", "Bernd"}, {"Nachname", "Berger"}}});
        setzeSaetze(modul->cdsAmtsgericht,
                    {{{"AmtsgerichtID", 1}, {"BetreuteID", 1}, {"BetreuungSEIT", QDate(2025, 12, 10)},
                      {"Stichtag", QDate(2026, 3, 12)}},
                     {{"AmtsgerichtID", 2}, {"BetreuteID", 2}, {"BetreuungSEIT", QDate(2024, 12, 1)},
                      {"BerichtBis", QDate(2026, 2, 28)}}});
        StichtagListeAktualisierenSicher(form);
        tabelle = form->TableFristen;
    }

    int zeileVon(const QString &name, FristArt art) const {
        for (int i = 0; i < tabelle->eintraege().size(); ++i)
            if (tabelle->eintraege()[i].name == name && tabelle->eintraege()[i].art == art)
                return i;
        return -1;
    }
    QString text(int row, int spalte) const { return tabelle->item(row, spalte)->text(); }

    RecordingShell shell;
    FristenTabelle *tabelle = nullptr;
};

} // namespace

TEST_F(FristenTabTest, ListedBelowTheKeyDatesWithKindBasisAndState) {
    ASSERT_NE(tabelle, nullptr);
    EXPECT_EQ(form->TabSheetStichtage->findChild<FristenTabelle *>("TableFristen"), tabelle);
    EXPECT_EQ(gCdsStichtage->recordCount(), 1); // the court's key date stays in its own list
    EXPECT_EQ(tabelle->horizontalHeaderItem(FristenTabelle::Rechtsgrundlage)->text(), "Rechtsgrundlage");
    // Berger's initial and yearly report are long overdue and stay until marked done; so do
    // his five fee quarters not claimed (due 02.03., 02.06., 02.09., 02.12.2025 and 02.03.2026).
    ASSERT_EQ(tabelle->rowCount(), 10);
    const int alt = zeileVon("Bernd Berger", FristArt::Anfangsbericht);
    ASSERT_GE(alt, 0);
    EXPECT_EQ(text(alt, FristenTabelle::Faellig), "01.03.2025");
    EXPECT_EQ(text(alt, FristenTabelle::Status), QString::fromUtf8("überfällig seit 374 Tag(en)"));
    const int r = zeileVon("Anna Albers", FristArt::Anfangsbericht);
    ASSERT_GE(r, 0);
    EXPECT_EQ(text(r, FristenTabelle::Frist), QString::fromUtf8("Anfangsbericht mit Vermögensverzeichnis"));
    EXPECT_EQ(text(r, FristenTabelle::Faellig), "10.03.2026");
    EXPECT_EQ(text(r, FristenTabelle::Status), QString::fromUtf8("heute fällig"));
    EXPECT_EQ(text(r, FristenTabelle::Rechtsgrundlage), QString::fromUtf8("BGB § 1863 Abs. 1, § 1835"));
    EXPECT_EQ(tabelle->item(r, FristenTabelle::Erledigt)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(tabelle->item(r, FristenTabelle::Status)->flags() & Qt::ItemIsEditable);
}

TEST_F(FristenTabTest, CheckBoxMarksDoneWithTodayAndTheDateCanBeMoved) {
    const int r = zeileVon("Anna Albers", FristArt::Anfangsbericht);
    ASSERT_GE(r, 0);
    tabelle->item(r, FristenTabelle::Erledigt)->setCheckState(Qt::Checked);
    EXPECT_EQ(text(r, FristenTabelle::Status), "erledigt am 10.03.2026");
    EXPECT_EQ(modul->cdsFristen->recordCount(), 1);

    const int rl = zeileVon("Bernd Berger", FristArt::Rechnungslegung);
    ASSERT_GE(rl, 0);
    tabelle->item(rl, FristenTabelle::Faellig)->setText("kein Datum");
    EXPECT_EQ(msgs.texts(), QStringList{"Bitte ein Datum in der Form TT.MM.JJJJ eingeben."});
    EXPECT_EQ(text(rl, FristenTabelle::Faellig), "28.03.2026"); // back to what is stored
    tabelle->item(rl, FristenTabelle::Faellig)->setText("20.03.2026");
    EXPECT_EQ(text(rl, FristenTabelle::Status), QString::fromUtf8("fällig in 10 Tag(en)"));

    // Both survive the rebuild of the tab and a restart.
    SaveAllData();
    neuStarten();
    StichtagListeAktualisierenSicher(form);
    tabelle = form->TableFristen;
    const int r2 = zeileVon("Anna Albers", FristArt::Anfangsbericht);
    ASSERT_GE(r2, 0);
    EXPECT_EQ(tabelle->item(r2, FristenTabelle::Erledigt)->checkState(), Qt::Checked);
    EXPECT_EQ(text(zeileVon("Bernd Berger", FristArt::Rechnungslegung), FristenTabelle::Faellig), "20.03.2026");

    // Taking the mark back leaves nothing stored for the entry.
    tabelle->item(r2, FristenTabelle::Erledigt)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(text(r2, FristenTabelle::Status), QString::fromUtf8("heute fällig"));
    EXPECT_EQ(modul->cdsFristen->recordCount(), 1); // the moved accounting date
}
