// The case records as plain values: one ward's or all, read without touching what
// the datasets show.
#include "storetest.h"

#include "store/aktenlesen.h"
#include "store/buchungszuordnung.h"

namespace {

using akte::Geld;

class AktenLesenTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        zweiBetreute();
        setzeSaetze(m().cdsAmtsgericht, {{{"AmtsgerichtID", 1}, {"BetreuteID", 17}, {"Name", "AG Mitte"},
                                          {"NZS", "XVII 12/24"}, {"BerichtVon", QDate(2024, 1, 1)},
                                          {"BerichtBis", QDate(2024, 12, 31)}},
                                         {{"AmtsgerichtID", 2}, {"BetreuteID", 3}, {"Name", "AG Nord"}}});
        setzeSaetze(m().cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 17}, {"KontoArt", "Giro"},
                                     {"KontoStand", 1234.56}, {"Stichtag", QDate(2024, 12, 31)}},
                                    {{"KontoID", 2}, {"BetreuteID", 3}, {"KontoStand", 0.1 + 0.2}},
                                    {{"KontoID", 3}, {"KontoArt", "ohne Betreuten"}},
                                    {{"KontoID", 4}, {"BetreuteID", 17}, {"KontoStand", -0.005}}});
        setzeSaetze(m().cdsRechLegung, {{{"ID", 1}, {"BetreuteID", 17}, {"Jahr", 2024}, {"Einnahmen", 500.0}}});
        setzeSaetze(m().cdsVermoegen, {{{"ID", 1}, {"BetreuteID", 3}, {"Art", "Bargeld"}, {"Betrag", 20.5}}});
    }
};

QList<int> ids(const auto &liste) {
    QList<int> out;
    for (const auto &w : liste)
        out << w.id;
    return out;
}

TEST_F(AktenLesenTest, OneWardOrAllWithMoneyInCents) {
    const akte::Bestand b17 = AkteLesen(m(), 17);
    ASSERT_EQ(b17.betreute.size(), 1);
    EXPECT_EQ(b17.betreute[0].nachname, "Zander");
    EXPECT_EQ(ids(b17.gerichtsakten), (QList<int>{1}));
    EXPECT_EQ(b17.gerichtsakten[0].nzs, "XVII 12/24");
    EXPECT_EQ(b17.gerichtsakten[0].berichtBis, QDate(2024, 12, 31));
    EXPECT_EQ(ids(b17.konten), (QList<int>{1, 3, 4})); // an account naming no ward counts for each
    EXPECT_EQ(b17.konten[0].stand, Geld::ausCent(123456));
    EXPECT_EQ(b17.konten[0].stichtag, QDate(2024, 12, 31));
    EXPECT_FALSE(b17.konten[1].stand.has_value());
    EXPECT_EQ(b17.konten[2].stand, Geld::ausCent(-1)); // half a cent away from zero
    ASSERT_EQ(b17.rechnungsjahre.size(), 1);
    EXPECT_EQ(b17.rechnungsjahre[0].jahr, 2024);
    EXPECT_EQ(b17.rechnungsjahre[0].einnahmen, Geld::ausCent(50000));
    EXPECT_FALSE(b17.rechnungsjahre[0].ausgaben.has_value());
    EXPECT_TRUE(b17.vermoegen.isEmpty());

    const akte::Bestand alle = AkteLesen(m(), 0);
    EXPECT_EQ(ids(alle.betreute), (QList<int>{17, 3})); // stored order, not the surname order shown
    EXPECT_EQ(ids(alle.konten), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(alle.konten[1].stand, Geld::ausCent(30));
    ASSERT_EQ(alle.vermoegen.size(), 1);
    EXPECT_EQ(alle.vermoegen[0].betrag, Geld::ausCent(2050));
}

TEST_F(AktenLesenTest, LeavesCursorFilterAndViewAlone) {
    m().cdsBetreute->last();
    SyncAllDetailsToCurrentBetreute(); // accounts on a ward filter
    Dataset *konten = m().cdsKonten;
    const QString filter = konten->filter();
    const int shown = konten->recordCount(), at = konten->recNo();
    const quint64 view = konten->viewGeneration();
    const int wardAt = m().cdsBetreute->recNo();
    int scrolls = 0;
    konten->afterScroll = [&](Dataset &) { ++scrolls; };

    EXPECT_EQ(AkteLesen(m(), 0).konten.size(), 4);
    EXPECT_EQ(konten->filter(), filter);
    EXPECT_EQ(konten->recordCount(), shown);
    EXPECT_EQ(konten->recNo(), at);
    EXPECT_EQ(konten->viewGeneration(), view);
    EXPECT_EQ(m().cdsBetreute->recNo(), wardAt);
    EXPECT_EQ(scrolls, 0);
}

TEST_F(AktenLesenTest, ClosedDatasetsGiveNothing) {
    m().cdsKonten->close();
    const akte::Bestand b = AkteLesen(m(), 17);
    EXPECT_TRUE(b.konten.isEmpty());
    EXPECT_EQ(b.gerichtsakten.size(), 1);
}

} // namespace

namespace {

// What the ledger keeps beside a booking comes with it, joined by the booking's ID;
// a booking without such a row has no account, no category and no receipt.
TEST_F(AktenLesenTest, BookingsCarryAccountCategoryTransferAndReceipts) {
    setzeSaetze(m().cdsBuchgProtok, {{{"ID", 5}, {"RechnungID", 17}, {"Einnahme", 10.0}},
                                     {{"ID", 6}, {"RechnungID", 17}, {"Ausgabe", 200.0}},
                                     {{"ID", 7}, {"RechnungID", 17}, {"Ausgabe", 1.0}}});
    setzeSaetze(BuchungsZuordnungDataset(m()),
                {{{"ZuordnungID", 1}, {"BuchungID", 5}, {"KontoID", 1}, {"Kategorie", " Rente/Pension "}},
                 {{"ZuordnungID", 2}, {"BuchungID", 6}, {"KontoID", 1}, {"Umbuchung", true}, {"GegenBuchungID", 7}},
                 {{"ZuordnungID", 3}, {"BuchungID", 99}, {"KontoID", 4}}});
    setzeSaetze(BelegeDataset(m()), {{{"BelegID", 1}, {"BuchungID", 6}, {"Datei", "Belege/2024/a.pdf"}},
                                     {{"BelegID", 2}, {"BuchungID", 6}, {"Datei", "Belege/2024/b.pdf"}}});
    const akte::Bestand b = AkteLesen(m(), 17);
    ASSERT_EQ(ids(b.buchungen), (QList<int>{5, 6, 7}));
    EXPECT_EQ(b.buchungen[0].kontoId, 1);
    EXPECT_EQ(b.buchungen[0].kategorie, "Rente/Pension");
    EXPECT_FALSE(b.buchungen[0].umbuchung);
    EXPECT_EQ(b.buchungen[0].belege, 0);
    EXPECT_TRUE(b.buchungen[1].umbuchung);
    EXPECT_EQ(b.buchungen[1].gegenbuchungId, 7);
    EXPECT_EQ(b.buchungen[1].belege, 2);
    EXPECT_EQ(b.buchungen[2].kontoId, 0);
    EXPECT_TRUE(b.buchungen[2].kategorie.isEmpty());
}

} // namespace

// The letterhead: the ward's own court record whatever record the court grid stands
// on, and the guardian signed in (the current record of profile and login).
TEST_F(AktenLesenTest, LetterheadOfTheWardAndTheGuardianSignedIn) {
    setzeSaetze(m().cdsAmtsgericht, {{{"AmtsgerichtID", 5}, {"Name", "AG ohne Betreuten"}, {"NZS", "0"}},
                                     {{"AmtsgerichtID", 2}, {"BetreuteID", 3}, {"Name", "AG Nord"}},
                                     {{"AmtsgerichtID", 1}, {"BetreuteID", 17}, {"Name", "AG Mitte"},
                                      {"NZS", "XVII 12/24"}, {"BerichtVon", QDate(2024, 1, 1)}}});
    m().cdsAmtsgericht->first();
    m().cdsAmtsgericht->next(); // ward 3's court is the current one
    setzeSaetze(m().cdsUserDat, {{{"ID", 1}, {"Vorname", "Petra"}, {"Nachname", "Sommer"}, {"Mobil", "0171"}}});
    setzeSaetze(m().cdsLogin, {{{"ID", 1}, {"Benutzer", "a"}, {"IBAN", "DE00 ERSTE"}},
                               {{"ID", 2}, {"Benutzer", "b"}, {"IBAN", "DE12 ZWEITE"}, {"SteuerNR", "ENC:v1:QUJDREVGR0g="}}});
    m().cdsLogin->last();

    const akte::Briefkopf k = BriefkopfLesen(m(), 17);
    EXPECT_EQ(k.betreute.id, 17);
    EXPECT_EQ(k.betreute.nachname, "Zander");
    EXPECT_EQ(k.gericht.name, "AG Mitte");
    EXPECT_EQ(k.gericht.nzs, "XVII 12/24");
    EXPECT_EQ(k.gericht.berichtVon, QDate(2024, 1, 1));
    EXPECT_EQ(k.betreuer.nachname, "Sommer");
    EXPECT_EQ(k.betreuer.mobil, "0171");
    EXPECT_EQ(k.betreuer.iban, "DE12 ZWEITE");
    EXPECT_EQ(k.betreuer.steuerNummer, ""); // still protected: never on paper

    // No court of its own: none, not the record naming no ward.
    setzeSaetze(m().cdsAmtsgericht, {{{"AmtsgerichtID", 5}, {"Name", "AG ohne Betreuten"}}});
    EXPECT_EQ(BriefkopfLesen(m(), 17).gericht.name, "");
    EXPECT_EQ(BriefkopfLesen(m(), 0).betreute.nachname, "");
    EXPECT_EQ(BriefkopfLesen(m(), 0).betreuer.nachname, "Sommer");
}
