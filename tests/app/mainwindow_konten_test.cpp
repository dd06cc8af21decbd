// The ward's accounts made in the window: each gets a key of its own, never given
// twice, so that bookings, the statement import and the accounting can refer to it;
// an account stored without key gets one at load.
#include "appwintest.h"

#include <gtest/gtest.h>

#include "app/buchungszuordnungleiste.h"
#include "app/form4.h"
#include "app/kuravioapp.h"
#include "datensaetze.h"
#include "store/aktenlesen.h"
#include "store/buchungsbuch.h"
#include "store/kontobank.h"
#include "store/store.h"
#include "testsupport.h"
#include "fakefiledialogs.h"
#include "fakeservices.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/dbnavigator.h"

#include <QComboBox>
#include <QTest>
#include <QTabWidget>

namespace {

// Fixture with the recording file dialogs and shell. kontoAnlegen creates an account through the
// grid and navigator reached by tab index 3 and hands back the key the account was given.
class MainWindowKonten : public HauptfensterTest {
protected:
    // "+" in the accounts grid, the kind chosen in its cell, posted with the navigator.
    int kontoAnlegen(const QString &art, const QString &name = {}) {
        form->findChild<QTabWidget *>("PageControl1")->setCurrentIndex(3);
        auto *nav = form->findChild<DBNavigator *>("DBNavigator5");
        auto *grid = form->findChild<DBGrid *>("DBGridKonten");
        // EXPECT is used instead of ASSERT because gtest's fatal assertions need a void function;
        // if a control is missing, the helper returns key 0.
        EXPECT_TRUE(nav && grid);
        if (!nav || !grid)
            return 0;
        nav->trigger(DBNavigator::Insert);
        // After Insert, the current row of the grid's model is the new record. Column 0 takes the
        // kind and column 1 the name, and column 1 is left alone when no name is given.
        const int zeile = grid->datasetModel()->currentRow();
        grid->writeCell(grid->datasetModel()->index(zeile, 0), art);
        if (!name.isEmpty())
            grid->writeCell(grid->datasetModel()->index(zeile, 1), name);
        nav->trigger(DBNavigator::Post);
        // Any state but Browse means the post was refused; the messages shown then are printed
        // with the failure.
        EXPECT_EQ(modul->cdsKonten->state(), DatasetState::Browse) << msgs.texts().join('\n').toStdString();
        // Read after the post from the record the post left current.
        return modul->cdsKonten->fieldByName("KontoID")->asInteger();
    }

    RecordingFileDialogs dialoge;
    RecordingShell shell;
};

TEST_F(MainWindowKonten, KontenAusDemFensterHabenEigeneSchluesselUndTragenBuchungen) {
    oeffnen();
    // The records are replaced after oeffnen(): ward 3, a court record covering 2026, and booking
    // 10 with an Einnahme of 1234.56 and RechnungID 3.
    setzeSaetze(modul->cdsBetreute, {{{"BetreuteID", 3}, {"Vorname", "Anton"}, {"Nachname", "Albers"}}});
    setzeSaetze(modul->cdsAmtsgericht, {{{"AmtsgerichtID", 1}, {"BetreuteID", 3}, {"BerichtVon", QDate(2026, 1, 1)},
                                         {"BerichtBis", QDate(2026, 12, 31)}}});
    setzeSaetze(modul->cdsBuchgProtok, {{{"ID", 10}, {"RechnungID", 3}, {"Datum", naiveDateTime(QDate(2026, 2, 1))},
                                         {"Einnahme", 1234.56}, {"Text", "Rentenkasse: Rente"}}});
    modul->cdsBetreute->first();

    const int giro = kontoAnlegen("Girokonto", "Girokonto Rente");
    // The bank is typed apart from the account's name and printed as such.
    auto *bank = form->findChild<DBEdit *>("DBEditKontoBank");
    ASSERT_NE(bank, nullptr);
    bank->selectAll();
    QTest::keyClicks(bank, "Sparkasse");
    // Return completes the typed bank, which lands in the bank dataset under the giro account's
    // key, as the next checks show; the test then posts it.
    QTest::keyClick(bank, Qt::Key_Return);
    Dataset *banken = KontoBankDataset(*modul);
    ASSERT_NE(banken, nullptr);
    EXPECT_EQ(banken->fieldByName("KontoID")->asInteger(), giro);
    banken->post();
    // The balance 10.0 is what the summary line prints as "10,00 €".
    modul->cdsKonten->edit();
    modul->cdsKonten->fieldByName("KontoStand")->setValue(10.0);
    modul->cdsKonten->post();
    EXPECT_EQ(KontenSummeFuerBetreute(3).zeilen,
              QStringList("Konto Girokonto „Girokonto Rente“ bei Sparkasse: 10,00 €"));
    const int kasse = kontoAnlegen("Handkasse");
    // Keys are given from 1 upward in the order the accounts are created.
    EXPECT_EQ(giro, 1);
    EXPECT_EQ(kasse, 2);
    // A deleted account's key is not given again.
    ASSERT_TRUE(modul->cdsKonten->locate("KontoID", kasse));
    modul->cdsKonten->remove();
    // Key 2 belonged to the deleted cash account, so the savings account gets 3, and only giro and
    // savings remain for ward 3.
    const int spar = kontoAnlegen("Sparkonto");
    EXPECT_EQ(spar, 3);
    const QVector<akte::Konto> konten = KontenLesen(*modul, 3);
    ASSERT_EQ(konten.size(), 2);
    EXPECT_EQ(konten[0].art, "Girokonto");
    EXPECT_EQ(konten[0].betreuteId, 3);

    // The booking goes on the giro account, and stays there after a restart.
    ASSERT_TRUE(modul->cdsBuchgProtok->locate("ID", 10));
    // Lets queued events run so that the assignment bar can catch up with the booking just located
    // before its combo box is read.
    QCoreApplication::processEvents();
    QComboBox *wahl = form->LeisteBuchungZuordnung->ComboBuchungKonto;
    ASSERT_EQ(wahl->count(), 3); // none, giro, savings
    wahl->setCurrentIndex(wahl->findData(giro));
    // setCurrentIndex alone does not emit activated, so it is emitted here as a user's choice
    // would emit it.
    emit wahl->activated(wahl->currentIndex());
    EXPECT_EQ(BuchungLesen(*modul, 10)->kontoId, giro);
    ASSERT_TRUE(form->SaveAllData()) << msgs.texts().join('\n').toStdString();

    schliessen();
    oeffnen();
    // The reload shows no message, unlike the load in the next test that finds accounts without a
    // key.
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join('\n').toStdString();
    EXPECT_EQ(BuchungLesen(*modul, 10)->kontoId, giro);
    ASSERT_TRUE(modul->cdsBuchgProtok->locate("ID", 10));
    QCoreApplication::processEvents();
    wahl = form->LeisteBuchungZuordnung->ComboBuchungKonto;
    EXPECT_EQ(wahl->currentData().toInt(), giro);
    // Keys 1 to 3 were given before the restart, so the next one is 4.
    EXPECT_EQ(kontoAnlegen("Tagesgeld"), 4);
}

TEST_F(MainWindowKonten, KontoOhneSchluesselBekommtBeimLadenEinen) {
    {
        // Scoped module: its three accounts, one with key 7 and two without, are written by
        // SaveAllData, and the module is gone before oeffnen() reads them.
        TDataModule3 alt;
        setzeSaetze(alt.cdsKonten, {{{"KontoID", 7}, {"BetreuteID", 3}, {"KontoArt", "Girokonto"}},
                                    {{"BetreuteID", 3}, {"KontoArt", "Sparkonto"}},
                                    {{"BetreuteID", 3}, {"KontoArt", "Handkasse"}}});
        ASSERT_TRUE(SaveAllData()) << msgs.texts().join('\n').toStdString();
    }
    oeffnen();
    ASSERT_EQ(msgs.log.size(), 1) << msgs.texts().join('\n').toStdString();
    // Only the two accounts without a key are counted in the message.
    EXPECT_TRUE(msgs.log[0].text.startsWith("2 gespeicherte Konten hatten noch keine interne Nummer")) << msgs.log[0].text.toStdString();
    QList<int> ids;
    for (const akte::Konto &k : KontenLesen(*modul, 0))
        ids << k.id;
    // The missing keys continue after the highest key present, 7, which gives 8 and 9.
    EXPECT_EQ(ids, (QList<int>{7, 8, 9}));
    // Written at the next save: the next start has nothing to say.
    ASSERT_TRUE(form->SaveAllData());
    schliessen();
    msgs.log.clear();
    oeffnen();
    EXPECT_TRUE(msgs.log.isEmpty()) << msgs.texts().join('\n').toStdString();
    ids.clear();
    for (const akte::Konto &k : KontenLesen(*modul, 0))
        ids << k.id;
    EXPECT_EQ(ids, (QList<int>{7, 8, 9}));
}

} // namespace
