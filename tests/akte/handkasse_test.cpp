// The cash book never falls below zero on any day; the refusal names the day and the balance.
#include "akte/handkasse.h"

#include <gtest/gtest.h>

namespace {

using akte::Buchung;
using akte::Geld;

Buchung kasse(const char *tag, qint64 einCent, qint64 ausCent) {
    Buchung b;
    b.datum = QDateTime(QDate::fromString(QString::fromLatin1(tag), Qt::ISODate), QTime(0, 0));
    b.einnahme = Geld::ausCent(einCent);
    b.ausgabe = Geld::ausCent(ausCent);
    return b;
}

TEST(Handkasse, BalanceNeverBelowZeroOnAnyDay) {
    struct Fall {
        const char *name;
        QVector<Buchung> buchungen;
        std::optional<QDate> tag;
        qint64 standCent;
    } faelle[] = {
        {"leer", {}, std::nullopt, 0},
        {"genau null", {kasse("2026-02-01", 20000, 0), kasse("2026-02-03", 0, 20000)}, std::nullopt, 0},
        // Same day: a withdrawal booked after the payment out still covers it.
        {"am selben Tag gedeckt", {kasse("2026-02-03", 0, 5000), kasse("2026-02-03", 5000, 0)}, std::nullopt, 0},
        {"ein Cent zu viel", {kasse("2026-02-01", 10000, 0), kasse("2026-02-02", 0, 10001)}, QDate(2026, 2, 2), -1},
        // Order of the list does not matter; the first day below zero counts, not a later one.
        {"erster Tag zählt",
         {kasse("2026-03-10", 0, 500), kasse("2026-03-01", 1000, 0), kasse("2026-03-05", 0, 1250),
          kasse("2026-03-07", 2000, 0)},
         QDate(2026, 3, 5), -250},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        const auto fehl = akte::handkasseUnterNull(f.buchungen);
        ASSERT_EQ(fehl.has_value(), f.tag.has_value());
        if (!fehl)
            continue;
        EXPECT_EQ(fehl->tag, *f.tag);
        EXPECT_EQ(fehl->stand, Geld::ausCent(f.standCent));
    }
}

// A cash book stored below zero (an older file, someone else's backup) can be mended:
// a change is refused only where it makes a day worse than it stood.
TEST(Handkasse, EineAenderungDarfKeinenTagVerschlechtern) {
    const QVector<Buchung> gespeichert = {kasse("2026-02-01", 10000, 0), kasse("2026-02-02", 0, 12000),
                                          kasse("2026-02-03", 8000, 0)}; // -20,00 € on 02.02.
    struct Fall {
        const char *name;
        QVector<Buchung> nachher;
        std::optional<QDate> tag;
        qint64 standCent;
    } faelle[] = {
        {"nur der Text geändert", gespeichert, std::nullopt, 0},
        {"Einzahlung erhöht", {kasse("2026-02-01", 11000, 0), kasse("2026-02-02", 0, 12000), kasse("2026-02-03", 8000, 0)},
         std::nullopt, 0},
        {"weiter unter null, aber besser",
         {kasse("2026-02-01", 10000, 0), kasse("2026-02-02", 0, 11000), kasse("2026-02-03", 8000, 0)}, std::nullopt, 0},
        {"neue Ausgabe am selben Tag",
         {kasse("2026-02-01", 10000, 0), kasse("2026-02-02", 0, 12000), kasse("2026-02-02", 0, 100),
          kasse("2026-02-03", 8000, 0)},
         QDate(2026, 2, 2), -2100},
        {"gedeckte Ausgabe später", gespeichert + QVector<Buchung>{kasse("2026-02-04", 0, 6000)}, std::nullopt, 0},
        {"neuer Fehlbetrag später", gespeichert + QVector<Buchung>{kasse("2026-02-04", 0, 6001)}, QDate(2026, 2, 4), -1},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        const auto fehl = akte::handkasseVerschlechtert(gespeichert, f.nachher);
        ASSERT_EQ(fehl.has_value(), f.tag.has_value());
        if (!fehl)
            continue;
        EXPECT_EQ(fehl->tag, *f.tag);
        EXPECT_EQ(fehl->stand, Geld::ausCent(f.standCent));
    }
}

TEST(Handkasse, MessageNamesDateAndBalance) {
    const QString t = akte::handkasseMeldung({QDate(2026, 3, 5), Geld::ausCent(-250)});
    EXPECT_TRUE(t.contains(QStringLiteral("05.03.2026"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("-2,50 €"))) << t.toStdString();
}

} // namespace
