/*
 * Computes a ward's assets from the asset rows, the accounts list and the trust account of the
 * ward's first residence that holds a balance. A row counts as an account when it names the IBAN
 * of a counted account or of the trust account, or when its kind is an account kind while such a
 * balance exists. Those rows add nothing of their own, so each amount is counted once.
 */
#include "vermoegen.h"

namespace akte {

namespace {

// An IBAN as letters and digits only, upper case: "de89 3704…" and "DE893704…" agree.
QString ibanKern(const QString &text) {
    // Spaces and punctuation are dropped and letters upper-cased, so the IBAN also matches inside
    // longer text.
    QString s;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            s += c.toUpper();
    return s;
}

bool nenntIban(const Vermoegenswert &w, const QString &iban) {
    const QString kern = ibanKern(iban);
    // Shorter than any IBAN: a stray number, not an account.
    if (kern.size() < 15)
        return false;
    return ibanKern(w.bezeichnung).contains(kern) || ibanKern(w.beschreibung).contains(kern);
}

// Exact, case-insensitive match after simplified(): "giro konto" does not match "Girokonto".
bool artIstEine(const QString &art, std::initializer_list<const char *> arten) {
    const QString a = art.simplified();
    for (const char *n : arten)
        if (a.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString Vermoegen::alsKontoGezaehlt() const {
    QStringList namen;
    for (const VermoegensPosten &p : posten) {
        if (!p.alsKonto)
            continue;
        const QString art = p.wert.art.simplified(), bez = p.wert.bezeichnung.simplified();
        // Art and name give "Girokonto (Sparkasse)"; when one of them is empty, the other stands
        // alone.
        namen << (bez.isEmpty() ? art : art.isEmpty() ? bez : art + QStringLiteral(" (") + bez + QLatin1Char(')'));
    }
    return namen.join(QStringLiteral(", "));
}

Vermoegen vermoegenBerechnen(const QVector<Vermoegenswert> &werte, const QVector<Konto> &konten,
                             const QVector<Wohnort> &wohnorte, int betreuteId) {
    Vermoegen v;
    v.konten = kontenSumme(konten, betreuteId);
    for (const Wohnort &w : wohnorte) {
        // Only the first residence of the ward with a trust balance is taken.
        if (gehoertZu(w.betreuteId, betreuteId) && w.verwahrKontostand) {
            v.verwahrkonto = w.verwahrKontostand;
            v.verwahrIban = w.verwahrIban.simplified();
            break;
        }
    }
    QStringList kontoIbans;
    // Only accounts with a balance that count for the ward give IBANs to match against.
    for (const Konto &k : konten)
        if (k.stand && kontoZaehltFuer(k.betreuteId, betreuteId))
            kontoIbans << k.iban;
    if (v.verwahrkonto)
        kontoIbans << v.verwahrIban;

    for (const Vermoegenswert &w : werte) {
        if (w.betreuteId != betreuteId)
            continue;
        VermoegensPosten p{w, false};
        for (const QString &iban : std::as_const(kontoIbans))
            p.alsKonto = p.alsKonto || nenntIban(w, iban);
        // An account kind counts as an account only when the accounts list holds at least one
        // counted account.
        if (v.konten.anzahl > 0
            && artIstEine(w.art, {"Girokonto", "Sparguthaben", "Sparkonto", "Konto", "Bankkonto", "Tagesgeld",
                                  "Tagesgeldkonto", "Festgeld", "Festgeldkonto"}))
            p.alsKonto = true;
        if (v.verwahrkonto && artIstEine(w.art, {"Barbetragskonto", "Verwahrkonto", "Verwahrgeldkonto"}))
            p.alsKonto = true;
        // Rows taken as accounts, and rows without an amount, add nothing to postenSumme.
        if (!p.alsKonto && w.betrag)
            v.postenSumme += *w.betrag;
        v.posten.append(p);
    }
    v.summe = v.postenSumme + v.konten.summe + v.verwahrkonto.value_or(Geld());
    return v;
}

} // namespace akte
