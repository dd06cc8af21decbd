#include "akte/geld.h"

#include <gtest/gtest.h>
#include <functional>
#include <limits>

using akte::Geld;

TEST(Geld, LesenDeutscheSchreibweise) {
    struct Fall {
        const char *text;
        std::optional<qint64> cent;
    };
    const Fall faelle[] = {
        {"1.234,56", 123456},   {"1234,56", 123456},  {"12.000", 1200000}, {"-3", -300},
        {"5,5", 550},           {"0,07 €", 7},        {" -1.000,01 € ", -100001},
        {"−2,00", -200},        {"+4", 400},          {"1.234.567,89", 123456789},
        {"1,234", std::nullopt}, {"12.00", std::nullopt}, {"1.2345", std::nullopt},
        {",5", std::nullopt},   {"5,", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt},
        {"1,2,3", std::nullopt}, {"1234.567,00", std::nullopt}, {"99999999999999999", std::nullopt},
        {"9.999.999.999.999.999,99", Geld::kGrenzeCent}, {"-9999999999999999,99", -Geld::kGrenzeCent},
    };
    for (const Fall &f : faelle) {
        const auto g = Geld::lesen(QString::fromUtf8(f.text));
        ASSERT_EQ(g.has_value(), f.cent.has_value()) << f.text;
        if (g) {
            EXPECT_EQ(g->cent(), *f.cent) << f.text;
        }
    }
}

TEST(Geld, LesenDezimalWieDateienSchreiben) {
    const struct {
        const char *text;
        std::optional<qint64> cent;
    } faelle[] = {
        {"1234.5", 123450},  {"-0.01", -1},     {"+12", 1200},        {"7.2500", 725},  {"007.05", 705},
        {"-0", 0},           {"9999999999999999.99", Geld::kGrenzeCent}, {"5.905", std::nullopt},
        {"10000000000000000", std::nullopt},    {"1,5", std::nullopt},   {".5", std::nullopt},
        {"5.", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},    {"--5", std::nullopt},
        {"1.2.3", std::nullopt}, {" 5", std::nullopt}, {"1e3", std::nullopt},
    };
    for (const auto &f : faelle) {
        const auto g = Geld::lesenDezimal(QString::fromUtf8(f.text));
        ASSERT_EQ(g.has_value(), f.cent.has_value()) << f.text;
        if (g) {
            EXPECT_EQ(g->cent(), *f.cent) << f.text;
        }
    }
}

TEST(Geld, SchreibenOhneMinusNull) {
    EXPECT_EQ(Geld::ausCent(123456).text(), QStringLiteral("1.234,56"));
    EXPECT_EQ(Geld::ausCent(-100001).textMitEuro(), QStringLiteral("-1.000,01 €"));
    EXPECT_EQ(Geld::ausCent(0).text(), QStringLiteral("0,00"));
    EXPECT_EQ(Geld::ausFliesskomma(-0.004)->text(), QStringLiteral("0,00"));
    EXPECT_EQ(Geld::ausCent(5).text(), QStringLiteral("0,05"));
    EXPECT_EQ(Geld::ausCent(-5).textMitEuro(), QStringLiteral("-0,05 €"));
    EXPECT_EQ(Geld::ausCent(100000000).textMitEuro(), QStringLiteral("1.000.000,00 €"));
    EXPECT_EQ(Geld::ausCent(-Geld::kGrenzeCent).text(), QStringLiteral("-9.999.999.999.999.999,99"));
}

TEST(Geld, GrenzeZumFliesskommaRundetHalbVonNullWeg) {
    EXPECT_EQ(Geld::ausFliesskomma(0.125)->cent(), 13);
    EXPECT_EQ(Geld::ausFliesskomma(-0.125)->cent(), -13);
    EXPECT_EQ(Geld::ausFliesskomma(1234.56)->cent(), 123456);
    EXPECT_EQ(Geld::ausFliesskomma(0.1 + 0.2)->cent(), 30);
    EXPECT_FALSE(Geld::ausFliesskomma(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(Geld::ausFliesskomma(std::nan("")));
    EXPECT_FALSE(Geld::ausFliesskomma(1e20));
    EXPECT_FALSE(Geld::ausFliesskomma(-1e16));  // -10^18 cents: one beyond the limit
    EXPECT_EQ(Geld::ausFliesskomma(-9.99e15)->cent(), -999'000'000'000'000'000);
    // A money field's value that is no amount is refused, not read as nothing.
    EXPECT_EQ(Geld::ausFliesskommaFeld(-12.35).cent(), -1235);
    EXPECT_THROW(Geld::ausFliesskommaFeld(1e17), akte::GeldUeberlauf);
    EXPECT_THROW(Geld::ausFliesskommaFeld(std::nan("")), akte::GeldKeineZahl);
}

TEST(Geld, SummenSindGenau) {
    Geld s;
    for (int i = 0; i < 1000; ++i)
        s += *Geld::ausFliesskomma(0.1);
    EXPECT_EQ(s, Geld::ausCent(10000));
    EXPECT_EQ(Geld::ausCent(-250).betrag(), Geld::ausCent(250));
    EXPECT_LT(Geld::ausCent(-1), Geld());
}

TEST(Geld, AnteilRundetHalbVonNullWegUndPrueftUeberlauf) {
    const struct { qint64 cent, zaehler, nenner; std::optional<qint64> ergebnis; } faelle[] = {
        {675600, 2, 100, 13512},          // 2 % of 6.756,00 €
        {10050, 1, 100, 101},             // 100,5 cents: half rounds away from zero
        {-10050, 1, 100, -101},
        {10049, 1, 100, 100},
        {-10049, 1, 100, -100},
        {1, 1, 3, 0},                     // a third of a cent
        {2, 1, 3, 1},                     // two thirds
        {56300, 12, 1, 675600},           // twelve months
        {Geld::kGrenzeCent, 1, 1, Geld::kGrenzeCent},
        {Geld::kGrenzeCent, 1, 2, Geld::kGrenzeCent / 2 + 1},
        {32450, 17, 30, 18388},           // 17 days of a month of 324,50 €: 183,883…
        {15, 1, 30, 1},                   // half a cent of a day rounds up
        {-15, 1, 30, -1},
        {8850, 45, 60, 6638},             // three quarters of an hour at 88,50 €: 66,375
        {10000, 1, 3, 3333},              // divided by three
        // The product may leave 64 bits; only the result must fit.
        {Geld::kGrenzeCent, 2, 100, 20'000'000'000'000'000},
        {Geld::kGrenzeCent, 2, 1, std::nullopt},
        {-Geld::kGrenzeCent, 1, 1, -Geld::kGrenzeCent},
        {-Geld::kGrenzeCent, -1, 1, Geld::kGrenzeCent},
        {-Geld::kGrenzeCent, 3, 2, std::nullopt},
        {100, 1, 0, std::nullopt},
        {100, 1, -100, std::nullopt},
    };
    for (const auto &f : faelle) {
        const auto g = Geld::ausCent(f.cent).anteil(f.zaehler, f.nenner);
        ASSERT_EQ(g.has_value(), f.ergebnis.has_value()) << f.cent << " * " << f.zaehler << " / " << f.nenner;
        if (g) {
            EXPECT_EQ(g->cent(), *f.ergebnis) << f.cent << " * " << f.zaehler << " / " << f.nenner;
        }
    }
}

// Beyond the limit an amount is refused with a German text, never wrapped or cut: the
// limit itself, its negation and every step back inside are amounts.
TEST(Geld, UeberlaufWirdAbgelehnt) {
    constexpr qint64 grenze = Geld::kGrenzeCent;
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    const Geld oben = Geld::ausCent(grenze);
    const Geld unten = Geld::ausCent(-grenze);
    const Geld eins = Geld::ausCent(1);
    const struct {
        const char *name;
        std::function<Geld()> rechnung;
        std::optional<qint64> ergebnis;
    } faelle[] = {
        {"Grenze + 0", [&] { return oben + Geld(); }, grenze},
        {"-Grenze", [&] { return -oben; }, -grenze},
        {"-(-Grenze)", [&] { return -unten; }, grenze},
        {"Grenze - 1 + 1", [&] { return oben - eins + eins; }, grenze},
        {"Grenze - Grenze", [&] { return oben - oben; }, 0},
        {"Grenze + 1", [&] { return oben + eins; }, std::nullopt},
        {"-Grenze - 1", [&] { return unten - eins; }, std::nullopt},
        {"Grenze - (-1)", [&] { return oben - (-eins); }, std::nullopt},
        {"Grenze + Grenze", [&] { return oben + oben; }, std::nullopt},
        {"-Grenze + -Grenze", [&] { return unten + unten; }, std::nullopt},
        {"Grenze - (-Grenze)", [&] { return oben - unten; }, std::nullopt},
        {"+= 1", [&] { Geld g = oben; g += eins; return g; }, std::nullopt},
        {"-= 1", [&] { Geld g = unten; g -= eins; return g; }, std::nullopt},
        {"Cent max", [&] { return Geld::ausCent(max); }, std::nullopt},
        {"Cent min", [&] { return Geld::ausCent(min); }, std::nullopt},
        {"Cent -(min + 1)", [&] { return Geld::ausCent(-(min + 1)); }, std::nullopt},
        {"Cent Grenze + 1", [&] { return Geld::ausCent(grenze + 1); }, std::nullopt},
    };
    for (const auto &f : faelle) {
        if (f.ergebnis) {
            EXPECT_EQ(f.rechnung().cent(), *f.ergebnis) << f.name;
            continue;
        }
        try {
            const Geld g = f.rechnung();
            ADD_FAILURE() << f.name << " ergab " << g.cent();
        } catch (const akte::GeldUeberlauf &e) {
            EXPECT_EQ(e.text(), QStringLiteral("Ein Betrag oder eine Summe liegt über 9.999.999.999.999.999,99 € "
                                               "oder unter -9.999.999.999.999.999,99 € und kann nicht berechnet "
                                               "werden. Bitte prüfen Sie die Beträge."))
                << f.name;
        }
    }
}
