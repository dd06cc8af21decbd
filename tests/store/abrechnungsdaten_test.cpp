// The accounting from the stored ledger and its takeover into the year's record.
#include "storetest.h"

#include "store/abrechnungsdaten.h"
#include "store/aktenlesen.h"
#include "store/buchungszuordnung.h"
#include "store/kontostaende.h"

namespace {

using akte::Geld;

class AbrechnungsDatenTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        zweiBetreute();
        setzeSaetze(m().cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 17}, {"KontoArt", "Girokonto"},
                                     {"Kreditinstitut", "Rentenkonto"}, {"KontoStand", 1200.0},
                                     {"Stichtag", QDate(2024, 12, 31)}},
                                    {{"KontoID", 2}, {"BetreuteID", 17}, {"KontoArt", "Handkasse"}},
                                    {{"KontoID", 3}, {"BetreuteID", 3}, {"KontoArt", "Girokonto"}}});
        setzeSaetze(m().cdsBuchgProtok,
                    {{{"ID", 1}, {"RechnungID", 17}, {"Datum", QDateTime(QDate(2023, 12, 20), {})}, {"Einnahme", 1000.0}},
                     {{"ID", 2}, {"RechnungID", 17}, {"Datum", QDateTime(QDate(2024, 2, 1), {})}, {"Einnahme", 500.1}},
                     {{"ID", 3}, {"RechnungID", 17}, {"Datum", QDateTime(QDate(2024, 3, 1), {})}, {"Ausgabe", 0.3}},
                     {{"ID", 4}, {"RechnungID", 17}, {"Datum", QDateTime(QDate(2024, 3, 1), {})}, {"Ausgabe", 100.0}},
                     {{"ID", 5}, {"RechnungID", 17}, {"Datum", QDateTime(QDate(2024, 3, 1), {})}, {"Einnahme", 100.0}},
                     {{"ID", 6}, {"RechnungID", 17}, {"Datum", QDateTime(QDate(2024, 4, 1), {})}, {"Ausgabe", 20.0}},
                     {{"ID", 7}, {"RechnungID", 3}, {"Datum", QDateTime(QDate(2024, 4, 1), {})}, {"Ausgabe", 99.0}}});
        setzeSaetze(BuchungsZuordnungDataset(m()),
                    {{{"ZuordnungID", 1}, {"BuchungID", 2}, {"KontoID", 1}, {"Kategorie", "Rente/Pension"}},
                     {{"ZuordnungID", 2}, {"BuchungID", 3}, {"KontoID", 1}, {"Kategorie", "Haustier"}},
                     {{"ZuordnungID", 3}, {"BuchungID", 4}, {"KontoID", 1}, {"Umbuchung", true}, {"GegenBuchungID", 5}},
                     {{"ZuordnungID", 4}, {"BuchungID", 5}, {"KontoID", 2}, {"Umbuchung", true}, {"GegenBuchungID", 4}},
                     {{"ZuordnungID", 5}, {"BuchungID", 6}, {"KontoID", 2}, {"Kategorie", akte::kKategorieBarbetrag}}});
        setzeSaetze(BelegeDataset(m()), {{{"BelegID", 1}, {"BuchungID", 2}, {"Datei", "Belege/2024/1.pdf"}}});
        setzeSaetze(KategorienDataset(m()), {{{"KategorieID", 1}, {"Name", "Haustier"}, {"Richtung", "Ausgabe"}}});
        // The giro account's ledger starts from a typed 0,00 before its first booking.
        setzeSaetze(KontostaendeDataset(m()), {{{"SaldoID", 1}, {"BetreuteID", 17}, {"KontoID", 1},
                                                {"Datum", QDate(2023, 12, 1)}, {"Tagesbeginn", true}, {"Betrag", 0.0},
                                                {"Quelle", "eingegeben"}}});
    }
};

TEST_F(AbrechnungsDatenTest, ComputedFromTheStoredLedgerInCents) {
    const akte::Abrechnung a =
        AbrechnungAusBuchungen(m(), 17, QDate(2024, 1, 1), QDate(2024, 12, 31), Geld::ausCent(1000));
    ASSERT_EQ(a.konten.size(), 2);
    // booking 1 has no account and is taken for the only giro account: the opening balance
    EXPECT_EQ(a.konten[0].ohneKontoZugerechnet, 1);
    EXPECT_EQ(a.anfangsbestand, Geld::ausCent(100000));
    EXPECT_EQ(a.einnahmen, Geld::ausCent(50010));
    EXPECT_EQ(a.ausgaben, Geld::ausCent(30 + 2000)); // the own category counts as expense
    EXPECT_EQ(a.konten[0].endbestand, Geld::ausCent(100000 + 50010 - 30 - 10000));
    EXPECT_EQ(a.konten[1].endbestand, Geld::ausCent(8000));
    EXPECT_EQ(a.endbestand, Geld::ausCent(100000 + 50010 - 2030));
    EXPECT_EQ(a.konten[0].differenz(), Geld::ausCent(120000 - 139980));
    // above 10,00 € without receipt: only the pocket money; the pension has its receipt
    ASSERT_EQ(a.ohneBeleg.size(), 1);
    EXPECT_EQ(a.ohneBeleg[0].buchungId, 6);
    EXPECT_EQ(a.barbetragSumme, Geld::ausCent(2000));
}

TEST_F(AbrechnungsDatenTest, TakeoverNamesTypedFiguresAndFillsTheYear) {
    setzeSaetze(m().cdsRechLegung, {{{"ID", 1}, {"BetreuteID", 17}, {"Jahr", 2024}, {"Einnahmen", 500.0},
                                     {"Ausgaben", 20.3}, {"Wertpapiere", 70.0}},
                                    {{"ID", 2}, {"BetreuteID", 3}, {"Jahr", 2024}, {"Einnahmen", 1.0}}});
    ASSERT_TRUE(m().cdsBetreute->locate("BetreuteID", 17)); // the accounting tab shows this ward's years
    const akte::Abrechnung a = AbrechnungAusBuchungen(m(), 17, QDate(2024, 1, 1), QDate(2024, 12, 31));
    const Uebernahme u = UebernahmePlanen(m(), 17, a);
    EXPECT_EQ(u.jahr, 2024);
    EXPECT_EQ(u.bezeichnung, "2024");
    EXPECT_FALSE(u.neuerSatz);
    // A full year across the turn of the year bears both years; its record is that of its end.
    const Uebernahme quer = UebernahmePlanen(m(), 17, AbrechnungAusBuchungen(m(), 17, QDate(2024, 3, 1), QDate(2025, 2, 28)));
    EXPECT_EQ(quer.jahr, 2025);
    EXPECT_EQ(quer.bezeichnung, "2024/2025");
    // The expenses typed agree with the ledger and are not named; the income differs.
    EXPECT_EQ(u.ersetzteAngaben(), QStringList{"Einnahmen: 500,00 € → 500,10 €"});

    UebernahmeAusfuehren(m(), 17, u);
    ASSERT_TRUE(m().cdsRechLegung->locate("ID", 1));
    EXPECT_EQ(m().cdsRechLegungEinnahmen->asFloat(), 500.1);
    EXPECT_EQ(m().cdsRechLegungAnfangsbestand->asFloat(), 1000.0);
    EXPECT_EQ(m().cdsRechLegungBargeld->asFloat(), 80.0);
    EXPECT_EQ(m().cdsRechLegungWertpapiere->asFloat(), 70.0); // not the ledger's
    EXPECT_EQ(AkteLesen(m(), 3).rechnungsjahre.value(0).einnahmen, Geld::ausCent(100)); // another ward's stays

    // A year without record gets one.
    const akte::Abrechnung a25 = AbrechnungAusBuchungen(m(), 17, QDate(2025, 1, 1), QDate(2025, 12, 31));
    const Uebernahme u25 = UebernahmePlanen(m(), 17, a25);
    EXPECT_TRUE(u25.neuerSatz);
    EXPECT_TRUE(u25.ersetzteAngaben().isEmpty());
    UebernahmeAusfuehren(m(), 17, u25);
    EXPECT_EQ(m().cdsRechLegung->recordCount(), 2); // the ward's two years
    EXPECT_EQ(m().cdsRechLegungJahr->asInteger(), 2025);
    // The opening balance rests on the latest balance with a day before the year: the
    // bank's 1.200,00 of 31.12.2024 (not the ledger's 1.399,80), and the cash book's 80,00.
    EXPECT_EQ(m().cdsRechLegungAnfangsbestand->asFloat(), 1280.0);
}

TEST_F(AbrechnungsDatenTest, WithoutTheLedgerFilesEveryBookingGoesToTheOnlyGiroAccount) {
    setzeSaetze(BuchungsZuordnungDataset(m()), {});
    setzeSaetze(BelegeDataset(m()), {});
    const akte::Abrechnung a = AbrechnungAusBuchungen(m(), 17, QDate(2024, 1, 1), QDate(2024, 12, 31));
    EXPECT_TRUE(a.vollstaendig());
    EXPECT_EQ(a.konten[0].ohneKontoZugerechnet, 6);
    EXPECT_EQ(a.ohneKategorie.size(), 5);
    EXPECT_EQ(a.endbestand, Geld::ausCent(100000 + 50010 - 30 - 10000 + 10000 - 2000));
}

} // namespace
