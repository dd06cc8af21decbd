// The "Leistungen" tab from an empty data folder: a new ward, a payer and its decision
// entered through the window, and the objection deadline and the reminder for the next
// period (weeks set in the profile) in the deadline list with the dates counted by hand.
#include "appwintest.h"

#include "app/fristentabelle.h"
#include "app/uebersicht_gitter.h"
#include "platform/clock.h"
#include "store/leistungen.h"
#include "ui/dbcontrols.h"
#include "ui/dbnavigator.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>

namespace {

class LeistungenFenster : public AppWinTest {
protected:
    void SetUp() override {
        AppWinTest::SetUp();
        setClockForTesting(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    }
    void TearDown() override {
        AppWinTest::TearDown();
        setClockForTesting({});
    }
    static void waehle(QComboBox *c, int i) {
        c->setCurrentIndex(i);
        emit c->activated(i); // as the guardian's choice does
    }
};

} // namespace

TEST_F(LeistungenFenster, PayerAndDecisionEnteredGiveTheObjectionDeadline) {
    const KuravioFenster f = ErzeugeFenster();
    ersterStartMitBetreuter(f, "Erika", "Mustermann");
    if (HasFatalFailure())
        return;
    TDataModule3 *m = f.dataModule;
    meldungen.log.clear();
    // The profile: the courts' state and the next application four weeks before the end.
    f.form4->Profil1Click();
    auto *wochen = kind<QSpinBox>(f.form2, "SpinFolgeantragWochen");
    EXPECT_EQ(wochen->value(), 8);
    wochen->setValue(4);
    auto *land = kind<QComboBox>(f.form2, "ComboBundesland");
    land->setCurrentIndex(land->findText("Nordrhein-Westfalen"));
    kind<QPushButton>(f.form2, "Button1")->click();
    ASSERT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));
    EXPECT_EQ(FolgeantragWochen(), 4);

    auto *tabs = kind<QTabWidget>(f.form4, "PageControl1");
    QWidget *seite = kind<QWidget>(f.form4, "TabSheetLeistungen");
    ASSERT_GE(tabs->indexOf(seite), 0);
    EXPECT_EQ(tabs->tabText(tabs->indexOf(seite)), "Leistungen");
    tabs->setCurrentWidget(seite);

    // The payer: kind chosen, name and file number typed.
    auto *tnav = kind<DBNavigator>(seite, "DBNavigatorLeistungstraeger");
    tnav->trigger(DBNavigator::Insert);
    auto *art = kind<QComboBox>(seite, "DBComboBoxLeistungstraegerArt");
    ASSERT_EQ(art->findText("Jobcenter"), 1);
    waehle(art, 1);
    tippe(kind<DBEdit>(seite, "DBEditLeistungstraegerName"), "Jobcenter Köln");
    tippe(kind<DBEdit>(seite, "DBEditLeistungstraegerAktenzeichen"), "962D123456");
    tnav->trigger(DBNavigator::Post);
    ASSERT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));

    // The decision: posted Fri 20.02.2026, made known Tue 24.02.2026 (fourth day),
    // objection until Tue 24.03.2026; the period ends Thu 30.04.2026.
    auto *bnav = kind<DBNavigator>(seite, "DBNavigatorBescheide");
    bnav->trigger(DBNavigator::Insert);
    auto *wahl = kind<QComboBox>(seite, "ComboBoxBescheidTraeger");
    ASSERT_EQ(wahl->count(), 2);
    EXPECT_EQ(wahl->itemText(1), "Jobcenter Köln (Jobcenter)");
    waehle(wahl, 1);
    tippe(kind<DBEdit>(seite, "DBEditBescheidGegenstand"), "Bürgergeld");
    tippe(kind<DBEdit>(seite, "DBEditBescheidAufgabeZurPost"), "20.02.26");
    tippe(kind<DBEdit>(seite, "DBEditBescheidZeitraumBis"), "30.04.2026");
    waehle(kind<QComboBox>(seite, "DBComboBoxBescheidStatus"), 0);
    bnav->trigger(DBNavigator::Post);
    ASSERT_TRUE(meldungen.log.isEmpty()) << qPrintable(meldungen.texts().join('|'));

    const QVector<akte::Bescheid> bescheide = BescheideLesen(*m, 0);
    ASSERT_EQ(bescheide.size(), 1);
    EXPECT_GT(bescheide[0].betreuteId, 0);
    EXPECT_EQ(bescheide[0].traegerId, LeistungstraegerLesen(*m, 0).value(0).id);
    EXPECT_TRUE(kind<QLabel>(seite, "LabelBescheidFristen")->text().contains("Widerspruchsfrist bis 24.03.2026"))
        << qPrintable(kind<QLabel>(seite, "LabelBescheidFristen")->text());

    StichtagListeAktualisierenSicher(f.form4);
    const FristenTabelle *liste = f.form4->TableFristen;
    ASSERT_NE(liste, nullptr);
    QStringList gefunden;
    for (const FristEintrag &e : liste->eintraege())
        gefunden << e.faellig.toString("dd.MM.yyyy") + " " + e.name + " " + e.artText;
    EXPECT_TRUE(gefunden.contains("24.03.2026 Erika Mustermann Widerspruchsfrist")) << qPrintable(gefunden.join('|'));
    // 4 weeks before 30.04.2026 is Thu 02.04.2026.
    EXPECT_TRUE(gefunden.contains("02.04.2026 Erika Mustermann Folgeantrag für den nächsten Bewilligungszeitraum"))
        << qPrintable(gefunden.join('|'));
}
