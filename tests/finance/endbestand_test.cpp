// "Endbestand berechnen": the row layout by its category words, the program's own
// column layout for one accounting year, the end balance written back, the summary.
#include "finanztest.h"

#include "finance/endbestand.h"

#include <QFile>

#include "dienste/services.h"

namespace {

// The fixture adds nothing to FinanzTest; it only gives these tests their own name.
class Endbestand : public FinanzTest {};

// What the window does with a result: the end balance into its box, the summary as a message.
void zeigen(const std::optional<EndbestandErgebnis> &e, QString &edit) {
    // An empty result leaves the box text and the message log untouched, which
    // ClosedAccountingDoesNothing relies on.
    if (!e)
        return;
    edit = e->Endbestand.textMitEuro();
    messages().showMessage(e->Zusammenfassung);
}

// Each case is one 10,00 € row for ward 3 with a category and a status, and checks which total it
// lands in. Status words match only in the case shown: "einnahmen" counts nowhere. "Konto",
// "Konten", "Bankkonto" and "Girokonto" are account rows, whose 10 replaces the ward's 1,00 €
// account. Asset words such as "Bargeld" add 10 to that 1 for 11. With the category
// "Vermögensübersicht", any status, even "Auto" or "konto", counts as an asset (11). With the
// lowercase category it counts nowhere, and "Einnahmen" stays income whatever the category.
TEST_F(Endbestand, CategoryWords) {
    struct Fall {
        const char *bereich, *status;
        double anfang, einnahmen, ausgaben, ende, vermoegen;
    };
    // Each row carries 10,00 €; the ward also has accounts of 1,00 €, which count
    // only when no account row was seen.
    const Fall faelle[] = {
        {"", "Anfangsbestand", 10, 0, 0, 0, 1},
        {"", "Einnahmen", 0, 10, 0, 0, 1},
        {"Vermögensübersicht", "Einnahmen", 0, 10, 0, 0, 1},
        {"", "Ausgaben", 0, 0, 10, 0, 1},
        {"", "Endbestand", 0, 0, 0, 10, 1},
        {"", "Bargeld", 0, 0, 0, 0, 11},
        {"", "Wertpapiere", 0, 0, 0, 0, 11},
        {"", "Grundstück", 0, 0, 0, 0, 11},
        {"", "Sonstiges Vermögen", 0, 0, 0, 0, 11},
        {"", "Konto", 0, 0, 0, 0, 10},
        {"", "Konten", 0, 0, 0, 0, 10},
        {"", "Bankkonto", 0, 0, 0, 0, 10},
        {"", "Girokonto", 0, 0, 0, 0, 10},
        {"Vermögensübersicht", "Girokonto", 0, 0, 0, 0, 10},
        {"", "konto", 0, 0, 0, 0, 1},
        {"Vermögensübersicht", "konto", 0, 0, 0, 0, 11},
        {"Vermögensübersicht", "Auto", 0, 0, 0, 0, 11},
        {"vermögensübersicht", "Auto", 0, 0, 0, 0, 1},
        {"", "einnahmen", 0, 0, 0, 0, 1},
    };
    // The ward's one account of 1,00 € is set once and serves every case.
    setzeSaetze(m().cdsKonten, {{{"BetreuteID", 3}, {"KontoStand", 1.0}}});
    for (const Fall &f : faelle) {
        SCOPED_TRACE(std::string(f.bereich) + "/" + f.status);
        // Each case gets a fresh row dataset, so rows from earlier cases don't add up.
        auto ds = zeilenDataset();
        zeilen(ds.get(), {{3, f.bereich, f.status, 10.0}});
        const EndbestandErgebnis e = RechLegungBerechnen(ds.get(), 3, 0);
        EXPECT_EQ(e.Anfangsbestand, euro(f.anfang));
        EXPECT_EQ(e.Einnahmen, euro(f.einnahmen));
        EXPECT_EQ(e.Ausgaben, euro(f.ausgaben));
        EXPECT_EQ(e.EingetragenerEndbestand, euro(f.ende));
        // HatEndbestand is true only when an "Endbestand" row was present.
        EXPECT_EQ(e.HatEndbestand, f.ende != 0);
        EXPECT_EQ(e.Vermoegen, euro(f.vermoegen));
    }
}

// Without an account row, the ward's balances are summed (100,00 + 50,50 = 150,50). With a "Konto"
// row, that row's 10,00 replaces them.
TEST_F(Endbestand, AccountTotalBounds) {
    struct Fall {
        const char *was;
        QList<double> konten;
        bool kontoZeile;
        double vermoegen;
    };
    const Fall faelle[] = {
        {"accounts 100,00 and 50,50", {100.0, 50.50}, false, 150.50},
        {"an account row takes precedence", {100.0, 50.50}, true, 10.0},
        // Balances count in whole cents, rounded half away from zero where they are read.
        {"0,0049 is no cent", {0.0049}, false, 0.0},
        {"-0,0049 is no cent", {-0.0049}, false, 0.0},
        {"0,005 is a cent", {0.005}, false, 0.01},
        {"-0,005 is a cent", {-0.005}, false, -0.01},
        {"0,009 is a cent", {0.009}, false, 0.01},
        {"0,01 is added", {0.01}, false, 0.01},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.was);
        QList<QVariantMap> konten;
        for (double k : f.konten)
            konten.append({{"BetreuteID", 3}, {"KontoStand", k}});
        // The account records are replaced in each case, so balances from one case don't carry
        // into the next.
        setzeSaetze(m().cdsKonten, konten);
        auto ds = zeilenDataset();
        if (f.kontoZeile)
            zeilen(ds.get(), {{3, "", "Konto", 10.0}});
        EXPECT_EQ(RechLegungBerechnen(ds.get(), 3, 0).Vermoegen, euro(f.vermoegen));
    }
}

// Each row's amount becomes whole cents where it is read: ten rows of 0,10 are exactly
// the entered 1,00, without a difference, and exactly 1 is written back.
TEST_F(Endbestand, RowsAddUpInWholeCents) {
    auto ds = zeilenDataset(true);
    for (int i = 0; i < 10; ++i)
        zeilen(ds.get(), {{3, "", "Einnahmen", 0.1}});
    // The entered 1,00 matches the ten rows exactly because each 0,1 became 10 cents when read.
    // Adding 0.1 ten times as a double does not give exactly 1.0.
    zeilen(ds.get(), {{3, "", "Endbestand", 1.0}});
    const EndbestandErgebnis e = RechLegungBerechnen(ds.get(), 3, 0);
    EXPECT_EQ(e.Einnahmen, akte::Geld::ausCent(100));
    EXPECT_TRUE(e.Differenz.istNull());
    EXPECT_EQ(e.Endbestand, akte::Geld::ausCent(100));
    // The value written back into the row is exactly 1.0.
    EXPECT_EQ(ds->fieldByName("Endbestand")->asFloat(), 1.0);
}

// The rows give 1000 + 500 − 200 = 1300. Without an "Endbestand" row, 1300 is used and the summary
// says it was computed. With one row of 1250, the entered value wins and the difference is 1250 −
// 1300 = −50. With two rows, 1000 + 300 are summed to 1300, so the difference is 0.
TEST_F(Endbestand, ComputedOrEnteredEndBalanceWrittenIntoEveryRow) {
    struct Fall {
        QList<Zeile> extra;
        QString endbestand;
        QString mitte;
    };
    const Fall faelle[] = {
        {{}, "1.300,00 €", "Rechnerischer Endbestand: 1.300,00 €\n"
                          "Endbestand wurde automatisch aus Anfangsbestand + Einnahmen - Ausgaben berechnet.\n\n"},
        {{{3, "", "Endbestand", 1250.0}}, "1.250,00 €",
         "Rechnerischer Endbestand: 1.300,00 €\nEingetragener Endbestand: 1.250,00 €\nDifferenz: -50,00 €\n\n"},
        {{{3, "", "Endbestand", 1000.0}, {3, "", "Endbestand", 300.0}}, "1.300,00 €",
         "Eingetragener Endbestand: 1.300,00 €\nDifferenz: 0,00 €\n\n"},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.endbestand.toStdString());
        auto ds = zeilenDataset(true);
        zeilen(ds.get(), {{3, "", "Anfangsbestand", 1000.0}, {3, "", "Einnahmen", 500.0}, {3, "", "Ausgaben", 200.0}});
        zeilen(ds.get(), f.extra);
        // The cursor is put on the third row first; afterwards the dataset must be back in browse
        // state.
        ds->setRecNo(2);
        const EndbestandErgebnis e = RechLegungBerechnen(ds.get(), 3, 0);
        EXPECT_EQ(e.Endbestand.textMitEuro(), f.endbestand);
        EXPECT_TRUE(e.Zusammenfassung.startsWith("Abrechnung:\nAnfangsbestand: 1.000,00 €\nEinnahmen: 500,00 €\n"
                                                 "Ausgaben: 200,00 €\n"))
            << e.Zusammenfassung.toStdString();
        EXPECT_TRUE(e.Zusammenfassung.contains(f.mitte)) << e.Zusammenfassung.toStdString();
        // The value is 0,00 € because no account balance is set in this test.
        EXPECT_TRUE(e.Zusammenfassung.endsWith("Vermögensübersicht:\nGesamtwert des Vermögens: 0,00 €"));
        // Every row of the ward gets the end balance, whatever its own status.
        for (ds->first(); !ds->eof(); ds->next())
            EXPECT_EQ(euro(ds->fieldByName("Endbestand")->asFloat()).textMitEuro(), f.endbestand);
        EXPECT_EQ(ds->state(), DatasetState::Browse);
    }
}

// In the column layout, one record holds each year. The 2023 reporting period picks 2023: 1000 +
// 500 − 200 = 1300, against 1300 in "Konten", for a difference of 0. The 2024 record gets 1200 +
// 600 − 300 = 1500 stored.
TEST_F(Endbestand, ProgramLayoutUsesTheAccountingYear) {
    const int id = betreuter("Erika", "Mustermann");
    aufBetreuten(id);
    gericht(id, {{"BerichtVon", QDate(2023, 1, 1)}, {"BerichtBis", QDate(2023, 12, 31)}});
    jahr(id, 2023, 1000, 500, 200, {{"Konten", 1300.0}});
    jahr(id, 2024, 1200, 600, 300, {{"Konten", 1000.0}});
    aufBetreuten(id);
    // The cursor stands on the last year (2024), yet 2023 is used, so the year follows the
    // reporting period, not the cursor.
    m().cdsRechLegung->last();

    QString edit;
    zeigen(EndbestandBerechnenUndSpeichern(), edit);
    EXPECT_EQ(edit, "1.300,00 €");
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_EQ(meldungen.log[0].text, "Abrechnung:\nRechnungsjahr: 2023\nAnfangsbestand: 1.000,00 €\n"
                                     "Einnahmen: 500,00 €\nAusgaben: 200,00 €\nRechnerischer Endbestand: 1.300,00 €\n"
                                     "Eingetragener Endbestand: 1.300,00 €\n"
                                     "Differenz (Vermögensbestand − Endbestand): 0,00 €\n\n"
                                     "Vermögensübersicht:\nGesamtwert des Vermögens: 1.300,00 €");
    // Each year keeps its own end balance, and the data were saved.
    m().cdsRechLegung->first();
    EXPECT_EQ(m().cdsRechLegung->fieldByName("EndBestand")->asFloat(), 1300.0);
    m().cdsRechLegung->next();
    EXPECT_EQ(m().cdsRechLegung->fieldByName("EndBestand")->asFloat(), 1500.0);
    // Computing and saving also writes the accounting data file into the data folder.
    EXPECT_TRUE(QFile::exists(DataDir() + "cdsRechLegung.xml"));

    // Without a record of the reporting year, the most recent year; the accounts of
    // the ward stand for the accounts figure.
    m().cdsAmtsgericht->edit();
    m().cdsAmtsgericht->fieldByName("BerichtBis")->setValue(QDate(2026, 3, 31));
    m().cdsAmtsgericht->post();
    konto(id, 1100.0);
    meldungen.log.clear();
    // The cursor is set to 2023 before the call and must still be there afterwards.
    m().cdsRechLegung->first();
    zeigen(BerechneRechLegung(), edit);
    EXPECT_EQ(m().cdsRechLegung->fieldByName("Jahr")->asInteger(), 2023) << "position kept";
    EXPECT_EQ(edit, "1.500,00 €");
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_TRUE(meldungen.log[0].text.contains("Rechnungsjahr: 2024\nAnfangsbestand: 1.200,00 €\n"));
    EXPECT_TRUE(meldungen.log[0].text.contains("Differenz (Vermögensbestand − Endbestand): -400,00 €\n\n"));
    EXPECT_TRUE(meldungen.log[0].text.endsWith("Gesamtwert des Vermögens: 1.100,00 €"));
}

TEST_F(Endbestand, FiguresAreReadWithoutMovingTheCursorAndAFailedWriteLeavesTheViewAsItWas) {
    // The program's layout: the figures are read in place, so the windows see no move
    // and the ward's filter, link, order and position stay as they are.
    const int a = betreuter("Erika", "Mustermann");
    // The second ward's 9000 must never show, since the view is filtered to ward a.
    const int b = betreuter("Max", "Muster");
    jahr(a, 2023, 1000, 500, 200);
    jahr(b, 2023, 9000, 0, 0);
    jahr(a, 2024, 1300, 100, 50);
    aufBetreuten(a);
    Dataset *rl = m().cdsRechLegung;
    rl->last();
    DataSource *link = rl->masterSource();
    const QString linkFelder = rl->masterFields(), ordnung = rl->indexFieldNames(), filter = rl->filter();
    ASSERT_TRUE(rl->isFiltered());
    ASSERT_EQ(filter, "BetreuteID = " + QString::number(a));
    int bewegt = 0;
    // Counts every scroll of the accounting dataset during both calls; the expectation below wants
    // none.
    rl->afterScroll = [&](Dataset &) { ++bewegt; };
    // With no record for the reporting year, the most recent year (2024, start 1300) is used.
    // Asking for 2023 directly gives that year's 1000.
    std::optional<EndbestandErgebnis> e = BerechneRechLegung();
    TRLZahlen z;
    RL_SammleRechLegung(rl, a, z, 2023);
    rl->afterScroll = nullptr;
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Anfangsbestand.textMitEuro(), "1.300,00 €");
    EXPECT_EQ(z.Anfangsbestand.textMitEuro(), "1.000,00 €");
    EXPECT_EQ(bewegt, 0);
    EXPECT_EQ(rl->masterSource(), link);
    EXPECT_TRUE(rl->isFiltered());
    EXPECT_EQ(rl->filter(), filter);
    EXPECT_EQ(rl->masterFields(), linkFelder);
    EXPECT_EQ(rl->indexFieldNames(), ordnung);
    // The filter still shows ward a's two years, and the cursor is still on 2024.
    EXPECT_EQ(rl->recordCount(), 2);
    EXPECT_EQ(rl->fieldByName("Jahr")->asInteger(), 2024);

    // The row layout with a filter in force: a write that fails leaves no half-changed
    // record, and filter and position come back.
    auto ds = zeilenDataset(true);
    zeilen(ds.get(), {{3, "", "Anfangsbestand", 1000.0}, {17, "", "Einnahmen", 70.0}, {3, "", "Einnahmen", 300.0},
                      {3, "", "Ausgaben", 100.0}});
    ds->onFilterRecord = [](Dataset &d, bool &ja) { ja = d.fieldByName("BetreuteID")->asInteger() == 3; };
    ds->setFiltered(true);
    ds->setRecNo(2);
    // Any post now fails, so the whole computation throws partway through writing.
    ds->beforePost = [](Dataset &) { throw AppError("Die Festplatte ist voll."); };
    EXPECT_THROW(RechLegungBerechnen(ds.get(), 3, 0), AppError);
    EXPECT_TRUE(ds->isFiltered());
    EXPECT_EQ(ds->recordCount(), 3);
    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(ds->fieldByName("Betrag")->asFloat(), 300.0);

    // Written, the end balance goes into the ward's rows only.
    ds->beforePost = nullptr;
    // 1000 + 300 − 100 = 1200; ward 17's income of 70 is left out.
    EXPECT_EQ(RechLegungBerechnen(ds.get(), 3, 0).Endbestand.textMitEuro(), "1.200,00 €");
    EXPECT_TRUE(ds->isFiltered());
    EXPECT_EQ(ds->recNo(), 2);
    ds->setFiltered(false);
    QStringList endbestaende;
    for (ds->first(); !ds->eof(); ds->next())
        endbestaende << ds->fieldByName("Endbestand")->asString();
    // Ward 17's row was never written, so its field reads as empty; written rows read "1200".
    EXPECT_EQ(endbestaende, QStringList({"1200", "", "1200", "1200"}));
}

// These functions compute from plain values. The second argument becomes the asset total, and no
// dataset is read or written.
TEST(EndbestandRechnen, PlainValuesWithoutDatasetOrMessage) {
    EndbestandZeilen s;
    s.anfang = euro(1000);
    s.einnahmen = euro(500);
    s.ausgaben = euro(200);
    const EndbestandErgebnis e = EndbestandAusZeilen(s, euro(50));
    EXPECT_EQ(e.Endbestand.textMitEuro(), "1.300,00 €");
    EXPECT_EQ(e.Vermoegen.textMitEuro(), "50,00 €");
    EXPECT_TRUE(e.Zusammenfassung.contains("Endbestand wurde automatisch aus Anfangsbestand + Einnahmen - Ausgaben"));
    TRLZahlen z;
    // The column layout is set here; as the check below shows, its summary starts with the
    // accounting year.
    z.Spaltenform = true;
    z.Anfangsbestand = euro(100);
    z.RechnerischerEndbestand = z.EingetragenerEndbestand = euro(100);
    z.HatEndbestand = true;
    z.Rechnungsjahr = "2024";
    const EndbestandErgebnis j = EndbestandAusJahr(z, euro(70));
    EXPECT_EQ(j.Vermoegen.textMitEuro(), "70,00 €");
    EXPECT_TRUE(j.Zusammenfassung.startsWith("Abrechnung:\nRechnungsjahr: 2024\n"));
}

// No ward is selected here, so the balances of all wards are summed (1 + 2 = 3), and the end
// balance is 0,00 €.
TEST_F(Endbestand, NoWardMeansEveryAccount) {
    setzeSaetze(m().cdsKonten, {{{"BetreuteID", 3}, {"KontoStand", 1.0}}, {{"BetreuteID", 17}, {"KontoStand", 2.0}}});
    QString edit = "unverändert";
    zeigen(BerechneRechLegung(), edit);
    EXPECT_EQ(edit, "0,00 €");
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_TRUE(meldungen.log[0].text.endsWith("Gesamtwert des Vermögens: 3,00 €"));
}

TEST_F(Endbestand, ClosedAccountingDoesNothing) {
    // With the accounting dataset closed, no result is returned, so the box keeps its text and no
    // message is shown.
    m().cdsRechLegung->close();
    QString edit = "unverändert";
    zeigen(BerechneRechLegung(), edit);
    EXPECT_EQ(edit, "unverändert");
    EXPECT_TRUE(meldungen.log.isEmpty());
}

} // namespace
