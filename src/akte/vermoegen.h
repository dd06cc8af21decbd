#pragma once
// A ward's assets: the asset rows, the bank accounts and the residence's trust account
// ("Verwahrkonto"), each money counted once. The tab, the asset statement and the AI
// prompt all show this one total.
#include "konten.h"

namespace akte {

struct VermoegensPosten {
    Vermoegenswert wert;
    // The row names an account of the accounts list (or the trust account): its
    // balance is counted there, not here.
    bool alsKonto = false;
};

struct Vermoegen {
    QVector<VermoegensPosten> posten; // the ward's asset rows, in stored order
    Geld postenSumme;                 // the rows that count on their own
    KontenSumme konten;               // the accounts list
    std::optional<Geld> verwahrkonto; // the residence's trust account, when it holds a balance
    QString verwahrIban;
    Geld summe;                       // everything above, each counted once

    // "Girokonto (Sparkasse), Sparguthaben": the rows taken as accounts, empty for none.
    QString alsKontoGezaehlt() const;
};

// The assets of ward `betreuteId`: its own asset rows (a row naming no ward is no
// one's), the accounts as kontenSumme counts them, and the trust account of the
// first residence of the ward that holds one. A row is taken as an account when its
// name or description holds the IBAN of a counted account or of the trust account,
// or when its kind is an account kind ("Girokonto", "Sparguthaben", …) while the
// accounts list holds a balance, or a trust account kind ("Barbetragskonto",
// "Verwahrkonto") while the residence holds a trust balance.
Vermoegen vermoegenBerechnen(const QVector<Vermoegenswert> &werte, const QVector<Konto> &konten,
                             const QVector<Wohnort> &wohnorte, int betreuteId);

} // namespace akte
