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

// The first day on which a change of the cash book (its bookings `vorher` and
// `nachher`) makes things worse: a day-end balance below zero that was not, or lower
// than it was. No value when no day gets worse, so that a cash book that is already
// below zero (from a stored file) can be mended step by step and a text fix never
// fails for a shortfall the change does not touch.
std::optional<KassenFehlbetrag> handkasseVerschlechtert(const QVector<Buchung> &vorher, const QVector<Buchung> &nachher);

// "Die Handkasse darf nicht unter 0,00 € fallen: am 03.02.2026 stünde sie bei -12,50 €. ..."
// With `nurZuordnung` for a stored booking whose account was to change: that booking
// stays as it is, so the text says the account was not changed.
QString handkasseMeldung(const KassenFehlbetrag &fehlbetrag, bool nurZuordnung = false);
// "Die Handkasse steht am 03.02.2026 bei -20,00 € ..." for a cash book stored below zero.
QString handkasseStandMeldung(const QString &kasse, const KassenFehlbetrag &fehlbetrag);

} // namespace akte
