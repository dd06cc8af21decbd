/*
 * Builds the court accounting report as OpenDocument paragraph and table markup, and gathers what
 * is needed to write it. RechnungslegungAufbereiten is the entry point: it rejects a missing ward
 * or empty year records, collects header fields through RechnungslegungWerte, computes figures
 * from the year records and account lines, and switches to the ledger (Abrechnung) when it has
 * assigned bookings in the period and reports itself complete. RechnungslegungInhalt then
 * assembles the body, taking its assessment from RechnungslegungBewertung and, with a ledger, the
 * appendix from RechnungslegungAnhang. Notes for the user collect in `hinweise`, and
 * RechnungslegungSchreiben writes the prepared content as a letter-form file.
 */
#include "rechnungslegung.h"

#include "documents/berichtbauer.h"
#include "documents/briefsatz.h"
#include "documents/dateiname.h"

namespace {

// Takes the style name as an ASCII C string literal through QLatin1String, so call sites stay
// short; the paragraph markup itself comes from BA_OdtAbsatz.
QString absatz(const QString &text, const char *stil) { return BA_OdtAbsatz(text, QLatin1String(stil)); }

// The trimmed text, or an em dash when it is empty.
QString wertOderStrich(const QString &text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? QString(QChar(0x2014)) : t;
}

// German day format, e.g. 5 March 2024 gives "05.03.2024"; an invalid QDate gives an empty string,
// which later tests for emptiness rely on (Stichtag is then left out).
QString tag(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// A table cell with one small paragraph. Thousands of cells per appendix: a text
// without characters to escape, runs of blanks or blanks at its ends goes in directly.
void zelleAnhaengen(QString &b, const QString &text) {
    // Built once and reused by every call; the fast path writes these two pieces raw around the
    // unchanged text.
    static const QString anfang =
        QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p text:style-name=\"BA_Small\">");
    static const QString ende = QStringLiteral("</text:p></table:table-cell>");
    // Empty text qualifies for the fast path; a blank at either end sends the text to
    // BA_OdtAbsatz. Examples: "Miete Mai" goes in directly, while " Miete", "A  B" and "Müller &
    // Sohn" take the slow path.
    bool direkt = text.isEmpty() || (text.front() != QLatin1Char(' ') && text.back() != QLatin1Char(' '));
    // The loop stops at the first character that rules out the fast path, because `direkt` is part
    // of the loop condition.
    for (qsizetype i = 0; direkt && i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // Rejects the XML special characters, control characters below 0x20 such as tab and
        // newline, and a blank directly followed by another blank.
        direkt = !(u == '&' || u == '<' || u == '>' || u == '"' || u == '\'' || u < 0x20
                   || (u == ' ' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char(' ')));
    }
    // Slow path: the same cell frame, with the paragraph built by BA_OdtAbsatz in style BA_Small.
    if (!direkt) {
        b += QStringLiteral("<table:table-cell office:value-type=\"string\">")
             + BA_OdtAbsatz(text, QStringLiteral("BA_Small")) + QStringLiteral("</table:table-cell>");
        return;
    }
    b += anfang;
    b += text;
    b += ende;
}

// Returns a fresh string for one cell; used for the header and sum rows, while the per-booking
// loop appends in place.
QString zelle(const QString &text) {
    QString b;
    zelleAnhaengen(b, text);
    return b;
}

// An amount for which istNull holds gives an empty cell, so a booking row shows only its income or
// only its expense column.
QString betragOderLeer(akte::Geld g) { return g.istNull() ? QString() : g.textMitEuro(); }

// Category totals as paragraphs, income first.
QString kategorienAbsaetze(const akte::Kategoriensummen &k) {
    QString b;
    for (const akte::KategorieSumme &z : k.zeilen)
        b += absatz((z.richtung == akte::Richtung::Einnahme ? QStringLiteral("Einnahmen ") : QStringLiteral("Ausgaben "))
                        + z.name + QStringLiteral(": ") + z.betrag.textMitEuro(),
                    "BA_Normal");
    return b;
}

// One paragraph per booking: the date, then the receipt number and text only when present, then
// einnahme minus ausgabe. An expense of 12.50 with no income therefore shows as minus 12.50.
QString buchungsListe(const QVector<akte::AbrechnungsBuchung> &liste) {
    QString b;
    for (const akte::AbrechnungsBuchung &e : liste)
        b += absatz(tag(e.datum) + (e.belegNr.isEmpty() ? QString() : QStringLiteral(", Beleg ") + e.belegNr)
                        + (e.text.isEmpty() ? QString() : QStringLiteral(", ") + e.text) + QStringLiteral(": ")
                        + (e.einnahme - e.ausgabe).textMitEuro(),
                    "BA_Normal");
    return b;
}

} // namespace

// The first applicable source wins: if either report date is given, both are shown with an em dash
// for the missing one, e.g. "01.01.2023 bis —". Otherwise the trimmed years text is used, and
// failing that the year of `heute`, e.g. "2024".
QString RechnungslegungZeitraum(const QString &von, const QString &bis, const QString &jahre, const QDate &heute) {
    if (!von.trimmed().isEmpty() || !bis.trimmed().isEmpty())
        return wertOderStrich(von) + QStringLiteral(" bis ") + wertOderStrich(bis);
    if (!jahre.trimmed().isEmpty())
        return jahre.trimmed();
    return heute.toString(QStringLiteral("yyyy"));
}

// One sentence per account with an unknown start, and one per account whose reconciliation
// difference exists and is not zero. The `else if` means an account with an unknown start never
// gets a difference sentence. One more sentence is added for a nonzero transfer balance. An empty
// list means no discrepancy.
QStringList RechnungslegungUnstimmigkeiten(const akte::Abrechnung &a) {
    QStringList l;
    for (const akte::KontoAbrechnung &k : a.konten) {
        if (!k.anfangBekannt)
            l << QStringLiteral("Für ") + k.anzeigename()
                     + QStringLiteral(" ist kein Kontostand mit Datum erfasst; Anfangs- und Endbestand sind unbekannt.");
        else if (const auto d = k.differenz(); d && !d->istNull())
            l << QStringLiteral("Der Abgleich für ") + k.anzeigename() + QStringLiteral(" weist eine Differenz von ")
                     + d->textMitEuro() + QStringLiteral(" aus (Kontostand vom ") + tag(k.bankstandVom)
                     + QStringLiteral(": ") + k.bankstand->textMitEuro() + QStringLiteral(", laut Buchungen ")
                     + k.buchstandAmBanktag.textMitEuro()
                     + QStringLiteral("); sie ist durch die erfassten Buchungen nicht erklärt.");
    }
    if (!a.umbuchungenSaldo.istNull())
        l << QStringLiteral("Umbuchungen zwischen den Konten ergeben einen Saldo von ") + a.umbuchungenSaldo.textMitEuro()
                 + QStringLiteral("; die Gegenbuchung fehlt, der Betrag ist nicht erklärt.");
    return l;
}

// The checks run in a fixed order and the first match wins: ledger discrepancies, no data, a
// negative entered end balance, a nonzero difference, shrinking assets, and otherwise the positive
// verdict. The last two carry no Hinweis, so RechnungslegungAufbereiten adds no note for them.
Bewertung RechnungslegungBewertung(const akte::Rechnungszahlen &z, const akte::Abrechnung *buchungen) {
    // A document never vouches for itself while one of its own checks shows a difference.
    if (buchungen)
        if (const QStringList offen = RechnungslegungUnstimmigkeiten(*buchungen); !offen.isEmpty())
            return {QStringLiteral("Die Rechnungslegung ist noch nicht schlüssig: ") + offen.join(QLatin1Char(' ')),
                    QStringLiteral("BA_Warn"),
                    QStringLiteral("Die Rechnungslegung sollte vor dem Ausdruck noch einmal mit den Kontoauszügen "
                                   "abgeglichen werden.")};
    // Reached with a ledger only when it showed no discrepancy; without one, this is the first
    // check.
    if (!z.HatDaten)
        return {QStringLiteral("Eine abschließende Bewertung ist nur eingeschränkt möglich, weil keine verwertbaren "
                               "Zahlen vorliegen."),
                QStringLiteral("BA_Warn"),
                QStringLiteral("Vor Einreichung beim Amtsgericht sollten die Buchungsdaten geprüft und ergänzt werden.")};
    // Compared against a default-constructed Geld; a negative balance outranks any difference.
    if (z.EingetragenerEndbestand < akte::Geld())
        return {QStringLiteral("Der ausgewiesene Endbestand ist negativ."), QStringLiteral("BA_Danger"),
                QStringLiteral("Der negative Endbestand ist vor der Vorlage beim Amtsgericht besonders zu prüfen und "
                               "gegebenenfalls nachvollziehbar zu erläutern.")};
    // differenzZumVermoegen only chooses which of the two comparisons the sentence names; the
    // style and the note are the same.
    if (!z.Differenz.istNull())
        return {akte::differenzZumVermoegen(z)
                    ? QStringLiteral("Zwischen dem Vermögensbestand und dem Endbestand besteht eine Abweichung.")
                    : QStringLiteral("Zwischen dem rechnerischen Endbestand und dem eingetragenen Endbestand besteht "
                                     "eine Abweichung."),
                QStringLiteral("BA_Warn"),
                QStringLiteral("Die Rechnungslegung sollte vor dem Ausdruck noch einmal mit den Kontoauszügen "
                               "abgeglichen werden.")};
    // Both conditions are needed. Example: Ausgaben 5000 and Einnahmen 4000, with Anfangsbestand
    // 10000 and Endbestand 9000, gives this warning. If the end balance had not fallen, the
    // positive verdict would follow instead.
    if (z.Ausgaben > z.Einnahmen && z.Anfangsbestand > z.EingetragenerEndbestand)
        return {QStringLiteral("Die Ausgaben übersteigen die Einnahmen; der Vermögensbestand hat sich vermindert. "
                               "Soweit dies auf laufende Lebenshaltung, Heimkosten, Pflege, Gesundheit oder notwendige "
                               "Anschaffungen zurückzuführen ist, erscheint dies dem Grunde nach nachvollziehbar."),
                QStringLiteral("BA_Warn"), {}};
    return {QStringLiteral("Die Rechnungslegung ist rechnerisch schlüssig. Einnahmen, Ausgaben und Endbestand stehen "
                           "nach der vorliegenden Auswertung in einem nachvollziehbaren Verhältnis. Ein unmittelbarer "
                           "Hinweis auf eine ungeklärte Vermögensminderung ergibt sich aus den erfassten Zahlen nicht."),
            QStringLiteral("BA_Positive"), {}};
}

// The sections follow in a fixed order: title, info line, master data, optional financial
// framework, summary, asset overview, analysis, assessment, appendix or single items, then the
// closing declaration and signature block. Only the body markup is returned;
// RechnungslegungAufbereiten wraps it with brief::berichtInhalt.
QString RechnungslegungInhalt(const RechnungslegungAngaben &a, const akte::Rechnungszahlen &z, const QString &zeitraum,
                              const QDate &heute, const akte::Abrechnung *buchungen) {
    const QString datum = heute.toString(QStringLiteral("dd.MM.yyyy"));
    // Shared by the typed difference line and the analysis sentence about the difference, so both
    // carry the same colour.
    const char *diffStil = !z.Differenz.istNull() ? "BA_Warn" : "BA_Positive";
    QString b;
    b += absatz(QStringLiteral("Rechnungslegung für das Amtsgericht"), "BA_Title");
    // The four blanks before each label stay four: the paragraph writer keeps runs of blanks.
    b += absatz(QStringLiteral("Betroffene Person: ") + a.Name + QStringLiteral("    Zeitraum: ") + zeitraum
                    + QStringLiteral("    Erstellt am: ") + datum,
                "BA_Info");

    b += absatz(QStringLiteral("Stammdaten"), "BA_Heading");
    b += absatz(QStringLiteral("Betreute Person: ") + a.Name, "BA_Normal");
    // Shown when either part of the address is present.
    if (!a.Strasse.isEmpty() || !a.PlzOrt.isEmpty())
        b += absatz(QStringLiteral("Anschrift: ") + (a.Strasse + QStringLiteral(", ") + a.PlzOrt).trimmed(), "BA_Normal");
    if (!a.Amtsgericht.isEmpty())
        b += absatz(QStringLiteral("Zuständiges Amtsgericht: ") + a.Amtsgericht, "BA_Normal");
    if (!a.Aktenzeichen.isEmpty())
        b += absatz(QStringLiteral("Geschäftszeichen: ") + a.Aktenzeichen, "BA_Normal");
    if (!a.Stichtag.isEmpty())
        b += absatz(QStringLiteral("Stichtag: ") + a.Stichtag, "BA_Normal");

    // The heading appears only when at least one of the three fields has text, so an empty section
    // is never printed.
    if (!a.Kreditinstitut.isEmpty() || !a.Kontoverwaltung.isEmpty()
        || !a.Einwilligungsvorbehalt.isEmpty()) {
        b += absatz(QStringLiteral("Finanzielle Rahmendaten"), "BA_Heading");
        if (!a.Kreditinstitut.isEmpty())
            b += absatz(QStringLiteral("Kreditinstitut: ") + a.Kreditinstitut, "BA_Normal");
        if (!a.Kontoverwaltung.isEmpty())
            b += absatz(QStringLiteral("Kontoverwaltung: ") + a.Kontoverwaltung, "BA_Normal");
        if (!a.Einwilligungsvorbehalt.isEmpty())
            b += absatz(QStringLiteral("Einwilligungsvorbehalt: ") + a.Einwilligungsvorbehalt, "BA_Normal");
    }

    // The figures in `z` were already replaced from the ledger in RechnungslegungAufbereiten. When
    // the start is unknown, the start and end lines show kAnfangUnbekannt in warning style instead
    // of amounts.
    if (buchungen) {
        // One computation: the ledger's, with the days its balances are of.
        const QString von = tag(buchungen->von), bis = tag(buchungen->bis);
        b += absatz(QStringLiteral("Rechnerische Zusammenfassung (aus den Buchungen, Einzelheiten in der Anlage)"),
                    "BA_Heading");
        b += absatz(QStringLiteral("Anfangsbestand zu Beginn des ") + von + QStringLiteral(": ")
                        + (buchungen->anfangBekannt ? z.Anfangsbestand.textMitEuro() : akte::kAnfangUnbekannt),
                    buchungen->anfangBekannt ? "BA_Sum" : "BA_Warn");
        b += absatz(QStringLiteral("Einnahmen: ") + z.Einnahmen.textMitEuro(), "BA_Positive");
        b += absatz(QStringLiteral("Ausgaben: ") + z.Ausgaben.textMitEuro(), "BA_Danger");
        if (!buchungen->umbuchungenSaldo.istNull())
            b += absatz(QStringLiteral("Umbuchungen ohne Gegenbuchung (Saldo): ")
                            + buchungen->umbuchungenSaldo.textMitEuro(),
                        "BA_Warn");
        b += absatz(QStringLiteral("Endbestand am ") + bis + QStringLiteral(": ")
                        + (buchungen->anfangBekannt ? z.EingetragenerEndbestand.textMitEuro() : akte::kAnfangUnbekannt),
                    buchungen->anfangBekannt ? "BA_Sum" : "BA_Warn");
        b += absatz(QStringLiteral("Vermögensübersicht am ") + bis, "BA_Heading");
    } else {
        b += absatz(QStringLiteral("Rechnerische Zusammenfassung"), "BA_Heading");
        b += absatz(QStringLiteral("Anfangsbestand: ") + z.Anfangsbestand.textMitEuro(), "BA_Sum");
        b += absatz(QStringLiteral("Einnahmen: ") + z.Einnahmen.textMitEuro(), "BA_Positive");
        b += absatz(QStringLiteral("Ausgaben: ") + z.Ausgaben.textMitEuro(), "BA_Danger");
        b += absatz(QStringLiteral("Rechnerischer Endbestand: ") + z.RechnerischerEndbestand.textMitEuro(), "BA_Sum");
        b += absatz(QStringLiteral("Eingetragener Endbestand: ") + z.EingetragenerEndbestand.textMitEuro(), "BA_Sum");
        b += absatz(akte::differenzBeschriftung(z) + z.Differenz.textMitEuro(), diffStil);
        b += absatz(QStringLiteral("Vermögensübersicht"), "BA_Heading");
    }
    // The asset lines appear in both branches; only the heading above them differs (with or
    // without the ledger's end day).
    b += absatz(QStringLiteral("Konten: ") + z.Konten.textMitEuro(), "BA_Normal");
    b += absatz(QStringLiteral("Bargeld: ") + z.Bargeld.textMitEuro(), "BA_Normal");
    b += absatz(QStringLiteral("Grundstücke: ") + z.Grundstuecke.textMitEuro(), "BA_Normal");
    b += absatz(QStringLiteral("Wertpapiere: ") + z.Wertpapiere.textMitEuro(), "BA_Normal");
    b += absatz(QStringLiteral("Gesamter Vermögensbestand: ") + z.Vermoegensbestand.textMitEuro(), "BA_Sum");

    b += absatz(QStringLiteral("Analyse"), "BA_Heading");
    // Four cases: ledger with unknown start, ledger with known start, no usable data, and typed
    // figures.
    if (buchungen && !buchungen->anfangBekannt) {
        b += absatz(QStringLiteral("Für den Zeitraum stehen Einnahmen in Höhe von ") + z.Einnahmen.textMitEuro()
                        + QStringLiteral(" Ausgaben in Höhe von ") + z.Ausgaben.textMitEuro()
                        + QStringLiteral(" gegenüber. Anfangs- und Endbestand sind nicht bekannt, weil nicht für jedes "
                                         "Konto ein Kontostand mit Datum erfasst ist."),
                    "BA_Warn");
    } else if (buchungen) {
        b += absatz(QStringLiteral("Aus den Buchungen ergibt sich für den Zeitraum ein Anfangsbestand von ")
                        + z.Anfangsbestand.textMitEuro() + QStringLiteral(". Dem stehen Einnahmen in Höhe von ")
                        + z.Einnahmen.textMitEuro() + QStringLiteral(" und Ausgaben in Höhe von ") + z.Ausgaben.textMitEuro()
                        + QStringLiteral(" gegenüber. Daraus ergibt sich ein Endbestand von ")
                        + z.EingetragenerEndbestand.textMitEuro() + QStringLiteral("."),
                    "BA_Normal");
    } else if (!z.HatDaten) {
        b += absatz(QStringLiteral("Für die aktuell ausgewählte betreute Person wurden keine verwertbaren Werte in der "
                                   "Rechnungslegung gefunden."),
                    "BA_Warn");
    } else {
        b += absatz(QStringLiteral("Aus den erfassten Daten ergibt sich im angegebenen Zeitraum ein Anfangsbestand von ")
                        + z.Anfangsbestand.textMitEuro() + QStringLiteral(". Dem stehen Einnahmen in Höhe von ")
                        + z.Einnahmen.textMitEuro() + QStringLiteral(" und Ausgaben in Höhe von ") + z.Ausgaben.textMitEuro()
                        + QStringLiteral(" gegenüber. Daraus errechnet sich ein Endbestand von ")
                        + z.RechnerischerEndbestand.textMitEuro() + QStringLiteral("."),
                    "BA_Normal");
        // Without an entered end balance, the text states that the computed one was used for the
        // assessment.
        if (!z.HatEndbestand)
            b += absatz(QStringLiteral("Ein gesondert eingetragener Endbestand wurde nicht gefunden. Für die Bewertung "
                                       "wurde daher der rechnerische Endbestand verwendet."),
                        "BA_Warn");
        else
            b += absatz(QStringLiteral("Der im Datensatz eingetragene Endbestand beträgt ")
                            + z.EingetragenerEndbestand.textMitEuro()
                            + (akte::differenzZumVermoegen(z)
                                   ? QStringLiteral(". Die Differenz zwischen Vermögensbestand und Endbestand beträgt ")
                                   : QStringLiteral(". Die Differenz zum rechnerischen Endbestand beträgt "))
                            + z.Differenz.textMitEuro() + QStringLiteral("."),
                        diffStil);
    }

    b += absatz(QStringLiteral("Bewertung"), "BA_Heading");
    // The same assessment is computed again in RechnungslegungAufbereiten for its note; both calls
    // see the same inputs.
    const Bewertung bewertung = RechnungslegungBewertung(z, buchungen);
    b += BA_OdtAbsatz(bewertung.Text, bewertung.Stil);

    if (buchungen) {
        b += RechnungslegungAnhang(*buchungen);
    } else {
        // The records of the row layout are the single items; a year's record of the
        // column layout is the summary above and is not repeated with other figures.
        b += absatz(QStringLiteral("Einzelangaben aus der Rechnungslegung"), "BA_Heading");
        // In column layout the year lines are dropped; account lines are always kept. Example:
        // column layout with two account lines gives exactly those two paragraphs.
        const QStringList zeilen = (z.Spaltenform ? QStringList() : z.Einzelzeilen) + z.Kontenzeilen;
        if (zeilen.isEmpty())
            b += absatz(QStringLiteral("Keine Einzelangaben vorhanden."), "BA_Warn");
        for (const QString &zeile : zeilen)
            b += absatz(zeile, "BA_Normal");
    }

    b += absatz(QStringLiteral("Abschließende Erklärung"), "BA_Heading");
    b += absatz(QStringLiteral("Diese Rechnungslegung wurde auf Grundlage der in der Anwendung gespeicherten "
                               "Datensätze erstellt. Nicht vorhandene oder leere Felder wurden nicht ergänzt. Die "
                               "rechnerische Darstellung dient der geordneten Vorlage beim Amtsgericht und ersetzt "
                               "nicht die Prüfung anhand der Originalbelege."),
                "BA_Normal");
    // Empty paragraphs space out the signature lines; each line offers 46 underscores to write on.
    b += absatz({}, "BA_Normal");
    b += absatz(QStringLiteral("Ort, Datum: ") + QString(46, QLatin1Char('_')), "BA_Normal");
    b += absatz({}, "BA_Normal");
    b += absatz(QStringLiteral("Unterschrift: ") + QString(46, QLatin1Char('_')), "BA_Normal");
    b += absatz(QStringLiteral("Betreuerin / Betreuer: ") + wertOderStrich(a.BetreuerName), "BA_Normal");
    // With both parts empty, the trimmed join is just ",", so the address line is skipped. With
    // only one part, the two are joined without a comma, e.g. an empty street and "12345 Ort" give
    // "12345 Ort".
    if (const QString anschrift = (a.BetreuerStrasse + QStringLiteral(", ") + a.BetreuerPlzOrt).trimmed();
        anschrift != QStringLiteral(","))
        b += absatz(QStringLiteral("Anschrift: ") + (a.BetreuerStrasse.isEmpty() || a.BetreuerPlzOrt.isEmpty()
                                                        ? a.BetreuerStrasse + a.BetreuerPlzOrt
                                                        : anschrift),
                    "BA_Normal");
    return b;
}

// Per-account sections with start, booking table, category sums, transfers, end and
// reconciliation, followed by totals across all accounts and the lists of Barbetrag bookings and
// bookings without a receipt.
QString RechnungslegungAnhang(const akte::Abrechnung &a) {
    QString b;
    // Reserves about 900 characters per booking up front, so appending thousands of cells does not
    // reallocate repeatedly.
    b.reserve(1024 + a.buchungenImZeitraum * 900);
    const QString von = tag(a.von), bis = tag(a.bis);
    b += absatz(QStringLiteral("Anlage: Buchungen vom ") + von + QStringLiteral(" bis ") + bis, "BA_Heading");
    // The header row is built once and shared by every table of every call.
    static const QString kopf = QStringLiteral("<table:table-row>") + zelle(QStringLiteral("Datum"))
                                + zelle(QStringLiteral("Beleg")) + zelle(QStringLiteral("Text"))
                                + zelle(QStringLiteral("Kategorie")) + zelle(QStringLiteral("Einnahme"))
                                + zelle(QStringLiteral("Ausgabe")) + zelle(QStringLiteral("Saldo"))
                                + QStringLiteral("</table:table-row>\n");
    // Gives each table a distinct name (Buchungen1, Buchungen2, and so on); accounts without
    // bookings get no table and use up no number.
    int tabelle = 0;
    for (const akte::KontoAbrechnung &k : a.konten) {
        b += absatz(k.anzeigename(), "BA_Heading");
        b += absatz(QStringLiteral("Anfangsbestand zu Beginn des ") + von + QStringLiteral(": ")
                        + (k.anfangBekannt ? k.anfangsbestand.textMitEuro() + QStringLiteral(" (") + k.anfangHerkunft
                                                 + QLatin1Char(')')
                                           : akte::kAnfangUnbekannt),
                    k.anfangBekannt ? "BA_Sum" : "BA_Warn");
        if (!k.buchungen.isEmpty()) {
            b += QStringLiteral("<table:table table:name=\"Buchungen%1\">"
                                "<table:table-column table:number-columns-repeated=\"7\"/>\n")
                     .arg(++tabelle);
            b += kopf;
            // Per-account totals for the footer row; they are summed in the same pass that writes
            // the rows.
            akte::Geld summeEin, summeAus;
            for (const akte::AbrechnungsBuchung &e : k.buchungen) {
                summeEin += e.einnahme;
                summeAus += e.ausgabe;
                QString beleg = e.belegNr;
                // Example: an empty receipt number becomes "ohne Beleg", and "R-12" becomes "R-12
                // (ohne Beleg)".
                if (e.ohneBeleg)
                    beleg += beleg.isEmpty() ? QStringLiteral("ohne Beleg") : QStringLiteral(" (ohne Beleg)");
                b += QStringLiteral("<table:table-row>");
                // Seven cells, matching the seven declared columns. The running balance stays
                // blank when the start is unknown, since it would have no base.
                for (const QString &t : {tag(e.datum), beleg, e.text, e.kategorie, betragOderLeer(e.einnahme),
                                         betragOderLeer(e.ausgabe),
                                         k.anfangBekannt ? e.saldo.textMitEuro() : QString()})
                    zelleAnhaengen(b, t);
                b += QStringLiteral("</table:table-row>\n");
            }
            b += QStringLiteral("<table:table-row>") + zelle(QStringLiteral("Summe")) + zelle({}) + zelle({})
                 + zelle({}) + zelle(summeEin.textMitEuro()) + zelle(summeAus.textMitEuro()) + zelle({})
                 + QStringLiteral("</table:table-row>\n</table:table>\n");
        }
        b += kategorienAbsaetze(k.kategorien);
        if (!k.umbuchungenEin.istNull() || !k.umbuchungenAus.istNull())
            b += absatz(akte::kUmbuchung + QStringLiteral(": eingegangen ") + k.umbuchungenEin.textMitEuro()
                            + QStringLiteral(", abgegangen ") + k.umbuchungenAus.textMitEuro(),
                        "BA_Normal");
        b += absatz(QStringLiteral("Endbestand am ") + bis + QStringLiteral(": ")
                        + (k.anfangBekannt ? k.endbestand.textMitEuro() : akte::kAnfangUnbekannt),
                    k.anfangBekannt ? "BA_Sum" : "BA_Warn");
        // The reconciliation line turns to warning style only for a nonzero difference; an account
        // without a dated bank balance gets the fixed sentence instead.
        if (const auto diff = k.differenz())
            b += absatz(QStringLiteral("Abgleich: Kontostand laut Bank am ") + tag(k.bankstandVom) + QStringLiteral(" ")
                            + k.bankstand->textMitEuro() + QStringLiteral(", laut Buchungen ")
                            + k.buchstandAmBanktag.textMitEuro() + QStringLiteral(", Differenz ") + diff->textMitEuro(),
                        diff->istNull() ? "BA_Normal" : "BA_Warn");
        else
            b += absatz(QStringLiteral("Abgleich: kein Kontostand mit Datum erfasst."), "BA_Normal");
    }
    b += absatz(QStringLiteral("Summen nach Kategorien (alle Konten)"), "BA_Heading");
    b += kategorienAbsaetze(a.kategorien);
    b += absatz(QStringLiteral("Einnahmen gesamt: ") + a.einnahmen.textMitEuro() + QStringLiteral(", Ausgaben gesamt: ")
                    + a.ausgaben.textMitEuro(),
                "BA_Sum");
    // The self-managed amounts section and the list of bookings without a receipt are each written
    // only when their list has entries.
    if (!a.barbetrag.isEmpty()) {
        b += absatz(QStringLiteral("Vom Betreuten selbst verwaltete Beträge (") + akte::kKategorieBarbetrag
                        + QStringLiteral("): ") + a.barbetragSumme.textMitEuro(),
                    "BA_Heading");
        b += buchungsListe(a.barbetrag);
    }
    if (!a.ohneBeleg.isEmpty()) {
        b += absatz(QStringLiteral("Buchungen über ") + a.belegGrenze.textMitEuro() + QStringLiteral(" ohne Beleg: ")
                        + QString::number(a.ohneBeleg.size()),
                    "BA_Heading");
        b += buchungsListe(a.ohneBeleg);
    }
    return b;
}

QStringList RechnungslegungKontenzeilen(const QVector<akte::Konto> &konten, int betreuteId, const QDate &bis) {
    QStringList zeilen;
    for (const akte::Konto &k : konten) {
        if (!k.stand || !akte::gehoertZu(k.betreuteId, betreuteId))
            continue;
        akte::KontoAbrechnung name;
        name.art = k.art.simplified();
        name.bezeichnung = k.kreditinstitut.simplified();
        name.iban = k.iban.simplified();
        name.bank = k.bank.simplified();
        name.handkasse = k.istHandkasse();
        QString zeile = name.anzeigename() + QStringLiteral(": ") + k.stand->textMitEuro();
        if (k.stichtag.isValid())
            zeile += QStringLiteral(" (Kontostand vom ") + tag(k.stichtag)
                     + (bis.isValid() && k.stichtag > bis ? QStringLiteral(", nach dem Ende des Zeitraums")
                                                          : QString())
                     + QLatin1Char(')');
        zeilen << zeile;
    }
    return zeilen;
}

// The name and period are passed through BA_DateiNameSicher first, and ".odt" is appended
// afterwards, so the extension itself is never altered.
QString RechnungslegungDateiName(const QString &name, const QString &zeitraum) {
    return BA_DateiNameSicher(QStringLiteral("Rechnungslegung_") + name + QStringLiteral("_") + zeitraum)
           + QStringLiteral(".odt");
}

// All text fields are trimmed. Dates go through `tag`, so invalid dates become empty strings and
// the body then omits them.
RechnungslegungAngaben RechnungslegungWerte(const akte::Briefkopf &kopf, const akte::Bestand &akte, int betreuteId) {
    const akte::Betreuter &p = kopf.betreute;
    const akte::Gerichtsakte &g = kopf.gericht;
    RechnungslegungAngaben a;
    a.Name = BA_NameZusammen(p.vorname.trimmed(), p.nachname.trimmed(), {});
    // An empty ward name falls back to a generic label, so the title line and file name never lack
    // a name.
    if (a.Name.isEmpty())
        a.Name = QStringLiteral("Betreute Person");
    a.Strasse = p.strasse.trimmed();
    a.PlzOrt = BA_ZeilePLZOrt(p.plz.trimmed(), p.ort.trimmed());
    a.Amtsgericht = g.name.trimmed();
    a.Aktenzeichen = g.nzs.trimmed();
    a.Stichtag = tag(g.stichtag);
    a.BerichtVon = tag(g.berichtVon);
    a.BerichtBis = tag(g.berichtBis);
    // The ward's own finance record; one naming no ward belongs to none.
    for (const akte::Finanzangaben &f : akte.finanzen) {
        // The first finance record with a matching id wins, because of the `break`. An unset
        // Einwilligungsvorbehalt leaves the field empty, so that framework line is omitted.
        if (f.betreuteId != betreuteId)
            continue;
        a.Kreditinstitut = f.bank.trimmed();
        a.Kontoverwaltung = f.kontoverwaltung.trimmed();
        // Records chosen from the old drop-down hold its misspelt wording; the court reads it mended.
        if (a.Kontoverwaltung == QStringLiteral("Der Konto ist ein Sparkonto mit Speervermerk."))
            a.Kontoverwaltung = QStringLiteral("Das Konto ist ein Sparkonto mit Sperrvermerk.");
        if (f.einwilligungsvorbehalt)
            a.Einwilligungsvorbehalt = *f.einwilligungsvorbehalt ? QStringLiteral("ja") : QStringLiteral("nein");
        break;
    }
    const akte::Betreuerangaben &b = kopf.betreuer;
    a.BetreuerName = BA_NameZusammen(b.vorname.trimmed(), b.nachname.trimmed(), {});
    a.BetreuerStrasse = b.strasse.trimmed();
    a.BetreuerPlzOrt = BA_ZeilePLZOrt(b.plz.trimmed(), b.ort.trimmed());
    return a;
}

// Each early return fills only `hindernis`, leaving `inhalt` and `dateiName` empty.
RechnungslegungErgebnis RechnungslegungAufbereiten(const RechnungslegungDaten &d, int betreuteId, const QDate &heute) {
    RechnungslegungErgebnis e;
    if (betreuteId <= 0) {
        e.hindernis = QStringLiteral("Kein aktueller Datensatz in cdsBetreute vorhanden.");
        return e;
    }
    if (d.akte.rechnungsjahre.isEmpty()) {
        e.hindernis = QStringLiteral("cdsRechLegung ist leer oder nicht geöffnet.");
        return e;
    }
    const RechnungslegungAngaben a = RechnungslegungWerte(d.kopf, d.akte, betreuteId);
    const QDate bis = d.kopf.gericht.berichtBis;
    akte::Rechnungszahlen zahlen;
    // The year of the end of the report period is passed in, or 0 when that date is invalid.
    akte::rechnungszahlenAusJahren(zahlen, d.akte.rechnungsjahre, bis.isValid() ? bis.year() : 0);
    akte::kontenUebernehmen(zahlen, d.kontenSumme,
                            RechnungslegungKontenzeilen(d.akte.konten, betreuteId, bis).join(QLatin1Char('\n')));

    // The ledger is the source once the guardian keeps it (bookings put on accounts)
    // and it covers the court's period completely; older data keep their typed figures.
    const akte::Abrechnung *buchungen = nullptr;
    // Three outcomes: the ledger is used; it is not used and a note explains why (it had assigned
    // bookings or bookings without an account); or it is ignored silently when it has neither.
    if (d.buchungen) {
        if (d.buchungen->zugeordnetImZeitraum > 0 && d.buchungen->vollstaendig()) {
            akte::rechnungszahlenAusAbrechnung(zahlen, *d.buchungen);
            buchungen = &*d.buchungen;
        } else if (d.buchungen->zugeordnetImZeitraum > 0 || !d.buchungen->ohneKonto.isEmpty()) {
            e.hinweise += QStringLiteral("\n\nDie Buchungen wurden nicht verwendet, weil nicht jede Buchung des "
                                         "Zeitraums einem Konto zugeordnet ist und ein gültiges Datum hat; "
                                         "die Rechnungslegung zeigt die eingetragenen Zahlen.");
        }
    }

    const QString zeitraum = RechnungslegungZeitraum(a.BerichtVon, a.BerichtBis, zahlen.Jahre, heute);
    // The period text and the same `buchungen` pointer feed both the body and the file name, so
    // the two always agree.
    e.inhalt = brief::berichtInhalt(RechnungslegungInhalt(a, zahlen, zeitraum, heute, buchungen));
    // Each note starts with two line breaks so the whole string can be appended to a final
    // message. Ledger discrepancies appear both inside the assessment's note and as separate notes
    // below.
    if (const QString hinweis = RechnungslegungBewertung(zahlen, buchungen).Hinweis; !hinweis.isEmpty())
        e.hinweise += QStringLiteral("\n\nHinweis: ") + hinweis;
    if (buchungen)
        for (const QString &offen : RechnungslegungUnstimmigkeiten(*buchungen))
            e.hinweise += QStringLiteral("\n\nHinweis: ") + offen;
    e.dateiName = RechnungslegungDateiName(a.Name, zeitraum);
    return e;
}

// Writes content prepared earlier, in letter form, to `ziel`; an empty `inhalt` from a failed
// preparation is not checked for here.
void RechnungslegungSchreiben(const RechnungslegungErgebnis &ergebnis, const QString &ziel) {
    brief::schreiben(brief::Form::Brief, ziel, ergebnis.inhalt);
}
