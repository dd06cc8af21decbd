// "Endbestand berechnen": the program's accounting years, the figures of one year, the
// ward's accounts, the summary; read without moving what the windows show.
#include "finanztest.h"

#include "store/abrechnungsdaten.h"
#include "store/aktenlesen.h"

#include <QFile>

#include "dienste/services.h"

namespace {

class Endbestand : public FinanzTest {
protected:
    // The command's computation for the current ward, as the window asks for it.
    std::optional<akte::EndbestandErgebnis> berechnen() {
        const Dataset *b = m().cdsBetreute;
        return EndbestandBerechnen(m(), b->isActive() && !b->isEmpty() ? b->fieldByName("BetreuteID")->asInteger() : 0);
    }
};

// What the window does with a result: the end balance into its box, the summary as a message.
void zeigen(const std::optional<akte::EndbestandErgebnis> &e, QString &edit) {
    if (!e)
        return;
    edit = e->Endbestand.textMitEuro();
    messages().showMessage(e->Zusammenfassung);
}

TEST_F(Endbestand, ProgramLayoutUsesTheAccountingYear) {
    const int id = betreuter("Erika", "Mustermann");
    aufBetreuten(id);
    gericht(id, {{"BerichtVon", QDate(2023, 1, 1)}, {"BerichtBis", QDate(2023, 12, 31)}});
    jahr(id, 2023, 1000, 500, 200, {{"Konten", 1300.0}});
    jahr(id, 2024, 1200, 600, 300, {{"Konten", 1000.0}});
    aufBetreuten(id);
    m().cdsRechLegung->last();

    QString edit;
    zeigen(berechnen(), edit);
    EXPECT_EQ(edit, "1.300,00 €");
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_EQ(meldungen.log[0].text, "Abrechnung:\nRechnungsjahr: 2023\nAnfangsbestand: 1.000,00 €\n"
                                     "Einnahmen: 500,00 €\nAusgaben: 200,00 €\nRechnerischer Endbestand: 1.300,00 €\n"
                                     "Eingetragener Endbestand: 1.300,00 €\n"
                                     "Differenz (Vermögensbestand − Endbestand): 0,00 €\n\n"
                                     "Vermögensübersicht:\nGesamtwert des Vermögens: 1.300,00 €");
    // Each year keeps its own end balance.
    m().cdsRechLegung->first();
    EXPECT_EQ(m().cdsRechLegung->fieldByName("EndBestand")->asFloat(), 1300.0);
    m().cdsRechLegung->next();
    EXPECT_EQ(m().cdsRechLegung->fieldByName("EndBestand")->asFloat(), 1500.0);

    // Without a record of the reporting year, the most recent year; the accounts of
    // the ward stand for the accounts figure.
    m().cdsAmtsgericht->edit();
    m().cdsAmtsgericht->fieldByName("BerichtBis")->setValue(QDate(2026, 3, 31));
    m().cdsAmtsgericht->post();
    konto(id, 1100.0);
    meldungen.log.clear();
    m().cdsRechLegung->first();
    zeigen(berechnen(), edit);
    EXPECT_EQ(m().cdsRechLegung->fieldByName("Jahr")->asInteger(), 2023) << "position kept";
    EXPECT_EQ(edit, "1.500,00 €");
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_TRUE(meldungen.log[0].text.contains("Rechnungsjahr: 2024\nAnfangsbestand: 1.200,00 €\n"));
    EXPECT_TRUE(meldungen.log[0].text.contains("Differenz (Vermögensbestand − Endbestand): -400,00 €\n\n"));
    EXPECT_TRUE(meldungen.log[0].text.endsWith("Gesamtwert des Vermögens: 1.100,00 €"));
}

TEST_F(Endbestand, FiguresAreReadWithoutMovingTheCursor) {
    // The figures are read from what is stored, so the windows see no move and the
    // ward's filter, link, order and position stay as they are.
    const int a = betreuter("Erika", "Mustermann");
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
    rl->afterScroll = [&](Dataset &) { ++bewegt; };
    std::optional<akte::EndbestandErgebnis> e = berechnen();
    rl->afterScroll = nullptr;
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Anfangsbestand.textMitEuro(), "1.300,00 €");
    EXPECT_EQ(bewegt, 0);
    EXPECT_EQ(rl->masterSource(), link);
    EXPECT_TRUE(rl->isFiltered());
    EXPECT_EQ(rl->filter(), filter);
    EXPECT_EQ(rl->masterFields(), linkFelder);
    EXPECT_EQ(rl->indexFieldNames(), ordnung);
    EXPECT_EQ(rl->recordCount(), 2);
    EXPECT_EQ(rl->fieldByName("Jahr")->asInteger(), 2024);

}

TEST_F(Endbestand, NoWardMeansEveryAccount) {
    setzeSaetze(m().cdsKonten, {{{"BetreuteID", 3}, {"KontoStand", 1.0}}, {{"BetreuteID", 17}, {"KontoStand", 2.0}}});
    QString edit = "unverändert";
    zeigen(berechnen(), edit);
    EXPECT_EQ(edit, "0,00 €");
    ASSERT_EQ(meldungen.log.size(), 1);
    EXPECT_TRUE(meldungen.log[0].text.endsWith("Gesamtwert des Vermögens: 3,00 €"));
}

TEST_F(Endbestand, ClosedAccountingDoesNothing) {
    m().cdsRechLegung->close();
    QString edit = "unverändert";
    zeigen(berechnen(), edit);
    EXPECT_EQ(edit, "unverändert");
    EXPECT_TRUE(meldungen.log.isEmpty());
}

} // namespace
