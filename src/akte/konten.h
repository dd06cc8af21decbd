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

// The accounts of ward `betreuteId` (every account for 0 or less; an account naming
// no ward counts for each) that hold a balance. A line reads "Konto Girokonto
// „Rentenkonto“ bei Hausbank, IBAN …, Stichtag 31.12.2024: 1.234,50 €" (kind, the
// account's own name, its bank), its parts left out where empty; a line break typed
// into a value never splits it.
KontenSumme kontenSumme(const QVector<Konto> &konten, int betreuteId);

// How every document names an account: "Girokonto „Rentenkonto“ bei Sparkasse, IBAN …"
// (kind, its own name where it differs from the kind, its bank, its IBAN), the parts
// left out where empty, each on one line.
QString kontoName(const QString &art, const QString &name, const QString &bank, const QString &iban);

} // namespace akte
