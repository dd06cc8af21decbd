// A ward's assets on plain values: every money counted once, the rows taken as accounts named.
#include "akte/vermoegen.h"

#include <gtest/gtest.h>

namespace {

using akte::Geld;

// Builds one asset row. A nullopt amount leaves betrag unset, which the "no amount" case below
// uses: such a row is still listed but adds 0 to the total.
akte::Vermoegenswert wert(int betreuteId, const QString &art, const QString &bez, std::optional<qint64> cent,
                          const QString &beschreibung = {}) {
    akte::Vermoegenswert w;
    w.betreuteId = betreuteId;
    w.art = art;
    w.bezeichnung = bez;
    w.beschreibung = beschreibung;
    if (cent)
        w.betrag = Geld::ausCent(*cent);
    return w;
}

// Builds an account with a fixed credit institution, so only kind, IBAN and balance differ between
// the test accounts.
akte::Konto konto(int betreuteId, const QString &art, const QString &iban, qint64 cent) {
    akte::Konto k;
    k.betreuteId = betreuteId;
    k.art = art;
    k.kreditinstitut = QStringLiteral("Bank");
    k.iban = iban;
    k.stand = Geld::ausCent(cent);
    return k;
}

// Builds a residence with a fixed trust-account IBAN. Passing nullopt leaves verwahrKontostand
// unset, which is the case of a residence with no known trust balance.
akte::Wohnort heim(int betreuteId, std::optional<qint64> cent) {
    akte::Wohnort w;
    w.betreuteId = betreuteId;
    w.verwahrIban = QStringLiteral("DE02120300000000202051");
    if (cent)
        w.verwahrKontostand = Geld::ausCent(*cent);
    return w;
}

// The screenshot tool's second sample ward: the giro account both as an asset row and
// as an account.
const QVector<akte::Vermoegenswert> kWerte = {
    wert(2, QStringLiteral("Girokonto"), QStringLiteral("Sparkasse KölnBonn"), 304634),
    wert(2, QStringLiteral("Lebensversicherung"), QStringLiteral("Allianz Police 4711"), 750000)};
// The giro account has the same 304634 cents as the giro asset row above, so counting both would
// add that money twice.
const QVector<akte::Konto> kKonten = {konto(2, QStringLiteral("Girokonto"), QStringLiteral("DE89370400440532013000"), 304634),
                                      konto(2, QStringLiteral("Sparkonto"), QStringLiteral("DE44500105175407324931"), 480200)};

TEST(Vermoegen, SampleWardCountsTheGiroAccountOnce) {
    const akte::Vermoegen v = akte::vermoegenBerechnen(kWerte, kKonten, {}, 2);
    // The accounts give 304634 + 480200 = 784834 cents, and the insurance row adds 750000, so the
    // total is 1534834. Adding the giro row as well would give 1839468.
    EXPECT_EQ(v.summe, Geld::ausCent(1534834)); // 15.348,34 €, not 18.394,68 €
    EXPECT_EQ(v.postenSumme, Geld::ausCent(750000));
    EXPECT_EQ(v.konten.summe, Geld::ausCent(784834));
    ASSERT_EQ(v.posten.size(), 2);
    // The giro row is flagged as an account, which keeps it out of postenSumme. The insurance row
    // stays a counted item.
    EXPECT_TRUE(v.posten[0].alsKonto);
    EXPECT_FALSE(v.posten[1].alsKonto);
    EXPECT_EQ(v.alsKontoGezaehlt(), QStringLiteral("Girokonto (Sparkasse KölnBonn)"));
    EXPECT_FALSE(v.verwahrkonto);

    // The residence's trust account comes on top, once.
    const akte::Vermoegen mit = akte::vermoegenBerechnen(kWerte, kKonten, {heim(7, 100), heim(2, 62480)}, 2);
    EXPECT_EQ(mit.verwahrkonto, Geld::ausCent(62480));
    EXPECT_EQ(mit.verwahrIban, QStringLiteral("DE02120300000000202051"));
    EXPECT_EQ(mit.summe, Geld::ausCent(1597314));
}

// Each case runs one row of ward 2 alone and gives the expected account flag and the expected
// total in cents.
TEST(Vermoegen, WhichRowIsAnAccount) {
    struct Fall {
        const char *name;
        akte::Vermoegenswert wert;
        QVector<akte::Konto> konten;
        std::optional<qint64> verwahr;
        bool alsKonto;
        qint64 summe;
    };
    // A kind is expected to match despite blanks and case, as in " sparguthaben ". An IBAN is
    // expected to match even when it has blanks and lower case and sits in the description. A
    // matched row adds nothing beyond the accounts' 784834, while a row with an unknown IBAN adds
    // its 1000 (785834). A trust-account kind counts as an account only when the residence has a
    // trust balance.
    const Fall faelle[] = {
        // Without accounts in the list the row is the only record of the money.
        {"kind, no accounts", wert(2, QStringLiteral("Sparguthaben"), {}, 1000), {}, std::nullopt, false, 1000},
        {"kind, accounts", wert(2, QStringLiteral(" sparguthaben "), {}, 1000), kKonten, std::nullopt, true, 784834},
        {"iban in description", wert(2, QStringLiteral("Sonstiges"), {}, 1000, QStringLiteral("IBAN de44 5001 0517 5407 3249 31")),
         kKonten, std::nullopt, true, 784834},
        {"other iban", wert(2, QStringLiteral("Depot"), QStringLiteral("DE12500105170648489890"), 1000), kKonten,
         std::nullopt, false, 785834},
        {"trust account kind", wert(2, QStringLiteral("Barbetragskonto"), {}, 25000), {}, 25000, true, 25000},
        {"trust account kind, no trust balance", wert(2, QStringLiteral("Barbetragskonto"), {}, 25000), {}, std::nullopt,
         false, 25000},
        {"trust iban", wert(2, QStringLiteral("Sonstiges"), QStringLiteral("DE02 1203 0000 0000 2020 51"), 25000), {}, 25000,
         true, 25000},
        {"no amount", wert(2, QStringLiteral("Wertpapiere"), {}, std::nullopt), {}, std::nullopt, false, 0},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        // Every case passes a residence of ward 2, with f.verwahr as its trust balance or with
        // none.
        const akte::Vermoegen v = akte::vermoegenBerechnen({f.wert}, f.konten, {heim(2, f.verwahr)}, 2);
        ASSERT_EQ(v.posten.size(), 1);
        EXPECT_EQ(v.posten[0].alsKonto, f.alsKonto);
        EXPECT_EQ(v.summe, Geld::ausCent(f.summe));
    }
}

TEST(Vermoegen, OnlyTheWardsOwnRows) {
    const QVector<akte::Vermoegenswert> werte = {wert(2, QStringLiteral("Bargeld"), {}, 100),
                                                 wert(3, QStringLiteral("Bargeld"), {}, 200),
                                                 wert(0, QStringLiteral("Bargeld"), {}, 400)};
    // The rows of ward 3 and of ward 0 are left out, so only ward 2's 100 cents count. With no
    // account to match, the list of rows counted as accounts is empty.
    const akte::Vermoegen v = akte::vermoegenBerechnen(werte, {}, {}, 2);
    EXPECT_EQ(v.posten.size(), 1);
    EXPECT_EQ(v.summe, Geld::ausCent(100));
    EXPECT_TRUE(v.alsKontoGezaehlt().isEmpty());
}

} // namespace
