// Collecting the accounting figures from the column and the row layout.
#include "finanztest.h"

#include "documents/berichtbauer.h"

namespace {

// The single-entry lines come first, then the account lines, so a test sees every text line the
// collector produced as one list.
QStringList zeilenTexte(const TRLZahlen &z) { return z.Einzelzeilen + z.Kontenzeilen; }

TEST(RechLegungTexte, MoneyAndDash) {
    // Input that is blank after trimming gives an em dash (U+2014); any other text comes back
    // trimmed.
    EXPECT_EQ(RL_WertOderStrich("  "), QString(QChar(0x2014)));
    EXPECT_EQ(RL_WertOderStrich(" 01.01.2024 "), "01.01.2024");
}

TEST(RechLegungJahre, FirstAppearanceAndSubstring) {
    TRLZahlen z;
    // Years are trimmed, empty ones are dropped and each is kept once, in order of first
    // appearance. "23", which is contained in "2023", is not added either.
    for (const char *j : {"2023", " 2024 ", "", "2023", "23"})
        RL_JahrMerken(z, j);
    EXPECT_EQ(z.Jahre, "2023, 2024");
}

class RechLegungSammeln : public FinanzTest {};

// A float field's amount becomes whole cents once, where it is read: what rounds to
// nothing is nothing, and a cent is a cent (no tolerance around zero any more).
TEST_F(RechLegungSammeln, RowAmountsBecomeWholeCentsWhereTheyAreRead) {
    // Each amount is rounded to whole cents. -0.0049 gives zero cents and prints 0,00 € without a
    // sign. 0.005 plus a tiny excess rounds up to 0,01 €, as does 0.009. 1e6 shows two thousands
    // separators.
    const QPair<double, QString> faelle[] = {
        {1234.5, "1.234,50 €"}, {0.0, "0,00 €"},     {-0.0049, "0,00 €"},  {0.0049, "0,00 €"},
        {-0.01, "-0,01 €"},     {-50.0, "-50,00 €"}, {1e6, "1.000.000,00 €"}, {0.005 + 1e-12, "0,01 €"},
        {0.009, "0,01 €"},
    };
    for (const auto &[wert, text] : faelle) {
        auto ds = zeilenDataset();
        zeilen(ds.get(), {{3, "", "Anfangsbestand", wert}});
        TRLZahlen z;
        RL_SammleRechLegung(ds.get(), 3, z);
        EXPECT_EQ(z.Anfangsbestand.textMitEuro(), text) << wert;
        // A zero amount still yields its line, because the row has an amount.
        EXPECT_EQ(zeilenTexte(z), QStringList({"Anfangsbestand: " + text + "."})) << wert;
    }
    // Ten cents ten times are exactly a euro, as the court reads it.
    auto ds = zeilenDataset();
    // Adding the double 0.1 ten times gives 0.9999999999999999. Rounding each row to cents first
    // gives exactly 100 cents, so no difference appears.
    for (int i = 0; i < 10; ++i)
        zeilen(ds.get(), {{3, "", "Einnahmen", 0.1}});
    TRLZahlen z;
    RL_SammleRechLegung(ds.get(), 3, z);
    EXPECT_EQ(z.Einnahmen, akte::Geld::ausCent(100));
    EXPECT_TRUE(z.Differenz.istNull());
}

TEST_F(RechLegungSammeln, ColumnLayoutTakesOneYearAndGivesEveryYearItsOwnLine) {
    const int id = betreuter("Erika", "Mustermann");
    aufBetreuten(id);
    // Vermögensbestand is Konten plus Bargeld plus Wertpapiere: 1250 + 50 + 0 = 1300 for 2023. The
    // calculated end is 1000 + 500 − 200 = 1300, so the difference is 0.
    jahr(id, 2023, 1000, 500, 200, {{"Konten", 1250.0}, {"Bargeld", 50.0}});
    jahr(id, 2024, 1200, 600, 300, {{"Konten", 1400.0}, {"Bargeld", 100.0}});
    // Another ward's large 2024 record must never enter this ward's figures.
    jahr(betreuter("Hans", "Becker"), 2024, 99999, 1, 1);
    aufBetreuten(id);

    struct Fall {
        int berichtsjahr;
        const char *jahr;
        double anfang, einnahmen, ausgaben, konten, vermoegen, ende, differenz;
    };
    // A report year without a record (2030), or year 0, falls back to the most recent year, 2024.
    const Fall faelle[] = {
        {2023, "2023", 1000, 500, 200, 1250, 1300, 1300, 0},
        {2024, "2024", 1200, 600, 300, 1400, 1500, 1500, 0},
        {2030, "2024", 1200, 600, 300, 1400, 1500, 1500, 0}, // no record of that year: the most recent
        {0, "2024", 1200, 600, 300, 1400, 1500, 1500, 0},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.berichtsjahr);
        TRLZahlen z;
        RL_SammleRechLegung(m().cdsRechLegung, id, z, f.berichtsjahr);
        EXPECT_TRUE(z.Spaltenform);
        EXPECT_EQ(z.Rechnungsjahr, f.jahr);
        EXPECT_EQ(z.Jahre, f.jahr);
        EXPECT_EQ(z.Anfangsbestand, euro(f.anfang));
        EXPECT_EQ(z.Einnahmen, euro(f.einnahmen));
        EXPECT_EQ(z.Ausgaben, euro(f.ausgaben));
        EXPECT_EQ(z.Konten, euro(f.konten));
        EXPECT_EQ(z.RechnerischerEndbestand, euro(f.ende));
        EXPECT_TRUE(z.HatEndbestand); // the calculated EndBestand of the year
        EXPECT_EQ(z.EingetragenerEndbestand, euro(f.ende));
        EXPECT_EQ(z.Vermoegensbestand, euro(f.vermoegen));
        // In the column layout the difference is the asset total minus the calculated end balance.
        EXPECT_EQ(z.Differenz, z.Vermoegensbestand - euro(f.ende));
        EXPECT_EQ(z.AnzahlSaetze, 1);
        EXPECT_TRUE(z.HatDaten);
        // Only one year is summed, yet every year of the ward gets its own line, whichever year
        // was chosen.
        EXPECT_EQ(zeilenTexte(z),
                  QStringList({"Jahr 2023: Anfangsbestand 1.000,00 €, Einnahmen 500,00 €, Ausgaben 200,00 €, "
                               "Konten 1.250,00 €, Bargeld 50,00 €, Wertpapiere 0,00 €, Vermögensbestand 1.300,00 €, "
                               "Endbestand 1.300,00 €.",
                               "Jahr 2024: Anfangsbestand 1.200,00 €, Einnahmen 600,00 €, Ausgaben 300,00 €, "
                               "Konten 1.400,00 €, Bargeld 100,00 €, Wertpapiere 0,00 €, Vermögensbestand 1.500,00 €, "
                               "Endbestand 1.500,00 €."}));
    }
    // Collecting must leave the dataset's controls enabled afterwards.
    EXPECT_FALSE(m().cdsRechLegung->controlsDisabled());
}

TEST_F(RechLegungSammeln, EmptyYearRecordGetsALineButNoCount) {
    const int id = betreuter("Erika", "Mustermann");
    aufBetreuten(id);
    satz(m().cdsRechLegung, {{"BetreuteID", id}, {"Jahr", 2024}});
    // The calculated fields always yield a value; a dataset without them shows the rule.
    auto ds = std::make_unique<Dataset>(nullptr, "cdsRechLegung");
    new Field(ds.get(), "BetreuteID", FieldType::Integer);
    new Field(ds.get(), "Jahr", FieldType::Integer);
    new Field(ds.get(), "Anfangsbestand", FieldType::Currency);
    ds->createDataSet();
    ds->append();
    ds->fieldByName("Jahr")->setValue(2024);
    ds->post();
    TRLZahlen z;
    RL_SammleRechLegung(ds.get(), id, z);
    // A record with a year but no amounts still gets its year line, with 0,00 €. It is not
    // counted, so HatDaten stays false.
    EXPECT_EQ(z.AnzahlSaetze, 0);
    EXPECT_FALSE(z.HatDaten);
    EXPECT_EQ(zeilenTexte(z).size(), 1);
    EXPECT_TRUE(zeilenTexte(z).join('\n').contains("Jahr 2024: Anfangsbestand 0,00 €"));
}

TEST_F(RechLegungSammeln, RowLayoutCategories) {
    struct Fall {
        const char *was;
        QList<Zeile> zeilen;
        double anfang, einnahmen, ausgaben, konten, bargeld, papiere, grund, vermoegen, ende;
        bool hatEnde;
        int anzahl;
        QString letzteZeile;
    };
    // Categories match without regard to case or umlaut spelling. An expense's sign is dropped
    // from the total (-50 adds 50) but kept in its line. Unknown categories count as records and
    // get a line but feed no total. A row without an amount is skipped entirely. Asset totals add
    // up: 300 + 20 = 320, and 4000 + 10 = 4010. Entered end balances add up as well: 600 + 650 =
    // 1250, and they set HatEndbestand.
    const Fall faelle[] = {
        {"expense with a sign", {{3, "", "Ausgabe", -50.0}}, 0, 0, 50, 0, 0, 0, 0, 0, 0, false, 1, "Ausgabe: -50,00 €."},
        {"capital letters", {{3, "", "EINNAHMEN", 20.0, 2024, "Rente"}}, 0, 20, 0, 0, 0, 0, 0, 0, 0, false, 1,
         "Jahr 2024, EINNAHMEN: Rente, 20,00 €."},
        {"unknown category counts as a record", {{3, "Sonstiges", "Taschengeld", 5.0}}, 0, 0, 0, 0, 0, 0, 0, 0, 0,
         false, 1, "Sonstiges, Taschengeld: 5,00 €."},
        {"row without amount is skipped", {{3, "", "Einnahmen", QVariant()}}, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, 0, ""},
        {"accounts and other assets make the total", {{3, "", "Konto", 300.0}, {3, "", "Sonstiges Vermögen", 20.0}},
         0, 0, 0, 300, 0, 0, 0, 320, 0, false, 2, "Sonstiges Vermögen: 20,00 €."},
        {"income in the asset area is income", {{3, "Vermögensübersicht", "Einnahmen", 7.0}}, 0, 7, 0, 0, 0, 0, 0, 0,
         0, false, 1, "Vermögensübersicht, Einnahmen: 7,00 €."},
        {"asset area", {{3, "vermoegensuebersicht", "Auto", 4000.0}, {3, "", "Bargeld", 10.0}}, 0, 0, 0, 0, 10, 0, 0,
         4010, 0, false, 2, "Bargeld: 10,00 €."},
        {"securities and land", {{3, "", "Wertpapier", 1.5}, {3, "", "Grundstücke", 2.5}}, 0, 0, 0, 0, 0, 1.5, 2.5,
         4, 0, false, 2, "Grundstücke: 2,50 €."},
        {"entered end balances add up", {{3, "", "Anfangsbestand", 1000.0}, {3, "", "Endbestand", 600.0},
                                         {3, "", "Schlussbestand", 650.0}},
         1000, 0, 0, 0, 0, 0, 0, 0, 1250, true, 3, "Schlussbestand: 650,00 €."},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.was);
        auto ds = zeilenDataset();
        zeilen(ds.get(), f.zeilen);
        TRLZahlen z;
        RL_SammleRechLegung(ds.get(), 3, z);
        EXPECT_FALSE(z.Spaltenform);
        EXPECT_EQ(z.Anfangsbestand, euro(f.anfang));
        EXPECT_EQ(z.Einnahmen, euro(f.einnahmen));
        EXPECT_EQ(z.Ausgaben, euro(f.ausgaben));
        EXPECT_EQ(z.Konten, euro(f.konten));
        EXPECT_EQ(z.Bargeld, euro(f.bargeld));
        EXPECT_EQ(z.Wertpapiere, euro(f.papiere));
        EXPECT_EQ(z.Grundstuecke, euro(f.grund));
        EXPECT_EQ(z.Vermoegensbestand, euro(f.vermoegen));
        EXPECT_EQ(z.HatEndbestand, f.hatEnde);
        // Without an entered end balance, the entered value takes the calculated one, so the
        // difference is zero.
        EXPECT_EQ(z.EingetragenerEndbestand, f.hatEnde ? euro(f.ende) : z.RechnerischerEndbestand);
        EXPECT_EQ(z.Differenz, z.EingetragenerEndbestand - z.RechnerischerEndbestand);
        EXPECT_EQ(z.AnzahlSaetze, f.anzahl);
        EXPECT_EQ(z.HatDaten, f.anzahl > 0);
        // For the skipped row, value(-1) gives an empty string, which matches the expected "".
        EXPECT_EQ(zeilenTexte(z).value(f.anzahl - 1), f.letzteZeile);
    }
}

TEST_F(RechLegungSammeln, WardTestAndPositionKept) {
    auto ds = zeilenDataset();
    zeilen(ds.get(), {{3, "", "Einnahmen", 1.0, 2023},
                      {17, "", "Einnahmen", 10.0, 2024},
                      {QVariant(), "", "Einnahmen", 100.0, 2023}});
    // The current record is set to check that collecting restores it.
    ds->setRecNo(2);
    // Rows without a ward id always count. An id of 0 or less takes every row. For 3 the sum is 1
    // + 100 = 101, for 17 it is 10 + 100 = 110, and 99 matches only the row without a ward: 100.
    const QPair<int, double> faelle[] = {{3, 101}, {17, 110}, {0, 111}, {-5, 111}, {99, 100}};
    for (const auto &[id, einnahmen] : faelle) {
        TRLZahlen z;
        RL_SammleRechLegung(ds.get(), id, z);
        EXPECT_EQ(z.Einnahmen, euro(einnahmen)) << id;
        EXPECT_EQ(ds->recNo(), 2);
    }
    TRLZahlen z;
    RL_SammleRechLegung(ds.get(), 0, z);
    // With id 0 every row counts, so both years are listed.
    EXPECT_EQ(z.Jahre, "2023, 2024"); // every row counts in the row layout
}

TEST_F(RechLegungSammeln, AFieldKontenMeansColumnLayout) {
    auto ds = zeilenDataset();
    ds->close();
    new Field(ds.get(), "Konten", FieldType::Currency);
    ds->fieldDefs().clear();
    ds->createDataSet();
    zeilen(ds.get(), {{3, "", "Einnahmen", 5.0}});
    TRLZahlen z;
    RL_SammleRechLegung(ds.get(), 3, z);
    // A Konten field alone switches to the column layout. There the row's category is not read as
    // income, and nothing counts as data.
    EXPECT_TRUE(z.Spaltenform);
    EXPECT_TRUE(z.Einnahmen.istNull());
    EXPECT_FALSE(z.HatDaten);
}

TEST_F(RechLegungSammeln, EmptyOrClosedDatasetGivesDefaults) {
    auto ds = zeilenDataset();
    TRLZahlen z;
    // An empty open dataset, a closed one and a null pointer all leave the defaults without
    // throwing.
    RL_SammleRechLegung(ds.get(), 3, z);
    ds->close();
    RL_SammleRechLegung(ds.get(), 3, z);
    RL_SammleRechLegung(nullptr, 3, z);
    EXPECT_FALSE(z.HatDaten);
    EXPECT_TRUE(zeilenTexte(z).isEmpty());
    EXPECT_TRUE(z.Vermoegensbestand.istNull());
}

TEST_F(RechLegungSammeln, AccountTakeover) {
    struct Fall {
        const char *was;
        bool spalten;
        double konten, vermoegen, bargeld;
        bool vermoegenGelesen;
        double summe;
        bool uebernommen;
        double kontenDanach, vermoegenDanach;
    };
    // In the row layout a nonzero sum is taken over only while Konten is zero, and it is added to
    // the asset total: 85 + 250 = 335. A sum of 0,00 is none, while ±0,01 counts. In the column
    // layout a read asset total stays (6408.67). Otherwise the total is rebuilt from the new sum
    // plus cash: 6323.17 + 85.5 = 6408.67.
    const Fall faelle[] = {
        {"rows without accounts", false, 0, 85, 85, false, 250, true, 250, 335},
        {"rows: 0,00 is no account total", false, 0, 0, 0, false, 0, false, 0, 0},
        {"rows: 0,01 is an account total", false, 0, 0, 0, false, 0.01, true, 0.01, 0.01},
        {"rows: -0,01 is an account total", false, 0, 0, 0, false, -0.01, true, -0.01, -0.01},
        {"rows: 0,01 of accounts in the rows keeps them", false, 0.01, 0.01, 0, false, 250, false, 0.01, 0.01},
        {"rows: 0,00 of accounts is none", false, 0, 0, 0, false, 250, true, 250, 250},
        {"columns: nothing to take over", true, 6000, 6085.5, 85.5, false, 0, false, 6000, 6085.5},
        {"columns: the year's calculated total stays", true, 6000, 6408.67, 85.5, true, 6323.17, true, 6323.17, 6408.67},
        {"columns: a total built from the figures follows", true, 6000, 6085.5, 85.5, false, 6323.17, true, 6323.17,
         6408.67},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.was);
        TRLZahlen z;
        z.Spaltenform = f.spalten;
        z.Konten = euro(f.konten);
        z.Bargeld = euro(f.bargeld);
        z.Vermoegensbestand = euro(f.vermoegen);
        z.VermoegenGelesen = f.vermoegenGelesen;
        EXPECT_EQ(RL_KontenUebernehmen(z, euro(f.summe), "Konto: 250,00 €"), f.uebernommen);
        EXPECT_EQ(z.Konten, euro(f.kontenDanach));
        EXPECT_EQ(z.Vermoegensbestand, euro(f.vermoegenDanach));
        EXPECT_EQ(z.HatDaten, f.uebernommen);
        if (f.uebernommen) {
            // A takeover adds a notice with the sum first, then the detail text it was given.
            EXPECT_EQ(zeilenTexte(z),
                      QStringList({"Konten wurden automatisch aus den gespeicherten Finanz-Konten übernommen: "
                                   + euro(f.summe).textMitEuro(),
                                   "Konto: 250,00 €"}));
        }
    }
}

} // namespace
