#pragma once
// The accounting of a period computed from the ward's booking ledger: per account the
// opening balance, income and expenses by category, transfers, the closing balance
// and the reconciliation with the bank's balance of a named day. Whole cents only.
//
// An account's balance is anchored in a dated balance (a statement's opening or
// closing balance, one typed with its day, the account's recorded balance): the
// opening balance of a period is the latest such balance before the period plus the
// bookings between. Without one, the opening balance is unknown (never taken as 0),
// except for a cash book: it held nothing before its first entry. A later
// balance is no anchor: it is what the ledger is reconciled with. A
// transfer between the ward's own accounts changes the balances but is neither income
// nor expense.
#include "fall.h"
#include "handkasse.h"
#include "kategorien.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <algorithm>
#include <optional>

namespace akte {

// The name the accounting shows for a transfer between the ward's own accounts.
inline const QString kUmbuchung = QStringLiteral("Umbuchung");
// What the accounting says of a balance no dated balance gives.
inline const QString kAnfangUnbekannt = QStringLiteral("unbekannt (kein Kontostand mit Datum erfasst)");

// One booking as the accounting lists it.
struct AbrechnungsBuchung {
    int buchungId = 0;
    int kontoId = 0;
    QDate datum;
    QString belegNr, text;
    QString kategorie;  // as shown: the category, kOhneKategorie or kUmbuchung
    Geld einnahme, ausgabe;
    Geld saldo;         // the account's balance after this booking
    bool umbuchung = false;
    bool ohneBeleg = false; // above the receipt limit and without receipt
};

struct KategorieSumme {
    QString name;
    Richtung richtung = Richtung::Ausgabe;
    Geld betrag;
    int anzahl = 0;
};

// Income and expenses by category: standard categories in their order, then the
// guardian's own ones and "ohne Kategorie" in the order first met.
struct Kategoriensummen {
    QVector<KategorieSumme> zeilen;
    Geld einnahmen() const;
    Geld ausgaben() const;
};

struct KontoAbrechnung {
    int kontoId = 0;
    QString art, bezeichnung, iban, bank; // bezeichnung: the account's own name (stored in Kreditinstitut)
    bool handkasse = false;
    Geld anfangsbestand, einnahmen, ausgaben, umbuchungenEin, umbuchungenAus, endbestand;
    // Whether the opening (and so the closing) balance rests on a dated balance, and on
    // which: "Anfangssaldo Kontoauszug vom 01.01.2026". Unknown: the balances above
    // count only the period's bookings and must not be printed as balances.
    bool anfangBekannt = true;
    QString anfangHerkunft;
    bool anfangAusAllenBuchungen = false; // a cash book without a dated balance: its bookings from its first
    Kategoriensummen kategorien;
    QVector<AbrechnungsBuchung> buchungen; // the period's, in date order, with running balance
    int ohneKontoZugerechnet = 0;          // bookings without account taken for this (only) giro account
    // A cash book whose stored bookings take it below zero up to the period's end: the
    // first such day and balance. Nothing is taken over while it is so.
    std::optional<KassenFehlbetrag> unterNull;

    // The reconciliation: the account's recorded balance (the bank's, or the cash
    // counted) with its day, against the ledger's balance of that same day.
    std::optional<Geld> bankstand;
    QDate bankstandVom;
    Geld buchstandAmBanktag;
    std::optional<Geld> differenz() const {
        if (!bankstand)
            return std::nullopt;
        return *bankstand - buchstandAmBanktag;
    }
    // "Girokonto „Rentenkonto“ bei Sparkasse, IBAN …": kind, own name, bank, IBAN where known.
    QString anzeigename() const;
};

struct Abrechnung {
    int betreuteId = 0;
    QDate von, bis;
    Geld belegGrenze;
    QVector<KontoAbrechnung> konten; // in stored order of the accounts
    Kategoriensummen kategorien;     // of the whole ward
    Geld anfangsbestand, einnahmen, ausgaben, endbestand;
    bool anfangBekannt = true;       // every account's opening balance rests on a dated balance
    Geld umbuchungenSaldo;           // transfers in minus out: not 0 when a transfer's other side is missing
    Geld kontenEnde, bargeldEnde;    // closing balances of the bank accounts and of the cash books
    Geld barbetragSumme;
    QVector<AbrechnungsBuchung> ohneKonto;     // the period's bookings that cannot be put on an account
    QVector<AbrechnungsBuchung> ohneDatum;     // bookings of the ward without a valid date
    QVector<AbrechnungsBuchung> ohneKategorie; // the period's bookings without category (transfers aside)
    QVector<AbrechnungsBuchung> ohneBeleg;
    QVector<AbrechnungsBuchung> barbetrag;     // pocket money paid out, listed apart
    int buchungenImZeitraum = 0;
    int zugeordnetImZeitraum = 0;  // of those, the ones the guardian put on an account

    // Nothing may be filled in while a booking cannot be counted.
    bool vollstaendig() const {
        return ohneKonto.isEmpty() && ohneDatum.isEmpty() &&
               std::none_of(konten.begin(), konten.end(), [](const KontoAbrechnung &k) { return bool(k.unterNull); });
    }
};

struct AbrechnungsOptionen {
    Geld belegGrenze;                       // bookings above this amount want a receipt
    QVector<Kategorie> eigeneKategorien;    // the guardian's own, with their direction
};

// The accounting of ward `betreuteId` for the days `von` to `bis` (both included) from
// the accounts and bookings of `bestand` (records of other wards are left aside).
Abrechnung abrechnungBerechnen(const Bestand &bestand, int betreuteId, const QDate &von, const QDate &bis,
                               const AbrechnungsOptionen &optionen = {});

// An account's balance at the end of one day, as the closing documents show it.
struct KontoStandAmTag {
    int kontoId = 0;
    QString name; // KontoAbrechnung::anzeigename
    bool handkasse = false;
    QDate tag;
    std::optional<Geld> stand; // none: no dated balance on or before the day
    // What the figure rests on: "Schlusssaldo Kontoauszug vom 28.02.2026" (the latest
    // dated balance on or before the day; the ledger's bookings after it are added).
    QString herkunft;
    bool ausAllenBuchungen = false; // a cash book without a dated balance: the sum of all its bookings
    std::optional<Geld> ohneDatum; // a balance typed without its day, for the text of an unknown one
};

// The balance of each of ward `betreuteId`'s accounts at the end of day `tag`: the
// latest dated balance on or before it plus the ledger's bookings between, as the
// accounting counts them (a cash book from its first entry). One rule with the
// accounting: the opening balance of the next day.
QVector<KontoStandAmTag> kontostaendeAmTag(const Bestand &bestand, int betreuteId, const QDate &tag);

// How an accounting period is named by its years: "2026" for a period within one
// calendar year, "2026/2027" for one across the turn of the year (01.03.2026 to
// 28.02.2027), "2025 bis 2027" for a longer one. The record it is kept in stays keyed
// by the year of its end, as the court's reporting period selects it.
QString rechnungsjahrBezeichnung(const QDate &von, const QDate &bis);

// A short German text of the computation for the guardian's screen: totals, accounts
// with reconciliation, and what is missing.
QString abrechnungZusammenfassung(const Abrechnung &a);

} // namespace akte
