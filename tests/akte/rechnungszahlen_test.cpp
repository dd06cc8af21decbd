// The accounting figures and the end balance on plain values, without any dataset.
#include "akte/rechnungszahlen.h"

#include <gtest/gtest.h>

namespace {

using akte::Geld;

Geld euro(qint64 e, qint64 c = 0) { return Geld::ausCent(e * 100 + (e < 0 ? -c : c)); }

akte::RechnungsjahrSatz jahr(const QString &j, qint64 anfang, qint64 ein, qint64 aus) {
    akte::RechnungsjahrSatz s;
    s.jahr = j;
    s.anfangsbestand = euro(anfang);
    s.einnahmen = euro(ein);
    s.ausgaben = euro(aus);
    return s;
}

// One accounting year counts: the reporting year, else the most recent; every year
// keeps a line of its own figures.
TEST(Rechnungszahlen, ColumnsTakeOneYear) {
    auto y2023 = jahr("2023", 1000, 500, 200);
    y2023.konten = euro(1250);
    auto y2024 = jahr("2024", 1200, 600, 300);
    y2024.endbestand = euro(1450);
    const QVector<akte::RechnungsjahrSatz> saetze = {y2023, y2024, akte::RechnungsjahrSatz{}};
    struct Fall {
        int berichtsjahr;
        QString jahr;
        Geld anfang, rechnerisch, eingetragen, vermoegen;
        bool hatEnde;
    };
    const Fall faelle[] = {
        {2023, "2023", euro(1000), euro(1300), euro(1300), euro(1250), false},
        {0, "2024", euro(1200), euro(1500), euro(1450), Geld(), true},
        {2030, "2024", euro(1200), euro(1500), euro(1450), Geld(), true},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.berichtsjahr);
        akte::Rechnungszahlen z;
        akte::rechnungszahlenAusJahren(z, saetze, f.berichtsjahr);
        EXPECT_TRUE(z.Spaltenform);
        EXPECT_EQ(z.Rechnungsjahr, f.jahr);
        EXPECT_EQ(z.Jahre, f.jahr);
        EXPECT_EQ(z.Anfangsbestand, f.anfang);
        EXPECT_EQ(z.RechnerischerEndbestand, f.rechnerisch);
        EXPECT_EQ(z.EingetragenerEndbestand, f.eingetragen);
        EXPECT_EQ(z.Differenz, f.eingetragen - f.rechnerisch);
        EXPECT_EQ(z.Vermoegensbestand, f.vermoegen);
        EXPECT_EQ(z.HatEndbestand, f.hatEnde);
        EXPECT_EQ(z.AnzahlSaetze, 1);
        ASSERT_EQ(z.Einzelzeilen.size(), 3);
        EXPECT_EQ(z.Einzelzeilen[0], "Jahr 2023: Anfangsbestand 1.000,00 €, Einnahmen 500,00 €, Ausgaben 200,00 €, "
                                     "Konten 1.250,00 €, Bargeld 0,00 €, Wertpapiere 0,00 €, Vermögensbestand 0,00 €, "
                                     "Endbestand 0,00 €.");
        EXPECT_TRUE(z.Einzelzeilen[2].startsWith("Datensatz: Anfangsbestand 0,00 €"));
    }

    // Without any year, every record counts.
    akte::Rechnungszahlen alle;
    akte::rechnungszahlenAusJahren(alle, {jahr("", 1, 2, 3), jahr(" ", 10, 20, 30)}, 2024);
    EXPECT_EQ(alle.Rechnungsjahr, "");
    EXPECT_EQ(alle.Anfangsbestand, euro(11));
    EXPECT_EQ(alle.RechnerischerEndbestand, euro(0));
    EXPECT_EQ(alle.AnzahlSaetze, 2);

    // The stored accounts replace the year's account figure, in the asset total too.
    akte::Rechnungszahlen k;
    akte::rechnungszahlenAusJahren(k, saetze, 2023);
    EXPECT_TRUE(akte::kontenUebernehmen(k, euro(1100), "Girokonto: 1.100,00 €"));
    EXPECT_EQ(k.Konten, euro(1100));
    EXPECT_EQ(k.Vermoegensbestand, euro(1100));
    EXPECT_EQ(k.Kontenzeilen, QStringList({"Konten wurden automatisch aus den gespeicherten Finanz-Konten übernommen: "
                                           "1.100,00 €",
                                           "Girokonto: 1.100,00 €"}));
    EXPECT_FALSE(akte::kontenUebernehmen(k, Geld(), {}));
}

TEST(EndbestandWerte, FromTheYear) {
    akte::Rechnungszahlen z;
    akte::RechnungsjahrSatz j = jahr("2024", 100, 0, 0);
    j.differenz = euro(0);
    akte::rechnungszahlenAusJahren(z, {j}, 2024);
    const akte::EndbestandErgebnis je = akte::endbestandAusJahr(z, euro(70));
    EXPECT_EQ(je.Endbestand, euro(100));
    EXPECT_EQ(je.Vermoegen, euro(70));
    EXPECT_EQ(je.DifferenzText, "Differenz (Vermögensbestand − Endbestand): ");
    EXPECT_TRUE(je.Zusammenfassung.startsWith("Abrechnung:\nRechnungsjahr: 2024\n"));
}

} // namespace

// The one rule of a year's end balance, asset total and difference, which the
// accounting record's calculated fields and the accounting figures both use.
TEST(Rechnungszahlen, JahresabschlussEinerRegel) {
    struct Fall {
        qint64 anfang, ein, aus, konten, bar, wp, grund; // cents
        qint64 ende, vermoegen, differenz;
    };
    const Fall faelle[] = {
        {100000, 50000, 30000, 100000, 5000, 10000, 5000, 120000, 120000, 0},
        {10, 20, 30, 0, 0, 0, 0, 0, 0, 0},             // 0,10 + 0,20 − 0,30 is exactly nothing
        {0, 0, 5000, 2000, 0, 0, 0, -5000, 2000, 7000}, // a negative end balance
        {100000, 0, 0, 50000, 0, 0, 0, 100000, 50000, -50000},
    };
    for (const Fall &f : faelle) {
        const akte::Jahresabschluss j =
            akte::jahresabschluss(Geld::ausCent(f.anfang), Geld::ausCent(f.ein), Geld::ausCent(f.aus),
                                  Geld::ausCent(f.konten), Geld::ausCent(f.bar), Geld::ausCent(f.wp), Geld::ausCent(f.grund));
        EXPECT_EQ(j.endbestand.cent(), f.ende) << f.anfang;
        EXPECT_EQ(j.vermoegen.cent(), f.vermoegen) << f.anfang;
        EXPECT_EQ(j.differenz.cent(), f.differenz) << f.anfang;
        // The figures of the same year, read as the accounting reads them.
        akte::Rechnungszahlen z;
        akte::RechnungsjahrSatz s;
        s.anfangsbestand = Geld::ausCent(f.anfang);
        s.einnahmen = Geld::ausCent(f.ein);
        s.ausgaben = Geld::ausCent(f.aus);
        s.konten = Geld::ausCent(f.konten);
        s.bargeld = Geld::ausCent(f.bar);
        s.wertpapiere = Geld::ausCent(f.wp);
        s.grundstuecke = Geld::ausCent(f.grund);
        akte::rechnungszahlenAusJahren(z, {s}, 0);
        EXPECT_EQ(z.RechnerischerEndbestand, j.endbestand);
        EXPECT_EQ(z.Vermoegensbestand, j.vermoegen);
    }
    // Figures whose end balance, asset total or difference leaves what Geld holds are
    // refused, never wrapped into a wrong figure.
    const Geld gross = Geld::ausCent(Geld::kGrenzeCent / 2 + 1);
    const Geld n;
    EXPECT_THROW(akte::jahresabschluss(gross, gross, n, n, n, n, n), akte::GeldUeberlauf);
    EXPECT_THROW(akte::jahresabschluss(-gross, n, gross, n, n, n, n), akte::GeldUeberlauf);
    EXPECT_THROW(akte::jahresabschluss(n, n, n, gross, n, gross, n), akte::GeldUeberlauf);
    EXPECT_THROW(akte::jahresabschluss(gross, n, n, -gross, n, n, n), akte::GeldUeberlauf);
}
