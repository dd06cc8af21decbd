#pragma once
// The cash book ("Handkasse") the guardian keeps for the ward: money in hand can
// never be less than nothing, so its balance at the end of every day must stay at
// zero or above.
#include "fall.h"

#include <optional>

namespace akte {

// What a booking moves on its account: income minus expense.
constexpr Geld buchungsBetrag(const Buchung &b) { return b.einnahme - b.ausgabe; }

// The first day on which the cash book's balance falls below zero, and the balance
// at that day's end.
struct KassenFehlbetrag {
    QDate tag;
    Geld stand;
};

// The bookings of one cash book (any order; a booking without date counts on no day
// and is refused as the first day), summed day by day from nothing. No value when
// the balance stays at zero or above on every day.
std::optional<KassenFehlbetrag> handkasseUnterNull(const QVector<Buchung> &kassenbuchungen);

// "Die Handkasse darf nicht unter 0,00 € fallen: am 03.02.2026 stünde sie bei -12,50 €. ..."
QString handkasseMeldung(const KassenFehlbetrag &fehlbetrag);

} // namespace akte
