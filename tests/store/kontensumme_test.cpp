// The account total of a ward over the accounts of all wards.
#include "finanztest.h"

#include "store/aktenlesen.h"
#include "protect/protect.h"

namespace {

class KontenSumme : public FinanzTest {};

double SummeKontenFuerBetreute(int betreuteId, QString *details = nullptr) {
    const akte::KontenSumme k = KontenSummeFuerBetreute(betreuteId);
    if (details)
        *details = k.zeilen.join('\n');
    return k.summe.alsFliesskomma();
}

TEST_F(KontenSumme, TotalsByWardKey) {
    struct Fall {
        const char *was;
        QList<QPair<QVariant, QVariant>> konten; // ward key, balance (invalid: null)
        int abfrage;
        double summe;
    };
    const Fall faelle[] = {
        {"two accounts of the ward", {{3, 100.0}, {3, 50.50}, {17, 999.0}}, 3, 150.50},
        {"key 0 takes every ward", {{3, 100.0}, {17, 0.25}}, 0, 100.25},
        {"negative key takes every ward", {{3, 1.0}, {17, 2.0}}, -1, 3.0},
        // Its money is nobody's: counted for each ward, it would stand in every ward's total.
        {"an account without ward key counts for no ward alone", {{QVariant(), 7.0}, {3, 1.0}, {17, 5.0}}, 17, 5.0},
        {"an account without ward key counts for all wards together", {{QVariant(), 7.0}, {3, 1.0}}, 0, 8.0},
        {"an empty balance counts for nothing", {{3, QVariant()}, {3, 2.5}}, 3, 2.5},
        {"no account of the ward", {{17, 2.5}}, 3, 0.0},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.was);
        QList<QVariantMap> saetze;
        for (const auto &k : f.konten)
            saetze.append({{"BetreuteID", k.first}, {"KontoStand", k.second}});
        setzeSaetze(m().cdsKonten, saetze);
        EXPECT_NEAR(SummeKontenFuerBetreute(f.abfrage), f.summe, 1e-9);
    }
}

// Balances of a damaged or crafted data file: one beyond what an amount holds, two
// whose total is, or one that is no number, are refused with a German text that says
// which, never counted as nothing or wrapped.
TEST_F(KontenSumme, UeberlaufWirdAbgelehnt) {
    const QString ueber = "Ein Betrag oder eine Summe liegt über 9.999.999.999.999.999,99 €";
    const QString keineZahl = "Ein Betrag ist keine gültige Zahl und kann nicht berechnet werden.";
    const QList<QPair<QList<QVariant>, QString>> faelle = {
        {{1e17}, ueber},  {{6e15, 6e15}, ueber},      {{-6e15, -6e15}, ueber},   {{1.0, -1e300}, ueber},
        {{qInf()}, keineZahl}, {{1.0, -qInf()}, keineZahl}, {{qQNaN()}, keineZahl},
    };
    for (const auto &[staende, text] : faelle) {
        QList<QVariantMap> saetze;
        for (const QVariant &stand : staende)
            saetze.append({{"BetreuteID", 3}, {"KontoStand", stand}});
        setzeSaetze(m().cdsKonten, saetze);
        try {
            const akte::KontenSumme k = KontenSummeFuerBetreute(3);
            ADD_FAILURE() << staende.last().toDouble() << " ergab " << k.summe.cent();
        } catch (const akte::GeldFehler &e) {
            EXPECT_TRUE(e.text().startsWith(text)) << staende.last().toDouble() << ": " << e.text().toStdString();
        }
    }
    setzeSaetze(m().cdsKonten, {{{"BetreuteID", 3}, {"KontoStand", 6e15}}, {{"BetreuteID", 3}, {"KontoStand", -1.0}}});
    EXPECT_EQ(KontenSummeFuerBetreute(3).summe, akte::Geld::ausCent(599'999'999'999'999'900));
}

TEST_F(KontenSumme, AccountLines) {
    const QString kBic = "BIC" + QString(14, ' ');
    struct Fall {
        const char *was;
        QVariantMap werte;
        QString zeile;
    };
    const Fall faelle[] = {
        {"kind, name and date",
         {{"KontoArt", "Giro"}, {"Kreditinstitut", "Hausbank"}, {"Stichtag", QDate(2024, 12, 31)}, {"KontoStand", 1234.5}},
         "Konto Giro „Hausbank“, Stichtag 31.12.2024: 1.234,50 €"},
        {"nothing but the balance", {{"KontoStand", 5.0}}, "Konto: 5,00 €"},
        {"with IBAN", {{"KontoArt", "Spar"}, {"IBAN", "DE44500105175407324931"}, {"KontoStand", -0.001}},
         "Konto Spar, IBAN DE44500105175407324931: 0,00 €"},
        {"a protected IBAN is left out",
         {{"Kreditinstitut", "Volksbank"}, {"IBAN", "ENC:v1:QUJDREVGR0g="}, {kBic, "ENC:v1:QUJD"}, {"KontoStand", 10.0}},
         "Konto „Volksbank“: 10,00 €"},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.was);
        QVariantMap w = f.werte;
        w["BetreuteID"] = 3;
        setzeSaetze(m().cdsKonten, {w});
        QString details = "vorher";
        SummeKontenFuerBetreute(3, &details);
        EXPECT_EQ(details, f.zeile);
    }
    setzeSaetze(m().cdsKonten, {{{"BetreuteID", 3}, {"KontoStand", 1.0}}, {{"BetreuteID", 3}, {"KontoStand", 2.0}}});
    QString details;
    EXPECT_DOUBLE_EQ(SummeKontenFuerBetreute(3, &details), 3.0);
    EXPECT_EQ(details, "Konto: 1,00 €\nKonto: 2,00 €");
}

TEST_F(KontenSumme, FilterPositionAndDisplayComeBack) {
    setzeSaetze(m().cdsKonten, {{{"KontoID", 1}, {"BetreuteID", 3}, {"KontoStand", 1.0}},
                                {{"KontoID", 2}, {"BetreuteID", 17}, {"KontoStand", 2.0}},
                                {{"KontoID", 3}, {"BetreuteID", 3}, {"KontoStand", 4.0}}});
    Dataset *k = m().cdsKonten;
    k->setFilter("BetreuteID = 3");
    k->setFilterOptions(FilterOption::CaseInsensitive);
    k->setFiltered(true);
    k->last();
    ASSERT_EQ(k->fieldByName("KontoID")->asInteger(), 3);

    EXPECT_DOUBLE_EQ(SummeKontenFuerBetreute(17), 2.0); // an account the filter hides
    EXPECT_TRUE(k->isFiltered());
    EXPECT_EQ(k->filter(), "BetreuteID = 3");
    EXPECT_EQ(k->filterOptions(), FilterOptions(FilterOption::CaseInsensitive));
    EXPECT_EQ(k->recordCount(), 2);
    EXPECT_EQ(k->fieldByName("KontoID")->asInteger(), 3);
    EXPECT_FALSE(k->controlsDisabled());
    EXPECT_EQ(KontenSummeFuerBetreute(3).anzahl, 2);
}

TEST_F(KontenSumme, NothingShownMeansNothingCounted) {
    setzeSaetze(m().cdsKonten, {{{"BetreuteID", 17}, {"KontoStand", 2.0}}});
    m().cdsKonten->setFilter("BetreuteID = 3");
    m().cdsKonten->setFiltered(true);
    EXPECT_EQ(SummeKontenFuerBetreute(17), 0.0);
    m().cdsKonten->close();
    EXPECT_EQ(SummeKontenFuerBetreute(17), 0.0);
}

} // namespace
