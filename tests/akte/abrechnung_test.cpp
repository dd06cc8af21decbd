// The accounting of a period from the ledger, with every figure worked out by hand.
#include "akte/abrechnung.h"

#include <gtest/gtest.h>

namespace {

using akte::Geld;

Geld eur(qint64 cent) { return Geld::ausCent(cent); }

akte::Konto konto(int id, int betreuteId, const QString &art, const QString &name, std::optional<qint64> stand = {},
                  const QDate &tag = {}) {
    akte::Konto k;
    k.id = id;
    k.betreuteId = betreuteId;
    k.art = art;
    k.kreditinstitut = name;
    if (stand)
        k.stand = eur(*stand);
    k.stichtag = tag;
    return k;
}

akte::Buchung buchung(int id, int kontoId, const QDate &tag, qint64 einnahme, qint64 ausgabe, const QString &kategorie,
                      int belege = 1, bool umbuchung = false) {
    akte::Buchung b;
    b.id = id;
    b.betreuteId = 7;
    b.kontoId = kontoId;
    b.datum = QDateTime(tag, QTime(0, 0));
    b.text = QStringLiteral("Buchung %1").arg(id);
    b.belegNr = QStringLiteral("B%1").arg(id);
    b.einnahme = eur(einnahme);
    b.ausgabe = eur(ausgabe);
    b.kategorie = kategorie;
    b.belege = belege;
    b.umbuchung = umbuchung;
    return b;
}

const QDate kVon(2025, 3, 15), kBis(2026, 3, 14);

// Two bank accounts and a cash book; a period from mid-March to mid-March.
akte::Bestand jahr() {
    akte::Bestand b;
    b.konten = {konto(1, 7, "Girokonto", "Rentenkonto", 104000, kBis),
                konto(2, 7, "Sparkonto", "Notgroschen", 215050, QDate(2026, 3, 31)),
                konto(3, 7, "Handkasse", "Barkasse"),
                konto(9, 8, "Girokonto", "anderer Betreuter", 5000, kBis)};
    // The ledger starts from dated balances of 0,00 long before the period.
    b.salden = {{1, 7, 1, QDate(2024, 1, 1), true, Geld(), akte::kSaldoQuelleEingegeben},
                {2, 7, 2, QDate(2024, 1, 1), true, Geld(), akte::kSaldoQuelleEingegeben}};
    const QString rente = QStringLiteral("Rente/Pension"), versicherung = QStringLiteral("Versicherungen");
    b.buchungen = {
        // before the period: the opening balances 900,00 (giro) and 2.000,00 (savings)
        buchung(1, 1, QDate(2025, 3, 1), 100000, 0, "Sonstige Einnahmen"),
        buchung(2, 2, QDate(2025, 3, 10), 200000, 0, "Sonstige Einnahmen"),
        buchung(3, 1, QDate(2025, 3, 14), 0, 10000, "Miete und Nebenkosten"),
        // the period
        buchung(4, 1, kVon, 123456, 0, rente),
        buchung(5, 1, QDate(2025, 4, 1), 0, 80000, "Heim- und Unterkunftskosten"),
        buchung(6, 1, QDate(2025, 4, 2), 0, 30000, {}, 0, true), // giro -> savings
        buchung(7, 2, QDate(2025, 4, 2), 30000, 0, {}, 0, true),
        buchung(8, 2, QDate(2025, 5, 5), 0, 15000, {}, 0, true), // savings -> giro
        buchung(9, 1, QDate(2025, 5, 5), 15000, 0, {}, 0, true),
        buchung(10, 1, QDate(2025, 5, 10), 0, 10000, {}, 0, true), // cash withdrawal
        buchung(11, 3, QDate(2025, 5, 10), 10000, 0, {}, 0, true),
        buchung(12, 3, QDate(2025, 5, 12), 0, 6000, akte::kKategorieBarbetrag),
        buchung(13, 1, QDate(2025, 6, 1), 0, 4590, versicherung),
        buchung(14, 1, QDate(2025, 6, 3), 4590, 0, versicherung), // the reversal
        buchung(15, 1, QDate(2025, 7, 20), 0, 1234, {}),
        buchung(16, 1, QDate(2025, 8, 1), 0, 2500, "Krankheit und Pflege", 0),
        buchung(17, 1, kBis, 0, 999, "Bank- und Kontoführungsgebühren"),
        // after the period
        buchung(18, 1, QDate(2026, 3, 15), 123456, 0, rente),
        buchung(19, 2, QDate(2026, 3, 20), 50, 0, "Zinsen und Erträge"),
    };
    akte::Buchung fremd = buchung(30, 9, QDate(2025, 6, 1), 0, 777, "Steuern");
    fremd.betreuteId = 8;
    b.buchungen.append(fremd);
    return b;
}

TEST(Abrechnung, YearWithTwoAccountsAndCashBookToTheCent) {
    const akte::Abrechnung a = akte::abrechnungBerechnen(jahr(), 7, kVon, kBis);
    ASSERT_EQ(a.konten.size(), 3);
    const akte::KontoAbrechnung &giro = a.konten[0], &spar = a.konten[1], &kasse = a.konten[2];

    // Giro: 900,00 + 1.234,56 − (800,00 + 0,00 + 12,34 + 25,00 + 9,99) + 150,00 − 400,00 = 1.037,23
    EXPECT_EQ(giro.anfangsbestand, eur(90000));
    EXPECT_EQ(giro.einnahmen, eur(123456));
    EXPECT_EQ(giro.ausgaben, eur(84733));
    EXPECT_EQ(giro.umbuchungenEin, eur(15000));
    EXPECT_EQ(giro.umbuchungenAus, eur(40000));
    EXPECT_EQ(giro.endbestand, eur(103723));
    ASSERT_EQ(giro.buchungen.size(), 10);
    EXPECT_EQ(giro.buchungen.last().saldo, giro.endbestand);
    EXPECT_EQ(giro.buchungen.first().saldo, eur(90000 + 123456));
    // the bank's 1.040,00 € of the period's last day against the ledger's 1.037,23 €
    EXPECT_EQ(giro.bankstandVom, kBis);
    EXPECT_EQ(giro.buchstandAmBanktag, eur(103723));
    EXPECT_EQ(giro.differenz(), eur(277));

    // Savings: 2.000,00 + 300,00 − 150,00; the bank's balance is of 31.03.2026, with the interest after the period.
    EXPECT_EQ(spar.anfangsbestand, eur(200000));
    EXPECT_EQ(spar.einnahmen, Geld());
    EXPECT_EQ(spar.endbestand, eur(215000));
    EXPECT_EQ(spar.buchstandAmBanktag, eur(215050));
    EXPECT_EQ(spar.differenz(), Geld());

    // Cash book: 100,00 withdrawn, 60,00 pocket money paid out; no counted balance.
    EXPECT_TRUE(kasse.handkasse);
    EXPECT_EQ(kasse.endbestand, eur(4000));
    EXPECT_FALSE(kasse.differenz().has_value());

    // The ward: 2.900,00 + 1.234,56 − 907,33 = 3.227,23; the transfers cancel out.
    EXPECT_EQ(a.anfangsbestand, eur(290000));
    EXPECT_EQ(a.einnahmen, eur(123456));
    EXPECT_EQ(a.ausgaben, eur(90733));
    EXPECT_EQ(a.umbuchungenSaldo, Geld());
    EXPECT_EQ(a.endbestand, eur(322723));
    EXPECT_EQ(a.kontenEnde, eur(318723));
    EXPECT_EQ(a.bargeldEnde, eur(4000));
    EXPECT_EQ(a.buchungenImZeitraum, 14);
    EXPECT_TRUE(a.vollstaendig());

    // Categories in the order of the court's forms; the reversal nets the insurance to nothing.
    QStringList namen;
    QList<qint64> betraege;
    for (const akte::KategorieSumme &z : a.kategorien.zeilen) {
        namen << z.name;
        betraege << z.betrag.cent();
    }
    EXPECT_EQ(namen, (QStringList{"Rente/Pension", "Heim- und Unterkunftskosten", akte::kKategorieBarbetrag,
                                  "Versicherungen", "Krankheit und Pflege", "Bank- und Kontoführungsgebühren",
                                  akte::kOhneKategorie}));
    EXPECT_EQ(betraege, (QList<qint64>{123456, 80000, 6000, 0, 2500, 999, 1234}));

    ASSERT_EQ(a.barbetrag.size(), 1);
    EXPECT_EQ(a.barbetrag[0].buchungId, 12);
    EXPECT_EQ(a.barbetragSumme, eur(6000));
    ASSERT_EQ(a.ohneKategorie.size(), 1);
    EXPECT_EQ(a.ohneKategorie[0].buchungId, 15);
    ASSERT_EQ(a.ohneBeleg.size(), 1); // transfers need none
    EXPECT_EQ(a.ohneBeleg[0].buchungId, 16);
    EXPECT_EQ(giro.buchungen[2].kategorie, akte::kUmbuchung);

    const QString text = akte::abrechnungZusammenfassung(a);
    EXPECT_TRUE(text.contains("Girokonto „Rentenkonto“")) << text.toStdString();
    EXPECT_TRUE(text.contains("Abgleich: Kontostand vom 14.03.2026 1.040,00 €, nach den Buchungen 1.037,23 €, "
                              "Differenz 2,77 €"));
    EXPECT_TRUE(text.contains("Endbestand am 14.03.2026: 3.227,23 €"));
}

TEST(Abrechnung, ReceiptLimitCountsOnlyLargerBookings) {
    akte::AbrechnungsOptionen o;
    o.belegGrenze = eur(2500);
    EXPECT_TRUE(akte::abrechnungBerechnen(jahr(), 7, kVon, kBis, o).ohneBeleg.isEmpty()); // 25,00 is not above 25,00
    o.belegGrenze = eur(2499);
    EXPECT_EQ(akte::abrechnungBerechnen(jahr(), 7, kVon, kBis, o).ohneBeleg.size(), 1);
}

TEST(Abrechnung, BookingWithoutAccount) {
    struct Fall {
        const char *name;
        bool zweitesGiro;
        bool vollstaendig;
        qint64 giroEnde;
    };
    for (const Fall &f : {Fall{"one giro account takes it", false, true, 103723 - 5000},
                          Fall{"two giro accounts: listed, nothing filled", true, false, 103723}}) {
        SCOPED_TRACE(f.name);
        akte::Bestand b = jahr();
        b.buchungen.append(buchung(40, 0, QDate(2025, 9, 1), 0, 5000, "Steuern"));
        b.buchungen.append(buchung(41, 99, QDate(2024, 9, 1), 0, 1, "Steuern")); // unknown account, long before
        if (f.zweitesGiro)
            b.konten.append(konto(4, 7, "Girokonto", "Zweitkonto"));
        const akte::Abrechnung a = akte::abrechnungBerechnen(b, 7, kVon, kBis);
        EXPECT_EQ(a.vollstaendig(), f.vollstaendig);
        EXPECT_EQ(a.ohneKonto.size(), f.vollstaendig ? 0 : 1);
        const qint64 vorher = f.vollstaendig ? -1 : 0; // the old booking lowers the opening balance when taken
        EXPECT_EQ(a.konten[0].endbestand, eur(f.giroEnde + vorher));
        EXPECT_EQ(a.konten[0].ohneKontoZugerechnet, f.vollstaendig ? 2 : 0);
        EXPECT_EQ(akte::abrechnungZusammenfassung(a).contains("Buchungen ohne Konto (erst zuordnen"), !f.vollstaendig);
    }
    akte::Bestand b = jahr();
    b.buchungen[5].datum = {};
    EXPECT_FALSE(akte::abrechnungBerechnen(b, 7, kVon, kBis).vollstaendig());
}

// A period without its first day (a court record not filled in) counts from before every
// booking; its moment must not overflow (the sanitizer run saw it when an office ended).
TEST(Abrechnung, PeriodWithoutFirstDayCountsFromTheStart) {
    const akte::Abrechnung ohne = akte::abrechnungBerechnen(jahr(), 7, QDate(), kBis);
    const akte::Abrechnung frueh = akte::abrechnungBerechnen(jahr(), 7, QDate(1900, 1, 1), kBis);
    ASSERT_EQ(ohne.konten.size(), frueh.konten.size());
    for (qsizetype i = 0; i < ohne.konten.size(); ++i)
        EXPECT_EQ(ohne.konten[i].endbestand, frueh.konten[i].endbestand);
}

TEST(Abrechnung, UnknownCategoryKeepsIncomeAndExpenseApart) {
    akte::Bestand b;
    b.konten = {konto(1, 7, "Girokonto", "Rentenkonto")};
    b.buchungen = {buchung(1, 1, kVon, 1000, 0, "Flohmarkt"), buchung(2, 1, kVon, 0, 300, "Flohmarkt"),
                   buchung(3, 1, kVon, 0, 200, "Eigene Ausgabe")};
    akte::AbrechnungsOptionen o;
    o.eigeneKategorien = {{QStringLiteral("Eigene Ausgabe"), akte::Richtung::Ausgabe}};
    const akte::Abrechnung a = akte::abrechnungBerechnen(b, 7, kVon, kBis, o);
    EXPECT_EQ(a.einnahmen, eur(1000));
    EXPECT_EQ(a.ausgaben, eur(500));
    EXPECT_EQ(a.endbestand, eur(500));
}

// The opening balance rests on the latest dated balance before the period plus the
// bookings between; a later one is only reconciled; without any it is unknown.
TEST(Abrechnung, OpeningBalanceFromDatedBalances) {
    struct Fall {
        const char *name;
        QVector<akte::KontoSaldo> salden;
        bool bekannt;
        qint64 anfang; // cent
        const char *herkunft;
    };
    const QString anf = akte::kSaldoQuelleAnfang, schl = akte::kSaldoQuelleSchluss;
    const Fall faelle[] = {
        {"none: unknown, never 0,00", {}, false, 0, ""},
        {"only after the period's start: unknown",
         {{1, 7, 1, QDate(2025, 6, 30), false, eur(50000), schl}}, false, 0, ""},
        // 2.340,85 at the beginning of 01.03.2025; +1.000,00 on 01.03., −100,00 on 14.03.
        {"statement opening before the period",
         {{1, 7, 1, QDate(2025, 3, 1), true, eur(234085), anf}}, true, 234085 + 100000 - 10000,
         "Anfangssaldo Kontoauszug vom 01.03.2025 (Tagesbeginn)"},
        // At the end of 01.03. the booking of that day is in it already.
        {"closing balance at a day's end",
         {{1, 7, 1, QDate(2025, 3, 1), false, eur(234085), schl}}, true, 234085 - 10000,
         "Schlusssaldo Kontoauszug vom 01.03.2025"},
        {"the latest before the period counts",
         {{1, 7, 1, QDate(2025, 3, 1), true, eur(1), anf}, {2, 7, 1, kVon, true, eur(77700), anf}}, true, 77700,
         "Anfangssaldo Kontoauszug vom 15.03.2025 (Tagesbeginn)"},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        akte::Bestand b = jahr();
        b.konten[0].stand.reset();
        b.salden = f.salden;
        b.salden.append({3, 7, 2, QDate(2024, 1, 1), true, Geld(), akte::kSaldoQuelleEingegeben});
        const akte::Abrechnung a = akte::abrechnungBerechnen(b, 7, kVon, kBis);
        EXPECT_EQ(a.konten[0].anfangBekannt, f.bekannt);
        EXPECT_EQ(a.anfangBekannt, f.bekannt);
        if (f.bekannt) {
            EXPECT_EQ(a.konten[0].anfangsbestand, eur(f.anfang));
            EXPECT_EQ(a.konten[0].anfangHerkunft, QString::fromUtf8(f.herkunft));
            EXPECT_EQ(a.konten[0].endbestand, eur(f.anfang + 103723 - 90000));
        } else {
            const QString text = akte::abrechnungZusammenfassung(a);
            EXPECT_TRUE(text.contains("Anfangsbestand zu Beginn des 15.03.2025: unbekannt")) << text.toStdString();
            EXPECT_FALSE(text.contains("Anfangsbestand zu Beginn des 15.03.2025: 0,00 €"));
        }
        // The cash book has no booking before the period: it starts empty, whatever the rest.
        EXPECT_TRUE(a.konten[2].anfangBekannt);
        EXPECT_EQ(a.konten[2].anfangsbestand, Geld());
    }
}

} // namespace

namespace {

// The balance on the day the office ended: the latest dated balance on or before it (an
// end-of-day one of that very day included) plus the bookings up to its end; a later
// statement is no figure of that day; without any, unknown (not 0,00).
TEST(KontostaendeAmTag, LatestDatedBalanceOnOrBeforeTheDayPlusTheBookings) {
    akte::Bestand b;
    b.konten = {konto(1, 7, "Girokonto", "Rente"), konto(2, 7, "Handkasse", ""), konto(3, 7, "Sparkonto", "", 50000)};
    b.konten[0].bank = QStringLiteral("Sparkasse");
    b.salden = {{1, 7, 1, QDate(2026, 2, 1), true, eur(234085), akte::kSaldoQuelleAnfang},
                {2, 7, 1, QDate(2026, 2, 28), false, eur(184085), akte::kSaldoQuelleSchluss},
                {3, 7, 1, QDate(2026, 3, 31), false, eur(999999), akte::kSaldoQuelleSchluss}};
    b.buchungen = {buchung(1, 1, QDate(2026, 2, 3), 120000, 0, "Rente/Pension"),
                   buchung(2, 1, QDate(2026, 2, 10), 0, 150000, "Heim- und Unterkunftskosten"),
                   buchung(3, 1, QDate(2026, 2, 12), 0, 20000, {}, 0, true),
                   buchung(4, 2, QDate(2026, 2, 12), 20000, 0, {}, 0, true),
                   buchung(5, 2, QDate(2026, 2, 20), 0, 12535, akte::kKategorieBarbetrag),
                   buchung(6, 1, QDate(2026, 3, 5), 0, 5000, "Krankheit und Pflege")};
    const struct {
        QDate tag;
        std::optional<qint64> giro, kasse;
        const char *herkunft;
    } faelle[] = {
        // 2.340,85 + 1.200,00 − 1.500,00 − 200,00 = 1.840,85; cash 200,00 − 125,35 = 74,65
        {QDate(2026, 2, 20), 184085, 7465, "Anfangssaldo Kontoauszug vom 01.02.2026 (Tagesbeginn)"},
        {QDate(2026, 2, 28), 184085, 7465, "Schlusssaldo Kontoauszug vom 28.02.2026"},
        {QDate(2026, 3, 5), 179085, 7465, "Schlusssaldo Kontoauszug vom 28.02.2026"},
        // The opening balance of 01.02 is the balance at the end of 31.01, not of a day before.
        {QDate(2026, 1, 31), 234085, 0, "Anfangssaldo Kontoauszug vom 01.02.2026 (Tagesbeginn)"},
        {QDate(2026, 1, 30), std::nullopt, 0, ""},
    };
    for (const auto &f : faelle) {
        SCOPED_TRACE(f.tag.toString().toStdString());
        const QVector<akte::KontoStandAmTag> k = akte::kontostaendeAmTag(b, 7, f.tag);
        ASSERT_EQ(k.size(), 3);
        EXPECT_EQ(k[0].name, "Girokonto „Rente“ bei Sparkasse");
        EXPECT_EQ(k[0].stand, f.giro ? std::optional<Geld>(eur(*f.giro)) : std::nullopt);
        EXPECT_EQ(k[0].herkunft, QString::fromUtf8(f.herkunft));
        EXPECT_EQ(k[1].stand, f.kasse ? std::optional<Geld>(eur(*f.kasse)) : std::nullopt);
        EXPECT_TRUE(k[1].ausAllenBuchungen);
        EXPECT_EQ(k[2].stand, std::nullopt); // a balance typed without its day
        EXPECT_EQ(k[2].ohneDatum, eur(50000));
        EXPECT_EQ(k[0].tag, f.tag);
    }
}

TEST(Rechnungsjahr, APeriodIsNamedByItsYears) {
    const struct {
        QDate von, bis;
        const char *name;
    } faelle[] = {
        {QDate(2026, 1, 1), QDate(2026, 12, 31), "2026"},
        {QDate(2026, 3, 1), QDate(2026, 11, 30), "2026"},
        {QDate(2026, 3, 1), QDate(2027, 2, 28), "2026/2027"},
        {QDate(2025, 12, 31), QDate(2027, 1, 1), "2025 bis 2027"},
        {QDate(), QDate(2027, 2, 28), "2027"},
    };
    for (const auto &f : faelle)
        EXPECT_EQ(akte::rechnungsjahrBezeichnung(f.von, f.bis), QString::fromUtf8(f.name)) << f.name;
}

} // namespace
