/*
 * Turns the accounting figures of a ward's years into one set of report figures and a plain-text
 * summary. Year records come as column data (RechnungsjahrSatz, or Rechnungsjahr converted to it)
 * or from a finished Abrechnung. rechnungszahlenAusJahren computes each record on its own for its
 * line, picks the report year, sums only its records, then abschliessen derives end balance,
 * difference and asset total. kontenUebernehmen may then replace the account figure by the stored
 * accounts' total; endbestandAusJahr does this on a copy before filling its result. kSpalten
 * drives the column-wise reading and summing.
 */
#include "akte/rechnungszahlen.h"


#include <algorithm>
#include <vector>

namespace akte {

namespace {

// The figures of the column layout in the order they are read, with where each goes.
struct Spalte {
    // Pointers to members, so that one loop can read each optional figure of a record and add it
    // into the matching total.
    std::optional<Geld> RechnungsjahrSatz::*satz;
    Geld Rechnungszahlen::*ziel;
};
// Both addiere and jahrAddieren walk this table; a figure without an entry here is neither read
// from a record nor summed.
constexpr Spalte kSpalten[] = {
    {&RechnungsjahrSatz::anfangsbestand, &Rechnungszahlen::Anfangsbestand},
    {&RechnungsjahrSatz::einnahmen, &Rechnungszahlen::Einnahmen},
    {&RechnungsjahrSatz::ausgaben, &Rechnungszahlen::Ausgaben},
    {&RechnungsjahrSatz::konten, &Rechnungszahlen::Konten},
    {&RechnungsjahrSatz::bargeld, &Rechnungszahlen::Bargeld},
    {&RechnungsjahrSatz::grundstuecke, &Rechnungszahlen::Grundstuecke},
    {&RechnungsjahrSatz::wertpapiere, &Rechnungszahlen::Wertpapiere},
    {&RechnungsjahrSatz::vermoegensbestand, &Rechnungszahlen::Vermoegensbestand},
    {&RechnungsjahrSatz::endbestand, &Rechnungszahlen::EingetragenerEndbestand},
    {&RechnungsjahrSatz::differenz, &Rechnungszahlen::Differenz},
};

// One year's record of the column layout, computed on its own.
struct JahresSatz {
    QString jahrText;
    int jahr = 0; // 0: no year
    Rechnungszahlen zahlen;
    // Set when the record held at least one figure, even a zero.
    bool gefunden = false;
};

// Adds one year's own figures into the report totals and ORs its flags, so one year with an
// entered end balance marks the sum as having one. Only records with a figure raise HatDaten and
// AnzahlSaetze; the year text is recorded either way.
void addiere(Rechnungszahlen &summe, const JahresSatz &s) {
    const Rechnungszahlen &z = s.zahlen;
    for (const Spalte &sp : kSpalten)
        summe.*sp.ziel += z.*sp.ziel;
    summe.HatEndbestand |= z.HatEndbestand;
    summe.HatDifferenz |= z.HatDifferenz;
    summe.VermoegenGelesen |= z.VermoegenGelesen;
    jahrMerken(summe, s.jahrText);
    if (s.gefunden) {
        summe.HatDaten = true;
        ++summe.AnzahlSaetze;
    }
}

// The figures that follow from the others, once all records are counted. Without a
// stored difference of the year (asset total − end balance) the difference is that of
// the entered end balance to the computed one.
void abschliessen(Rechnungszahlen &zahlen) {
    // E.g. Anfangsbestand 1.000,00 €, Einnahmen 500,00 €, Ausgaben 300,00 €: computed end 1.200,00
    // €; an entered 1.150,00 € gives Differenz −50,00 €, none entered gives 0.
    const Jahresabschluss j = jahresabschluss(zahlen.Anfangsbestand, zahlen.Einnahmen, zahlen.Ausgaben, zahlen.Konten,
                                              zahlen.Bargeld, zahlen.Wertpapiere, zahlen.Grundstuecke);
    zahlen.RechnerischerEndbestand = j.endbestand;
    if (!zahlen.HatEndbestand)
        zahlen.EingetragenerEndbestand = zahlen.RechnerischerEndbestand;
    if (!zahlen.HatDifferenz)
        zahlen.Differenz = zahlen.EingetragenerEndbestand - zahlen.RechnerischerEndbestand;
    const Geld kategorien = j.vermoegen;
    // In column form a summed asset total stands unless it is zero; then the four categories
    // supply it.
    if (zahlen.Spaltenform) {
        if (zahlen.Vermoegensbestand.istNull())
            zahlen.Vermoegensbestand = kategorien;
    } else {
        // In rows the asset area holds the other assets: the total adds the categories.
        zahlen.Vermoegensbestand += kategorien;
    }
}

// One figure per line, no trailing line break; entered end and difference appear only when an end
// was entered, else a note that it was computed.
QString zusammenfassung(const EndbestandErgebnis &e) {
    QString t = QStringLiteral("Abrechnung:\n");
    if (!e.Rechnungsjahr.isEmpty())
        t += QStringLiteral("Rechnungsjahr: ") + e.Rechnungsjahr + QLatin1Char('\n');
    t += QStringLiteral("Anfangsbestand: ") + e.Anfangsbestand.textMitEuro() + QLatin1Char('\n');
    t += QStringLiteral("Einnahmen: ") + e.Einnahmen.textMitEuro() + QLatin1Char('\n');
    t += QStringLiteral("Ausgaben: ") + e.Ausgaben.textMitEuro() + QLatin1Char('\n');
    t += QStringLiteral("Rechnerischer Endbestand: ") + e.RechnerischerEndbestand.textMitEuro() + QLatin1Char('\n');
    if (e.HatEndbestand) {
        t += QStringLiteral("Eingetragener Endbestand: ") + e.EingetragenerEndbestand.textMitEuro() + QLatin1Char('\n');
        t += e.DifferenzText + e.Differenz.textMitEuro() + QStringLiteral("\n\n");
    } else {
        t += QStringLiteral("Endbestand wurde automatisch aus Anfangsbestand + Einnahmen - Ausgaben berechnet.\n\n");
    }
    t += QStringLiteral("Vermögensübersicht:\n");
    t += QStringLiteral("Gesamtwert des Vermögens: ") + e.Vermoegen.textMitEuro();
    return t;
}

} // namespace

// E.g. end 1.200,00 € and assets of 1.250,00 €: differenz 50,00 €.
Jahresabschluss jahresabschluss(Geld anfangsbestand, Geld einnahmen, Geld ausgaben, Geld konten, Geld bargeld,
                                Geld wertpapiere, Geld grundstuecke) {
    Jahresabschluss j;
    j.endbestand = anfangsbestand + einnahmen - ausgaben;
    j.vermoegen = konten + bargeld + wertpapiere + grundstuecke;
    j.differenz = j.vermoegen - j.endbestand;
    return j;
}

// Collects the distinct trimmed year texts, comma-separated in the order first seen; blank texts
// are skipped. E.g. "2024", " 2024 ", "2025" give "2024, 2025".
void jahrMerken(Rechnungszahlen &zahlen, const QString &jahr) {
    const QString j = jahr.trimmed();
    if (j.isEmpty())
        return;
    if (zahlen.Jahre.isEmpty())
        zahlen.Jahre = j;
    else if (!zahlen.Jahre.contains(j))
        zahlen.Jahre += QStringLiteral(", ") + j;
}

// Adds each figure the record holds into `z`, setting `gefunden` and the matching flag; an absent
// figure leaves all untouched. The line reads `z` after adding, so with a fresh `z` it shows just
// this record, absent figures as zero.
void jahrAddieren(Rechnungszahlen &z, const RechnungsjahrSatz &satz, bool &gefunden) {
    jahrMerken(z, satz.jahr);
    for (const Spalte &sp : kSpalten) {
        const std::optional<Geld> &wert = satz.*sp.satz;
        if (!wert)
            continue;
        z.*sp.ziel += *wert;
        gefunden = true;
        if (sp.satz == &RechnungsjahrSatz::endbestand)
            z.HatEndbestand = true;
        else if (sp.satz == &RechnungsjahrSatz::differenz)
            z.HatDifferenz = true;
        else if (sp.satz == &RechnungsjahrSatz::vermoegensbestand)
            z.VermoegenGelesen = true;
    }
    const QString zeile = (satz.jahr.isEmpty() ? QStringLiteral("Datensatz: ")
                                               : QStringLiteral("Jahr ") + satz.jahr + QStringLiteral(": "))
                          + QStringLiteral("Anfangsbestand ") + z.Anfangsbestand.textMitEuro()
                          + QStringLiteral(", Einnahmen ") + z.Einnahmen.textMitEuro()
                          + QStringLiteral(", Ausgaben ") + z.Ausgaben.textMitEuro()
                          + QStringLiteral(", Konten ") + z.Konten.textMitEuro()
                          + QStringLiteral(", Bargeld ") + z.Bargeld.textMitEuro()
                          + QStringLiteral(", Wertpapiere ") + z.Wertpapiere.textMitEuro()
                          + QStringLiteral(", Vermögensbestand ") + z.Vermoegensbestand.textMitEuro()
                          + QStringLiteral(", Endbestand ") + z.EingetragenerEndbestand.textMitEuro() + QLatin1Char('.');
    z.Einzelzeilen.append(zeile);
}

void rechnungszahlenAusJahren(Rechnungszahlen &zahlen, const QVector<RechnungsjahrSatz> &saetze, int berichtsjahr) {
    // Set before anything is added; abschliessen and kontenUebernehmen branch on it.
    zahlen.Spaltenform = true;
    std::vector<JahresSatz> jahre;
    jahre.reserve(size_t(saetze.size()));
    for (const RechnungsjahrSatz &satz : saetze) {
        // Each year is computed on its own, so that its line shows its own figures.
        JahresSatz s;
        jahrAddieren(s.zahlen, satz, s.gefunden);
        s.jahrText = satz.jahr;
        bool ok = false;
        // A year text that is empty or not a whole number gives 0 and so never matches a report
        // year.
        s.jahr = s.jahrText.toInt(&ok);
        if (!ok)
            s.jahr = 0;
        // The lines of every record are kept, also those of years not chosen below.
        zahlen.Einzelzeilen += s.zahlen.Einzelzeilen;
        jahre.push_back(std::move(s));
    }
    // A report to the court covers one accounting year: the year of the reporting
    // period's end, or else the most recent one. Without any year, every record counts.
    int jahr = 0;
    // E.g. records 2023, 2024 and "abc": report year 2024 picks 2024; for report year 2025 no
    // record matches, so the highest, 2024, is taken; "abc" counts only when no record has a year.
    for (const JahresSatz &s : jahre)
        if (s.jahr != 0 && s.jahr == berichtsjahr)
            jahr = berichtsjahr;
    if (jahr == 0)
        for (const JahresSatz &s : jahre)
            jahr = std::max(jahr, s.jahr);
    // Sums into `zahlen` as passed in, so figures it already held stay in the totals.
    for (const JahresSatz &s : jahre)
        if (jahr == 0 || s.jahr == jahr)
            addiere(zahlen, s);
    if (jahr != 0)
        zahlen.Rechnungsjahr = QString::number(jahr);
    abschliessen(zahlen);
}

// Treats absent figures as zero; `kontenJetzt`, when given, replaces the year's own account
// figure. The three derived figures are written even where the year held values.
void jahrBerechnen(Rechnungsjahr &j, std::optional<Geld> kontenJetzt) {
    const auto wert = [](const std::optional<Geld> &g) { return g.value_or(Geld()); };
    const Jahresabschluss a = jahresabschluss(wert(j.anfangsbestand), wert(j.einnahmen), wert(j.ausgaben),
                                              kontenJetzt.value_or(wert(j.konten)), wert(j.bargeld),
                                              wert(j.wertpapiere), wert(j.grundstuecke));
    j.endbestand = a.endbestand;
    j.vermoegensbestand = a.vermoegen;
    j.differenz = a.differenz;
}

void rechnungszahlenAusJahren(Rechnungszahlen &zahlen, const QVector<Rechnungsjahr> &jahre, int berichtsjahr) {
    QVector<RechnungsjahrSatz> saetze;
    saetze.reserve(jahre.size());
    for (const Rechnungsjahr &j : jahre) {
        RechnungsjahrSatz s;
        // A year without a number becomes empty text and thus year 0 in the column overload.
        s.jahr = j.jahr ? QString::number(*j.jahr) : QString();
        s.anfangsbestand = j.anfangsbestand;
        s.einnahmen = j.einnahmen;
        s.ausgaben = j.ausgaben;
        s.konten = j.konten;
        s.bargeld = j.bargeld;
        s.grundstuecke = j.grundstuecke;
        s.wertpapiere = j.wertpapiere;
        s.vermoegensbestand = j.vermoegensbestand;
        s.endbestand = j.endbestand;
        s.differenz = j.differenz;
        saetze.append(s);
    }
    rechnungszahlenAusJahren(zahlen, saetze, berichtsjahr);
}

// Takes flows and end balance from the accounting and counts the end as entered; land and
// securities already in `z` stay and join the asset total. E.g. accounts 900,00 €, cash 100,00 €,
// end 950,00 €: Differenz 50,00 €. Earlier account lines are dropped.
void rechnungszahlenAusAbrechnung(Rechnungszahlen &z, const Abrechnung &a) {
    z.Anfangsbestand = a.anfangsbestand;
    z.Einnahmen = a.einnahmen;
    z.Ausgaben = a.ausgaben;
    z.RechnerischerEndbestand = a.endbestand;
    z.EingetragenerEndbestand = z.RechnerischerEndbestand;
    z.HatEndbestand = true;
    z.Konten = a.kontenEnde;
    z.Bargeld = a.bargeldEnde;
    z.Vermoegensbestand = a.kontenEnde + a.bargeldEnde + z.Grundstuecke + z.Wertpapiere;
    z.Differenz = z.Vermoegensbestand - a.endbestand;
    z.HatDifferenz = true;
    z.Spaltenform = true;
    z.HatDaten = true;
    z.Kontenzeilen.clear();
}

bool kontenUebernehmen(Rechnungszahlen &zahlen, Geld summe, const QString &details) {
    // A zero total changes nothing and returns false.
    if (summe.istNull())
        return false;
    if (zahlen.Spaltenform) {
        // The calculated asset total of a year already counts the stored accounts instead
        // of the year's account figure; the account line must show the same amount.
        const Geld vorher = zahlen.Konten;
        zahlen.Konten = summe;
        // Unless the asset total was read, it moves by the change: accounts from 800,00 € to
        // 1.200,00 € lift 1.000,00 € to 1.400,00 €. A read total stays, rebuilt from its parts
        // only when zero.
        if (!zahlen.VermoegenGelesen)
            zahlen.Vermoegensbestand += summe - vorher;
        else if (zahlen.Vermoegensbestand.istNull())
            zahlen.Vermoegensbestand = summe + zahlen.Bargeld + zahlen.Grundstuecke + zahlen.Wertpapiere;
    } else {
        if (!zahlen.Konten.istNull())
            return false; // account rows of the accounting take precedence
        const Geld vorher = zahlen.Konten;
        zahlen.Konten = summe;
        zahlen.Vermoegensbestand += summe - vorher; // the total of rows counts the accounts
    }
    zahlen.HatDaten = true;
    zahlen.Kontenzeilen.append(QStringLiteral("Konten wurden automatisch aus den gespeicherten Finanz-Konten übernommen: ")
                               + summe.textMitEuro());
    // One line per account: a manual line break in a justified paragraph would
    // stretch the line before it across the page.
    zahlen.Kontenzeilen += details.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return true;
}

// Only column form with a stored difference compares assets with the end; otherwise the difference
// is entered minus computed end, as abschliessen sets it.
bool differenzZumVermoegen(const Rechnungszahlen &zahlen) { return zahlen.Spaltenform && zahlen.HatDifferenz; }

QString differenzBeschriftung(const Rechnungszahlen &zahlen) {
    return differenzZumVermoegen(zahlen) ? QStringLiteral("Differenz (Vermögensbestand − Endbestand): ")
                                         : QStringLiteral("Differenz: ");
}

// `z` is a copy, so applying the account total leaves the caller's figures alone; a zero total
// applies nothing. Without an entered end, entered end and difference read as zero, while
// Endbestand keeps z.EingetragenerEndbestand, which abschliessen sets to the computed end.
EndbestandErgebnis endbestandAusJahr(Rechnungszahlen z, Geld kontenSumme) {
    EndbestandErgebnis e;
    kontenUebernehmen(z, kontenSumme, {});
    e.Anfangsbestand = z.Anfangsbestand;
    e.Einnahmen = z.Einnahmen;
    e.Ausgaben = z.Ausgaben;
    e.RechnerischerEndbestand = z.RechnerischerEndbestand;
    e.HatEndbestand = z.HatEndbestand;
    e.EingetragenerEndbestand = z.HatEndbestand ? z.EingetragenerEndbestand : Geld();
    e.Differenz = z.HatEndbestand ? z.Differenz : Geld();
    e.Vermoegen = z.Vermoegensbestand;
    e.Endbestand = z.EingetragenerEndbestand;
    e.Rechnungsjahr = z.Rechnungsjahr;
    e.DifferenzText = differenzBeschriftung(z);
    e.Zusammenfassung = zusammenfassung(e);
    return e;
}

} // namespace akte
