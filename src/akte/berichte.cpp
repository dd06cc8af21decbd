/*
 * Gathers the values of the initial and the yearly report. berichtsGrundlage picks the ward's
 * records, and grundlageFehlt and the two gatherers list what is missing; a report with a
 * non-empty fehlt carries nothing else. For the initial report, vermoegensverzeichnis builds the
 * inventory on the day of appointment. Each account's balance comes from kontoAmStichtag, the
 * asset rows are sorted into groups by keywords, and the bookings of the first months are split
 * into regular monthly items and single items.
 */
#include "berichte.h"

#include "verguetung.h"

#include <QSet>

#include <algorithm>

namespace akte {

namespace {

// The ward's own record first; a record naming no ward only when there is none.
template <class T>
std::optional<T> ersterDesBetreuten(const QVector<T> &saetze, int betreuteId) {
    // An exact match returns at once, even if a record accepted by gehoertZu came earlier;
    // otherwise the first such record is the fallback.
    const T *ohne = nullptr;
    for (const T &s : saetze) {
        if (s.betreuteId == betreuteId)
            return s;
        if (!ohne && gehoertZu(s.betreuteId, betreuteId))
            ohne = &s;
    }
    return ohne ? std::optional<T>(*ohne) : std::nullopt;
}

// One booking may carry both income and expense; the result is their difference.
Geld netto(const Buchung &b) { return b.einnahme - b.ausgabe; }

// The account's own name and its bank apart: "Girokonto „Rente“ bei Sparkasse, IBAN …".
QString kontoBezeichnung(const Konto &k) {
    const QString n = kontoName(k.art, k.kreditinstitut, k.bank, k.iban);
    // With no name of its own the text is empty or starts with a comma, so "Konto" is put in
    // front: ", IBAN …" becomes "Konto, IBAN …".
    return n.isEmpty() || n.startsWith(QLatin1Char(',')) ? QStringLiteral("Konto") + n : n;
}

bool enthaeltEines(const QString &art, std::initializer_list<const char *> teile) {
    // A case-insensitive substring test, so "Hausratversicherung" contains both "haus" and
    // "versicherung".
    for (const char *t : teile)
        if (art.contains(QString::fromUtf8(t), Qt::CaseInsensitive))
            return true;
    return false;
}

// The inventory's groups in their order; the last takes everything else.
enum Gruppe { Wertpapiere, Bargeld, Grundbesitz, Forderungen, Verbindlichkeiten, Versicherungen, Sonstiges };

// The order of the tests decides overlaps: "Immobilienkredit" and "Grundschuld" go to debts before
// the real estate words are tried, and "Hausratversicherung" goes to insurances.
Gruppe gruppeVon(const QString &art) {
    if (enthaeltEines(art, {"schuld", "verbindlich", "kredit", "darlehen"}))
        return Verbindlichkeiten;
    if (enthaeltEines(art, {"versicherung", "police"}))
        return Versicherungen;
    if (enthaeltEines(art, {"wertpapier", "aktie", "fonds", "depot", "pfandbrief", "anleihe"}))
        return Wertpapiere;
    if (enthaeltEines(art, {"bargeld", "barkasse"}))
        return Bargeld;
    if (enthaeltEines(art, {"grund", "immobilie", "haus", "wohnung", "eigentum"}))
        return Grundbesitz;
    if (enthaeltEines(art, {"forderung"}))
        return Forderungen;
    return Sonstiges;
}

void monatsPostenAdd(QVector<MonatsPosten> &liste, const QString &kategorie, Geld betrag) {
    // Amounts of one category add up in a single item.
    auto it = std::find_if(liste.begin(), liste.end(), [&](const MonatsPosten &p) { return p.kategorie == kategorie; });
    if (it == liste.end())
        liste.append({kategorie, betrag});
    else
        it->monatlich += betrag;
}

} // namespace

QString BerichtsGrundlage::name() const {
    // simplified also collapses spaces inside each name part.
    return (betreuter.vorname.simplified() + QLatin1Char(' ') + betreuter.nachname.simplified()).trimmed();
}

BerichtsGrundlage berichtsGrundlage(const Bestand &b, int betreuteId) {
    BerichtsGrundlage g;
    // With duplicate ids the last match wins; none leaves a default ward, which grundlageFehlt
    // reports.
    for (const Betreuter &x : b.betreute)
        if (x.id == betreuteId)
            g.betreuter = x;
    g.gericht = ersterDesBetreuten(b.gerichtsakten, betreuteId);
    g.wohnort = ersterDesBetreuten(b.wohnorte, betreuteId);
    if (const auto n = ersterDesBetreuten(b.berichte, betreuteId))
        g.notiz = *n;
    return g;
}

KontoAmStichtag kontoAmStichtag(const Konto &konto, const QVector<Buchung> &buchungen, const QDate &tag) {
    KontoAmStichtag r;
    r.bezeichnung = kontoBezeichnung(konto);
    // Without a recorded balance the balance stays empty and the source asks for it.
    if (!konto.stand) {
        r.quelle = QStringLiteral("[bitte ergänzen: Kontostand am %1]").arg(datumText(tag));
        return r;
    }
    const Geld erfasst = *konto.stand;
    // An undated balance is taken as it is, with a request for the balance on the day.
    if (!konto.stichtag.isValid()) {
        r.stand = erfasst;
        r.quelle = QStringLiteral("erfasster Kontostand ohne Datum [bitte ergänzen: Kontostand am %1]").arg(datumText(tag));
        return r;
    }
    if (konto.stichtag == tag) {
        r.stand = erfasst;
        r.quelle = QStringLiteral("erfasster Kontostand vom ") + datumText(konto.stichtag);
        return r;
    }
    bool zugeordnet = false;
    int zwischen = 0;
    Geld stand = erfasst;
    for (const Buchung &b : buchungen) {
        // Only bookings of an account with a positive id count; otherwise the recorded balance is
        // taken as it stands.
        if (konto.id <= 0 || b.kontoId != konto.id)
            continue;
        zugeordnet = true;
        const QDate d = b.datum.date();
        // Balance at the end of the day: with the recorded balance on 31.12 and the day 30.06,
        // bookings from 01.07 to 31.12 are taken back. A booking on 30.06 stays, and a booking on
        // the recorded day is already in that balance.
        if (tag < d && d <= konto.stichtag) { // booked after the day: taken back
            stand -= netto(b);
            ++zwischen;
        } else if (konto.stichtag < d && d <= tag) { // booked after the recorded balance: carried forward
            stand += netto(b);
            ++zwischen;
        }
    }
    // An account with bookings, none of them in between, still goes on and reports 0 bookings.
    if (!zugeordnet) {
        r.stand = erfasst;
        r.quelle = QStringLiteral("erfasster Kontostand vom %1 (keine Buchungen zu diesem Konto erfasst)")
                       .arg(datumText(konto.stichtag));
        return r;
    }
    r.stand = stand;
    // The first arg fills %1 to %3, the next ones %4 and %5. The count adds "en" for every number
    // but 1: "1 Buchung", "0 Buchungen".
    r.quelle = QStringLiteral("Buchungsjournal: erfasster Kontostand %1 vom %2, %3 mit %4 Buchung%5")
                   .arg(erfasst.textMitEuro(), datumText(konto.stichtag),
                        konto.stichtag > tag ? QStringLiteral("zurückgerechnet") : QStringLiteral("fortgeschrieben"))
                   .arg(zwischen)
                   .arg(zwischen == 1 ? QString() : QStringLiteral("en"));
    return r;
}

Vermoegensverzeichnis vermoegensverzeichnis(const Bestand &b, int betreuteId, const QDate &stichtag, const QDate &heute) {
    Vermoegensverzeichnis v;
    v.stichtag = stichtag;
    // Only known balances add to summeKonten; unknown ones are still listed.
    for (const Konto &k : b.konten) {
        if (!gehoertZu(k.betreuteId, betreuteId))
            continue;
        KontoAmStichtag z = kontoAmStichtag(k, b.buchungen, stichtag);
        if (z.stand)
            v.summeKonten += *z.stand;
        v.konten.append(std::move(z));
    }
    const Vermoegen verm = vermoegenBerechnen(b.vermoegen, b.konten, b.wohnorte, betreuteId);
    // The residence's trust account is listed after the accounts and counts into the account sum.
    if (verm.verwahrkonto) {
        KontoAmStichtag z;
        z.bezeichnung = QStringLiteral("Verwahrkonto der Einrichtung");
        if (!verm.verwahrIban.isEmpty())
            z.bezeichnung += QStringLiteral(", IBAN ") + verm.verwahrIban;
        z.stand = verm.verwahrkonto;
        z.quelle = QStringLiteral("erfasster Stand des Verwahrkontos (ohne Datum) [bitte ergänzen: Stand am %1]")
                       .arg(datumText(stichtag));
        v.summeKonten += *z.stand;
        v.konten.append(std::move(z));
    }

    static const char *const titel[] = {"Wertpapiere",       "Bargeld",        "Grundbesitz", "Forderungen",
                                        "Verbindlichkeiten", "Versicherungen", "Sonstige Vermögenswerte"};
    for (const char *t : titel)
        v.gruppen.append({QString::fromUtf8(t), {}, {}});
    for (const VermoegensPosten &p : verm.posten) {
        // Rows marked alsKonto are skipped, so a row is not counted beside its account.
        if (p.alsKonto)
            continue;
        // Kind and description are tested together.
        const Gruppe g = gruppeVon(p.wert.art + QLatin1Char(' ') + p.wert.bezeichnung);
        VermoegensGruppe &ziel = v.gruppen[g];
        ziel.werte.append(p.wert);
        const Geld betrag = p.wert.betrag.value_or(Geld());
        // Debts go into verbindlichkeiten rather than summeWerte, so reinvermoegen subtracts them.
        // A missing amount counts as zero.
        if (g == Verbindlichkeiten) {
            ziel.summe += betrag.betrag();
            v.verbindlichkeiten += betrag.betrag();
        } else {
            ziel.summe += betrag;
            v.summeWerte += betrag;
        }
    }

    // The first months as far as they have begun, at most three.
    if (stichtag.isValid()) {
        // Example: appointment 15.01 and today 20.02: 15.02 has begun, 15.03 has not, so two
        // months, ending 14.03. Without a valid today, three months.
        v.monate = 1;
        while (v.monate < 3 && (!heute.isValid() || stichtag.addMonths(v.monate) <= heute))
            ++v.monate;
        v.monateBis = stichtag.addMonths(v.monate).addDays(-1);
        // Per category and direction: the bookings and the months (of the period) they fall in.
        struct Art {
            QString kategorie;
            bool einnahme;
            QVector<const Buchung *> buchungen;
            QSet<int> monate;
        };
        QVector<Art> arten;
        for (const Buchung &x : b.buchungen) {
            // Transfers, other wards' bookings and uncategorised bookings are left out.
            if (!gehoertZu(x.betreuteId, betreuteId) || x.umbuchung || x.kategorie.trimmed().isEmpty())
                continue;
            const QDate d = x.datum.date();
            if (d < stichtag || d > v.monateBis)
                continue;
            int monat = 0;
            // Index of the month the booking falls in: 20.02 with the day 15.01 gives 1, because
            // 15.02 ≤ 20.02.
            while (monat + 1 < v.monate && stichtag.addMonths(monat + 1) <= d)
                ++monat;
            // A booking with both income and expense counts once in each direction.
            for (const bool einnahme : {true, false}) {
                if ((einnahme ? x.einnahme : x.ausgabe).istNull())
                    continue;
                auto it = std::find_if(arten.begin(), arten.end(), [&](const Art &a) {
                    return a.einnahme == einnahme && a.kategorie == x.kategorie.trimmed();
                });
                if (it == arten.end())
                    it = arten.insert(arten.end(), Art{x.kategorie.trimmed(), einnahme, {}, {}});
                it->buchungen.append(&x);
                it->monate.insert(monat);
            }
        }
        for (const Art &a : arten) {
            // Regular when booked in two or more different months: the sum shared over those
            // months. Example: 800 in month 0, 800 and 50 in month 1 give 1650 over 2, so 825 a
            // month.
            if (a.monate.size() >= 2) {
                Geld summe;
                for (const Buchung *x : a.buchungen)
                    summe += a.einnahme ? x->einnahme : x->ausgabe;
                monatsPostenAdd(a.einnahme ? v.einnahmen : v.ausgaben, a.kategorie,
                                *summe.anteil(1, qint64(a.monate.size()))); // a share of a sum always fits
                continue;
            }
            // A category of a single month lists each of its bookings apart.
            for (const Buchung *x : a.buchungen)
                v.einzeln.append({x->datum.date(), a.kategorie, x->text.simplified(),
                                  a.einnahme ? x->einnahme : Geld(), a.einnahme ? Geld() : x->ausgabe});
        }
        // The stable sort keeps bookings of the same day in the order they were found.
        std::stable_sort(v.einzeln.begin(), v.einzeln.end(),
                         [](const EinzelPosten &x, const EinzelPosten &y) { return x.datum < y.datum; });
    }
    return v;
}

namespace {

QStringList grundlageFehlt(const BerichtsGrundlage &g, int betreuteId) {
    // Covers both no selection and an id for which no ward was found.
    if (betreuteId <= 0 || g.betreuter.id != betreuteId)
        return {QStringLiteral("Es ist keine betreute Person ausgewählt.")};
    if (!g.gericht)
        return {QStringLiteral("Für %1 ist keine Gerichtsakte erfasst (Reiter „Amtsgericht“).").arg(g.name())};
    return {};
}

} // namespace

Anfangsbericht anfangsberichtSammeln(const Bestand &b, const QVector<Kontakt> &kontakte, int betreuteId,
                                     const QDate &heute) {
    Anfangsbericht a;
    a.grundlage = berichtsGrundlage(b, betreuteId);
    a.fehlt = grundlageFehlt(a.grundlage, betreuteId);
    // The initial report needs "Betreuung seit" as the inventory day; checked only once the court
    // record exists.
    if (a.fehlt.isEmpty() && !a.grundlage.gericht->betreuungSeit.isValid())
        a.fehlt << QStringLiteral("In der Gerichtsakte von %1 fehlt das Datum „Betreuung seit“, der Stichtag des "
                                  "Vermögensverzeichnisses.")
                       .arg(a.grundlage.name());
    if (!a.fehlt.isEmpty())
        return a;
    const QDate seit = a.grundlage.gericht->betreuungSeit;
    // Contacts and the months of the inventory run from the appointment up to today.
    a.kontakte = kontakteImZeitraum(kontakte, betreuteId, seit, heute);
    a.verzeichnis = vermoegensverzeichnis(b, betreuteId, seit, heute);
    return a;
}

Jahresbericht jahresberichtSammeln(const Bestand &b, const QVector<Kontakt> &kontakte, int betreuteId) {
    Jahresbericht j;
    j.grundlage = berichtsGrundlage(b, betreuteId);
    j.fehlt = grundlageFehlt(j.grundlage, betreuteId);
    if (!j.fehlt.isEmpty())
        return j;
    // Both ends of the period are needed and must be in order; only then are the contacts read.
    j.von = j.grundlage.gericht->berichtVon;
    j.bis = j.grundlage.gericht->berichtBis;
    if (!j.von.isValid() || !j.bis.isValid())
        j.fehlt << QStringLiteral("In der Gerichtsakte von %1 fehlt der Berichtszeitraum („Bericht von“ und „Bericht "
                                  "bis“).")
                       .arg(j.grundlage.name());
    else if (j.von > j.bis)
        j.fehlt << QStringLiteral("Der Berichtszeitraum von %1 beginnt nach seinem Ende (%2 bis %3).")
                       .arg(j.grundlage.name(), datumText(j.von), datumText(j.bis));
    if (!j.fehlt.isEmpty())
        return j;
    j.kontakte = kontakteImZeitraum(kontakte, betreuteId, j.von, j.bis);
    // The counts per kind come from the contacts just read for the period.
    j.jeArt = kontakteJeArt(j.kontakte);
    return j;
}

} // namespace akte
