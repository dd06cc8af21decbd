// The filter row of "Auf einen Blick!": a court chosen leaves only its wards in the
// list, a click on a column's header sorts by it, and both are there again when the
// window opens anew.
#include "appwintest.h"

#include "platform/clock.h"
#include "store/store.h"
#include "testsupport.h"
#include "ui/dbgrid.h"
#include "fakeservices.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTabWidget>

namespace {

class BetreutenFilterFenster : public HauptfensterTest {
protected:
    void SetUp() override {
        HauptfensterTest::SetUp();
        setClockForTesting(QDateTime(QDate(2026, 5, 4), QTime(10, 15)));
        // The window is shown before any typing because feldIn only takes edit boxes that are
        // visible on the current tab.
        oeffnen()->show();
        // Each ward is posted first and its court record right after it; the expectations below
        // rely on each court record belonging to the ward posted just before it, so two wards end
        // up with "Amtsgericht Bonn".
        for (const auto &[vorname, nachname, gericht] :
             {std::tuple{"Erika", "Mustermann", "Amtsgericht Köln"}, std::tuple{"Otto", "Quast", "Amtsgericht Bonn"},
              std::tuple{"Anna", "Albers", "Amtsgericht Bonn"}}) {
            neuerSatz(form, 0, "DBNavigator1", modul->dsBetreute, {{"Vorname", vorname}, {"Nachname", nachname}});
            neuerSatz(form, 1, "DBNavigator2", modul->dsAmtsgericht, {{"Name", gericht}});
        }
        // Rebuilds the overview so the grid holds all three wards before the test reads it.
        form->UebersichtNeuAufbauen();
    }
    // Finds the column by its field name rather than its position; trimmed() tolerates padded
    // names, and -1 means none was found.
    int nachnamenSpalte() {
        auto *grid = form->findChild<DBGrid *>("DBGrid5");
        for (int i = 0; i < grid->columns().size(); ++i)
            if (grid->columns()[i].fieldName.trimmed() == "Nachname")
                return i;
        return -1;
    }
    // Reads the surname of every grid row in display order, so a filter or a sort shows as a
    // changed list.
    QStringList namen() {
        QStringList r;
        auto *grid = form->findChild<DBGrid *>("DBGrid5");
        const int spalte = nachnamenSpalte();
        for (int z = 0; z < grid->model()->rowCount(); ++z)
            r << grid->model()->index(z, spalte).data().toString();
        return r;
    }
};

TEST_F(BetreutenFilterFenster, CourtChosenAndOrderAreKeptForTheNextStart) {
    EXPECT_EQ(namen(), (QStringList{"Mustermann", "Quast", "Albers"}));
    auto *gericht = form->findChild<QComboBox *>("ComboFilterGericht");
    ASSERT_NE(gericht, nullptr);
    // Greater than 0 rather than merely found: the Bonn entry must not be the first one in the
    // list.
    EXPECT_EQ(gericht->findText("Amtsgericht Bonn") > 0, true);
    gericht->setCurrentText("Amtsgericht Bonn");
    EXPECT_EQ(namen(), (QStringList{"Quast", "Albers"}));
    auto *grid = form->findChild<DBGrid *>("DBGrid5");
    const int spalte = nachnamenSpalte();
    ASSERT_GE(spalte, 0);
    // Emits the header's click signal directly. That sorts by surname, so the filtered Quast,
    // Albers becomes Albers, Quast.
    grid->horizontalHeader()->sectionClicked(spalte);
    EXPECT_EQ(namen(), (QStringList{"Albers", "Quast"}));
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join("\n").toStdString();

    // The window anew: the court and the order as left.
    ASSERT_TRUE(SaveAllData());
    neuStarten()->show();
    EXPECT_EQ(form->findChild<QComboBox *>("ComboFilterGericht")->currentText(), "Amtsgericht Bonn");
    EXPECT_EQ(namen(), (QStringList{"Albers", "Quast"}));
    // An empty court text lifts the filter, and all three wards return, still sorted by surname.
    form->findChild<QComboBox *>("ComboFilterGericht")->setCurrentText("");
    EXPECT_EQ(namen(), (QStringList{"Albers", "Mustermann", "Quast"}));
}

} // namespace
