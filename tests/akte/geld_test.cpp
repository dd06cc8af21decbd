#include "akte/geld.h"

#include <gtest/gtest.h>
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
    };
    for (const Fall &f : faelle) {
        const auto g = Geld::lesen(QString::fromUtf8(f.text));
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
    EXPECT_EQ(Geld::ausCent(std::numeric_limits<qint64>::min()).text(),
              QStringLiteral("-92.233.720.368.547.758,08"));
}

TEST(Geld, GrenzeZumFliesskommaRundetHalbVonNullWeg) {
    EXPECT_EQ(Geld::ausFliesskomma(0.125)->cent(), 13);
    EXPECT_EQ(Geld::ausFliesskomma(-0.125)->cent(), -13);
    EXPECT_EQ(Geld::ausFliesskomma(1234.56)->cent(), 123456);
    EXPECT_EQ(Geld::ausFliesskomma(0.1 + 0.2)->cent(), 30);
    EXPECT_FALSE(Geld::ausFliesskomma(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(Geld::ausFliesskomma(std::nan("")));
    EXPECT_FALSE(Geld::ausFliesskomma(1e20));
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
        {std::numeric_limits<qint64>::max(), 1, 1, std::numeric_limits<qint64>::max()},
        {std::numeric_limits<qint64>::max(), 1, 2, std::numeric_limits<qint64>::max() / 2 + 1},
        {32450, 17, 30, 18388},           // 17 days of a month of 324,50 €: 183,883…
        {15, 1, 30, 1},                   // half a cent of a day rounds up
        {-15, 1, 30, -1},
        {8850, 45, 60, 6638},             // three quarters of an hour at 88,50 €: 66,375
        {10000, 1, 3, 3333},              // divided by three
        // The product may leave 64 bits; only the result must fit.
        {std::numeric_limits<qint64>::max(), 2, 100, 184467440737095516},
        {std::numeric_limits<qint64>::max(), 2, 1, std::nullopt},
        {std::numeric_limits<qint64>::min(), 1, 1, std::numeric_limits<qint64>::min()},
        {std::numeric_limits<qint64>::min(), -1, 1, std::nullopt},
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
