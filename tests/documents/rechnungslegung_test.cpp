// The accounting report's text: its assessment, its appendix, its period and file name.
#include "finanztest.h"

#include "documents/odtpaket.h"
#include "documents/rechnungslegung.h"
#include "akte/abrechnung.h"
#include "xmlpruefung.h"

namespace {

// The cases run through the rules in the order they take effect. Missing data beats a negative end
// balance, a negative end beats a difference, and any nonzero difference, even 0.01 either way,
// warns. Falling assets warn, but expenses above income alone do not. With 100 in and 200 out, an
// end of 900 against a start of 1000 warns, while an end of 1000 does not.
TEST(RechnungslegungBewertung, FirstRuleThatAppliesAtItsBounds) {
    struct Fall {
        const char *was;
        bool daten;
        double ende, differenz, anfang, einnahmen, ausgaben;
        const char *stil;
        const char *beginn;
    };
    const Fall faelle[] = {
        {"no data wins over everything", false, -5, 5, 0, 0, 0, "BA_Warn", "Eine abschließende Bewertung"},
        {"-0,01 is negative, also with a deviation", true, -0.01, 5, 0, 0, 0, "BA_Danger", "Der ausgewiesene Endbestand ist negativ"},
        {"0,00 is not negative", true, 0, 0, 0, 0, 0, "BA_Positive", "Die Rechnungslegung ist rechnerisch schlüssig"},
        {"difference 0,01", true, 100, 0.01, 0, 0, 0, "BA_Warn", "Zwischen dem rechnerischen Endbestand"},
        {"difference -0,01", true, 100, -0.01, 0, 0, 0, "BA_Warn", "Zwischen dem rechnerischen Endbestand"},
        {"no difference", true, 100, 0, 0, 0, 0, "BA_Positive", "Die Rechnungslegung ist rechnerisch"},
        {"assets went down", true, 900, 0, 1000, 100, 200, "BA_Warn", "Die Ausgaben übersteigen die Einnahmen"},
        {"expenses above income, balance kept", true, 1000, 0, 1000, 100, 200, "BA_Positive", "Die Rechnungslegung ist"},
        {"expenses equal income", true, 900, 0, 1000, 200, 200, "BA_Positive", "Die Rechnungslegung ist"},
    };
    // Each case sets only the fields it varies on a fresh Rechnungszahlen.
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.was);
        akte::Rechnungszahlen z;
        z.HatDaten = f.daten;
        z.EingetragenerEndbestand = euro(f.ende);
        z.Differenz = euro(f.differenz);
        z.Anfangsbestand = euro(f.anfang);
        z.Einnahmen = euro(f.einnahmen);
        z.Ausgaben = euro(f.ausgaben);
        const Bewertung b = RechnungslegungBewertung(z);
        EXPECT_EQ(b.Stil, f.stil);
        // Only the opening of the text is fixed. The literal is decoded as UTF-8 because it holds
        // umlauts.
        EXPECT_TRUE(b.Text.startsWith(QString::fromUtf8(f.beginn))) << b.Text.toStdString();
    }
    // The program's own layout compares the asset total with the end balance.
    akte::Rechnungszahlen z;
    // Spaltenform together with HatDifferenz switches to the wording that names the asset total.
    z.HatDaten = z.Spaltenform = z.HatDifferenz = true;
    z.EingetragenerEndbestand = euro(100);
    z.Differenz = euro(0.01);
    // What the court reads states the fact; the advice is for the guardian's screen.
    EXPECT_EQ(RechnungslegungBewertung(z).Text, "Zwischen dem Vermögensbestand und dem Endbestand besteht eine Abweichung.");
    EXPECT_TRUE(RechnungslegungBewertung(z).Hinweis.startsWith("Die Rechnungslegung sollte vor dem Ausdruck"));
    EXPECT_EQ(akte::differenzBeschriftung(z), "Differenz (Vermögensbestand − Endbestand): ");
    // Without Spaltenform the label drops the explanation in brackets.
    z.Spaltenform = false;
    EXPECT_EQ(akte::differenzBeschriftung(z), "Differenz: ");
}

// The appendix is a table: the document's content declares its prefix, so that
// namespace-aware readers (LibreOffice among them) read it as one.
TEST(RechnungslegungAnhang, ContentIsNamespaceWellFormed) {
    // A minimal ledger: one current account of Betreute 7, a statement closing balance on the day
    // before the period, and one income entry.
    akte::Bestand b;
    akte::Konto k;
    k.id = 1;
    k.betreuteId = 7;
    k.art = "Girokonto";
    b.konten = {k};
    b.salden = {{1, 7, 1, QDate(2025, 12, 31), false, akte::Geld::ausCent(234085), akte::kSaldoQuelleSchluss}};
    akte::Buchung e;
    e.id = 1;
    e.betreuteId = 7;
    e.kontoId = 1;
    e.datum = QDateTime(QDate(2026, 1, 15), QTime(0, 0));
    // The angle brackets and ampersand must come out escaped, or the XML check below fails.
    e.text = "Rente <Januar> & mehr";
    e.einnahme = akte::Geld::ausCent(125000);
    b.buchungen = {e};
    // The period is the calendar year 2026, so the 31.12.2025 closing balance becomes its starting
    // balance.
    const akte::Abrechnung a = akte::abrechnungBerechnen(b, 7, QDate(2026, 1, 1), QDate(2026, 12, 31));
    const QString anhang = RechnungslegungAnhang(a);
    ASSERT_TRUE(anhang.contains("<table:table "));
    // BA_ContentXml wraps the appendix into a full content document, and an empty error text means
    // it parsed with its namespaces.
    EXPECT_EQ(testsupport::xmlFehler(BA_ContentXml(anhang).toUtf8()), "");
    // The opening line names the amount in German format and where it came from, the statement's
    // closing balance.
    EXPECT_TRUE(anhang.contains("Anfangsbestand zu Beginn des 01.01.2026: 2.340,85 € (Schlusssaldo Kontoauszug vom 31.12.2025)"))
        << anhang.toStdString();
}

// The document never vouches for itself while its own checks show a difference.
TEST(RechnungslegungBewertung, DifferencesOfTheLedgerComeFirst) {
    // The figures carry nothing that would warn, so any warning must come from the ledger passed
    // alongside.
    akte::Rechnungszahlen z;
    z.HatDaten = true;
    akte::Abrechnung a;
    akte::KontoAbrechnung k;
    k.art = "Girokonto";
    // A bank balance with no book balance set for that day leaves a gap of the full 2,340.85 €.
    k.bankstand = akte::Geld::ausCent(234085);
    k.bankstandVom = QDate(2026, 12, 31);
    a.konten = {k};
    Bewertung b = RechnungslegungBewertung(z, &a);
    EXPECT_EQ(b.Stil, "BA_Warn");
    EXPECT_FALSE(b.Text.contains("rechnerisch schlüssig")) << b.Text.toStdString();
    EXPECT_TRUE(b.Text.contains("weist eine Differenz von 2.340,85 € aus")) << b.Text.toStdString();
    EXPECT_TRUE(b.Text.contains("nicht erklärt"));
    // Without a known start the wording changes to say both balances are unknown.
    a.konten[0].anfangBekannt = false;
    b = RechnungslegungBewertung(z, &a);
    EXPECT_TRUE(b.Text.contains("Anfangs- und Endbestand sind unbekannt")) << b.Text.toStdString();
    a.konten[0].anfangBekannt = true;
    // Making the book balance on the bank's date equal the bank balance closes the gap, and the
    // positive verdict returns.
    a.konten[0].buchstandAmBanktag = *k.bankstand;
    EXPECT_TRUE(RechnungslegungBewertung(z, &a).Text.startsWith("Die Rechnungslegung ist rechnerisch schlüssig"));
}

TEST(RechnungslegungZeitraum, PeriodYearsOrThisYear) {
    // A fixed today keeps the fallback year stable.
    const QDate heute(2025, 3, 10);
    // An em dash stands for a missing bound.
    const QString strich(QChar(0x2014));
    // Two dates win over the year list.
    EXPECT_EQ(RechnungslegungZeitraum("01.01.2024", "31.12.2024", "2023", heute), "01.01.2024 bis 31.12.2024");
    EXPECT_EQ(RechnungslegungZeitraum("01.01.2024", "", "", heute), "01.01.2024 bis " + strich);
    EXPECT_EQ(RechnungslegungZeitraum("", "31.12.2024", "", heute), strich + " bis 31.12.2024");
    EXPECT_EQ(RechnungslegungZeitraum("", "", "2023, 2024", heute), "2023, 2024");
    // With nothing given, the current year of heute is used.
    EXPECT_EQ(RechnungslegungZeitraum("", "", "", heute), "2025");
    // The slash in the name becomes an underscore, while the period's dots and spaces stay.
    EXPECT_EQ(RechnungslegungDateiName("A/B", "01.01.2024 bis 31.12.2024"),
              "Rechnungslegung_A_B_01.01.2024 bis 31.12.2024.odt");
}

} // namespace
