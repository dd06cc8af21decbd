// The account total of a ward on plain values: exact cents, the ward rule, the lines.
#include "akte/konten.h"

#include <gtest/gtest.h>

namespace {

using akte::Geld;
using akte::Konto;

Konto konto(int betreuteId, std::optional<qint64> cent, const QString &art = {}, const QString &name = {},
            const QString &iban = {}, const QDate &stichtag = {}, const QString &bank = {}) {
    Konto k;
    k.betreuteId = betreuteId;
    if (cent)
        k.stand = Geld::ausCent(*cent);
    k.art = art;
    k.kreditinstitut = name;
    k.bank = bank;
    k.iban = iban;
    k.stichtag = stichtag;
    return k;
}

TEST(KontenSumme, ExactByWardKey) {
    // Ten accounts of 0,10 € make exactly 1,00 €, which a sum of floats does not.
    QVector<Konto> zehn(10, konto(3, 10));
    EXPECT_EQ(akte::kontenSumme(zehn, 3).summe, Geld::ausCent(100));

    const QVector<Konto> konten = {konto(3, 10000), konto(17, 250), konto(0, 700), konto(3, std::nullopt)};
    struct Fall {
        int betreuteId;
        qint64 cent;
        int anzahl;
    };
    // An account naming no ward (0) counts for every ward together, for none alone.
    for (const Fall f : {Fall{3, 10000, 1}, Fall{17, 250, 1}, Fall{0, 10950, 3}, Fall{-1, 10950, 3}, Fall{99, 0, 0}}) {
        SCOPED_TRACE(f.betreuteId);
        const akte::KontenSumme k = akte::kontenSumme(konten, f.betreuteId);
        EXPECT_EQ(k.summe, Geld::ausCent(f.cent));
        EXPECT_EQ(k.anzahl, f.anzahl);
        EXPECT_EQ(k.zeilen.size(), f.anzahl);
    }
}

TEST(KontenSumme, OneLinePerAccount) {
    // The account's own name and its bank are printed as what they are.
    const akte::KontenSumme k = akte::kontenSumme(
        {konto(3, 123450, "Girokonto", "Girokonto Rente", {}, QDate(2024, 12, 31), "Haus\nbank  eG"),
         konto(3, -5, " Sparkonto ", {}, "DE44500105175407324931"), konto(3, 0),
         konto(3, 100, "Girokonto", "Girokonto"), konto(3, 200, {}, {}, {}, {}, "Volksbank")},
        3);
    EXPECT_EQ(k.zeilen, (QStringList{"Konto Girokonto „Girokonto Rente“ bei Haus bank eG, Stichtag 31.12.2024: 1.234,50 €",
                                     "Konto Sparkonto, IBAN DE44500105175407324931: -0,05 €", "Konto: 0,00 €",
                                     "Konto Girokonto: 1,00 €", "Konto bei Volksbank: 2,00 €"}));
}

// Balances a data file may hold (float fields of six thousand trillion euros each): each
// one is an amount, their total is not. Refused with the German text, never a wrong total.
TEST(KontenSumme, UeberlaufWirdAbgelehnt) {
    const qint64 riesig = Geld::ausFliesskomma(6e15)->cent();
    EXPECT_EQ(akte::kontenSumme({konto(3, riesig), konto(3, -riesig), konto(3, riesig)}, 3).summe.cent(), riesig);
    EXPECT_THROW(akte::kontenSumme({konto(3, riesig), konto(3, riesig)}, 3), akte::GeldUeberlauf);
    EXPECT_THROW(akte::kontenSumme({konto(3, -riesig), konto(3, -riesig)}, 3), akte::GeldUeberlauf);
    // The accounts of another ward do not count, so they cannot overflow this ward's total.
    EXPECT_EQ(akte::kontenSumme({konto(3, riesig), konto(4, riesig)}, 3).summe.cent(), riesig);
}

} // namespace
