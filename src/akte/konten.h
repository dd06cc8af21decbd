#pragma once
// The total balance of a ward's bank accounts.
#include "fall.h"

#include <QStringList>

namespace akte {

struct KontenSumme {
    Geld summe;
    int anzahl = 0;     // accounts with a balance that count
    QStringList zeilen; // one per such account
};

// Whether an account's money counts for ward `betreuteId`: every account for 0 or less,
// else only the ward's own. An account naming no ward belongs to nobody's assets: counted
// for each ward, its money would stand in every ward's total.
constexpr bool kontoZaehltFuer(int kontoBetreuteId, int betreuteId) {
    return betreuteId <= 0 || kontoBetreuteId == betreuteId;
}

// The accounts of ward `betreuteId` (kontoZaehltFuer) that hold a balance. A line reads "Konto Girokonto
// „Rentenkonto“ bei Hausbank, IBAN …, Stichtag 31.12.2024: 1.234,50 €" (kind, the
// account's own name, its bank), its parts left out where empty; a line break typed
// into a value never splits it.
KontenSumme kontenSumme(const QVector<Konto> &konten, int betreuteId);

// How every document names an account: "Girokonto „Rentenkonto“ bei Sparkasse, IBAN …"
// (kind, its own name where it differs from the kind, its bank, its IBAN), the parts
// left out where empty, each on one line.
QString kontoName(const QString &art, const QString &name, const QString &bank, const QString &iban);

} // namespace akte
