/*
 * Builds the court accounting report as ODT body text and writes it to a file.
 * RechnungslegungErstellen reads the ward, court, finance and guardian records into
 * RechnungslegungAngaben, gathers the typed figures with RL_SammleRechLegung and adds the stored
 * accounts with RL_KontenUebernehmen. When the court's period is a valid date range and the ledger
 * covers it completely, RechnungslegungAusBuchungen then overwrites those figures.
 * RechnungslegungInhalt turns the figures into paragraphs, grades them with
 * RechnungslegungBewertung and closes with either the single items or RechnungslegungAnhang's
 * booking tables. The ledger overwrite runs after the accounts are taken over, so its account
 * total and its cleared Kontenzeilen are the ones that end up in the document.
 */
#include "rechnungslegung.h"

#include "dokumentziel.h"

#include "dataset/dataset.h"
#include "documents/berichtbauer.h"
#include "documents/dateiname.h"
#include "documents/office.h"
#include "documents/pdfexport.h"
#include "platform/clock.h"
#include "protect/protect.h"
#include "store/abrechnungsdaten.h"
#include "store/aktenlesen.h"
#include "store/betreutesync.h"
#include "store/datamodule.h"
#include "dienste/services.h"

namespace {

// Every style name passed here is an ASCII literal, so reading it as Latin-1 keeps it unchanged.
QString absatz(const QString &text, const char *stil) { return BA_OdtAbsatz(text, QLatin1String(stil)); }

// Looks the field up under exactly one name. A missing or null field, or any exception while
// reading it, gives an invalid QDate, so callers only need to test isValid().
QDate datumAus(Dataset *ds, const char *name) {
    try {
        const Field *f = RL_Feld(ds, {QString::fromUtf8(name)});
        return f && !f->isNull() ? f->asDate() : QDate();
    } catch (...) {
        return {};
    }
}

// Day.month.year with leading zeros; an invalid date gives an empty string, which is what shows up
// in headings when the ledger has no period day.
QString tag(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// A table cell with one small paragraph. Thousands of cells per appendix: a text
// without characters to escape, runs of blanks or blanks at its ends goes in directly.
void zelleAnhaengen(QString &b, const QString &text) {
    static const QString anfang =
        QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p text:style-name=\"BA_Small\">");
    static const QString ende = QStringLiteral("</text:p></table:table-cell>");
    // Blanks at either end rule out the fast path from the start, so " a" and "a " go through the
    // paragraph writer. An empty text takes the fast path and becomes an empty cell.
    bool direkt = text.isEmpty() || (text.front() != QLatin1Char(' ') && text.back() != QLatin1Char(' '));
    // The loop condition also tests direkt, so the scan stops at the first character that needs
    // the paragraph writer.
    for (qsizetype i = 0; direkt && i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // XML markup characters, control characters below 0x20 and two blanks in a row need the
        // paragraph writer. For example, "a b" goes in directly, but "a  b" and "a&b" do not.
        direkt = !(u == '&' || u == '<' || u == '>' || u == '"' || u == '\'' || u < 0x20
                   || (u == ' ' && i + 1 < text.size() && text.at(i + 1) == QLatin1Char(' ')));
    }
    // The slow path builds the same cell element around BA_OdtAbsatz with the same BA_Small style,
    // so both paths give the same cell structure.
    if (!direkt) {
        b += QStringLiteral("<table:table-cell office:value-type=\"string\">")
             + BA_OdtAbsatz(text, QStringLiteral("BA_Small")) + QStringLiteral("</table:table-cell>");
        return;
    }
    // The static opening and closing strings are built once and appended in three steps, which
    // avoids temporary strings for each of the many cells.
    b += anfang;
    b += text;
    b += ende;
}

// Returns one cell as its own string, for the header and sum rows that are built by concatenation.
QString zelle(const QString &text) {
    QString b;
    zelleAnhaengen(b, text);
    return b;
}

// A zero amount gives an empty cell, so a pure expense row leaves the Einnahme column blank rather
// than showing a zero euro amount.
QString betragOderLeer(akte::Geld g) { return g.istNull() ? QString() : g.textMitEuro(); }

// Category totals as paragraphs, income first.
QString kategorienAbsaetze(const akte::Kategoriensummen &k) {
    QString b;
    // The label comes from the row's direction alone; the rows are written in the order they have
    // in k.zeilen, one paragraph each.
    for (const akte::KategorieSumme &z : k.zeilen)
        b += absatz((z.richtung == akte::Richtung::Einnahme ? QStringLiteral("Einnahmen ") : QStringLiteral("Ausgaben "))
                        + z.name + QStringLiteral(": ") + z.betrag.textMitEuro(),
                    "BA_Normal");
    return b;
}

// One paragraph per booking: the date, then ", Beleg <number>" and ", <text>" only when present,
// then the net amount. For example, an expense of 12.50 with no income prints as a negative 12.50.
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

QString RechnungslegungZeitraum(const QString &von, const QString &bis, const QString &jahre, const QDate &heute) {
    // Either side being non-blank selects the "von bis bis" form, and RL_WertOderStrich puts an em
    // dash in for the missing side. For example, only bis being set gives "— bis <bis>".
    if (!von.trimmed().isEmpty() || !bis.trimmed().isEmpty())
        return RL_WertOderStrich(von) + QStringLiteral(" bis ") + RL_WertOderStrich(bis);
    // Without period texts, the gathered years text is used; only when that is blank too does the
    // current year stand for the period.
    if (!jahre.trimmed().isEmpty())
        return jahre.trimmed();
    return heute.toString(QStringLiteral("yyyy"));
}

// Lists the ledger problems the document cannot explain; an empty list means the ledger is
// consistent. Both the grading and the final message of RechnungslegungErstellen use it.
QStringList RechnungslegungUnstimmigkeiten(const akte::Abrechnung &a) {
    QStringList l;
    // An account without a dated balance gets only the unknown-start message. Its reconciliation
    // is not checked, because the else-branch is reached only when the start is known.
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
    // A non-zero saldo of transfers between the ward's accounts means one side of a transfer was
    // never booked.
    if (!a.umbuchungenSaldo.istNull())
        l << QStringLiteral("Umbuchungen zwischen den Konten ergeben einen Saldo von ") + a.umbuchungenSaldo.textMitEuro()
                 + QStringLiteral("; die Gegenbuchung fehlt, der Betrag ist nicht erklärt.");
    return l;
}

// Checks run in a fixed priority order and the first match decides: ledger problems, no data,
// negative end balance, a difference, a shrinking estate, and otherwise the positive verdict. The
// third element, Hinweis, is the advice the caller adds to its message; it stays empty for the
// last two cases.
Bewertung RechnungslegungBewertung(const TRLZahlen &z, const akte::Abrechnung *buchungen) {
    // A document never vouches for itself while one of its own checks shows a difference.
    if (buchungen)
        if (const QStringList offen = RechnungslegungUnstimmigkeiten(*buchungen); !offen.isEmpty())
            return {QStringLiteral("Die Rechnungslegung ist noch nicht schlüssig: ") + offen.join(QLatin1Char(' ')),
                    QStringLiteral("BA_Warn"),
                    QStringLiteral("Die Rechnungslegung sollte vor dem Ausdruck noch einmal mit den Kontoauszügen "
                                   "abgeglichen werden.")};
    if (!z.HatDaten)
        return {QStringLiteral("Eine abschließende Bewertung ist nur eingeschränkt möglich, weil keine verwertbaren "
                               "Zahlen vorliegen."),
                QStringLiteral("BA_Warn"),
                QStringLiteral("Vor Einreichung beim Amtsgericht sollten die Buchungsdaten geprüft und ergänzt werden.")};
    // Compares against a default-constructed Geld, i.e. zero cents.
    if (z.EingetragenerEndbestand < akte::Geld())
        return {QStringLiteral("Der ausgewiesene Endbestand ist negativ."), QStringLiteral("BA_Danger"),
                QStringLiteral("Der negative Endbestand ist vor der Vorlage beim Amtsgericht besonders zu prüfen und "
                               "gegebenenfalls nachvollziehbar zu erläutern.")};
    // The wording depends on which difference z.Differenz holds: asset total minus end balance, or
    // entered minus computed end balance.
    if (!z.Differenz.istNull())
        return {RL_DifferenzZumVermoegen(z)
                    ? QStringLiteral("Zwischen dem Vermögensbestand und dem Endbestand besteht eine Abweichung.")
                    : QStringLiteral("Zwischen dem rechnerischen Endbestand und dem eingetragenen Endbestand besteht "
                                     "eine Abweichung."),
                QStringLiteral("BA_Warn"),
                QStringLiteral("Die Rechnungslegung sollte vor dem Ausdruck noch einmal mit den Kontoauszügen "
                               "abgeglichen werden.")};
    // Both conditions must hold. More expenses than income alone is not enough when the entered
    // end balance did not fall below the start balance.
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

// Writes the whole report body in a fixed order: title, master data, optional finance details,
// summary, assets, analysis, grading, items or appendix, closing and signature block. A non-null
// buchungen switches the summary, analysis and item sections to the ledger.
QString RechnungslegungInhalt(const RechnungslegungAngaben &a, const TRLZahlen &z, const QString &zeitraum,
                              const QDate &heute, const akte::Abrechnung *buchungen) {
    const QString datum = heute.toString(QStringLiteral("dd.MM.yyyy"));
    // One style, shared by the difference line of the summary and the difference sentence of the
    // analysis, so both show the same warning colour.
    const char *diffStil = !z.Differenz.istNull() ? "BA_Warn" : "BA_Positive";
    QString b;
    b += absatz(QStringLiteral("Rechnungslegung für das Amtsgericht"), "BA_Title");
    // The four blanks before each label stay four: the paragraph writer keeps runs of blanks.
    b += absatz(QStringLiteral("Betroffene Person: ") + a.Name + QStringLiteral("    Zeitraum: ") + zeitraum
                    + QStringLiteral("    Erstellt am: ") + datum,
                "BA_Info");

    b += absatz(QStringLiteral("Stammdaten"), "BA_Heading");
    b += absatz(QStringLiteral("Betreute Person: ") + a.Name, "BA_Normal");
    // Printed when either part of the address exists; trimmed() strips the blank or blanks around
    // the joining comma.
    if (!a.Strasse.isEmpty() || !a.PlzOrt.isEmpty())
        b += absatz(QStringLiteral("Anschrift: ") + (a.Strasse + QStringLiteral(", ") + a.PlzOrt).trimmed(), "BA_Normal");
    if (!a.Amtsgericht.isEmpty())
        b += absatz(QStringLiteral("Zuständiges Amtsgericht: ") + a.Amtsgericht, "BA_Normal");
    if (!a.Aktenzeichen.isEmpty())
        b += absatz(QStringLiteral("Geschäftszeichen: ") + a.Aktenzeichen, "BA_Normal");
    if (!a.Stichtag.isEmpty())
        b += absatz(QStringLiteral("Stichtag: ") + a.Stichtag, "BA_Normal");

    // The whole heading is left out unless at least one of the four finance fields has text.
    if (!a.Kreditinstitut.isEmpty() || !a.Iban.isEmpty() || !a.Kontoverwaltung.isEmpty()
        || !a.Einwilligungsvorbehalt.isEmpty()) {
        b += absatz(QStringLiteral("Finanzielle Rahmendaten"), "BA_Heading");
        if (!a.Kreditinstitut.isEmpty())
            b += absatz(QStringLiteral("Kreditinstitut: ") + a.Kreditinstitut, "BA_Normal");
        if (!a.Iban.isEmpty())
            b += absatz(QStringLiteral("IBAN: ") + a.Iban, "BA_Normal");
        if (!a.Kontoverwaltung.isEmpty())
            b += absatz(QStringLiteral("Kontoverwaltung: ") + a.Kontoverwaltung, "BA_Normal");
        if (!a.Einwilligungsvorbehalt.isEmpty())
            b += absatz(QStringLiteral("Einwilligungsvorbehalt: ") + a.Einwilligungsvorbehalt, "BA_Normal");
    }

    // In the ledger branch, start and end are tied to the period's first and last day. When the
    // start is unknown, both lines show akte::kAnfangUnbekannt in warning style instead of
    // amounts. There are no separate computed, entered or difference lines, because
    // RechnungslegungAusBuchungen made entered equal computed.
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
        // The transfer saldo appears only when it is non-zero, the same condition under which
        // RechnungslegungUnstimmigkeiten reports it.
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
        b += absatz(RL_DifferenzBeschriftung(z) + z.Differenz.textMitEuro(), diffStil);
        b += absatz(QStringLiteral("Vermögensübersicht"), "BA_Heading");
    }
    // The asset lines are written in both branches; after a ledger overwrite, Konten and Bargeld
    // are the period-end balances.
    b += absatz(QStringLiteral("Konten: ") + z.Konten.textMitEuro(), "BA_Normal");
    b += absatz(QStringLiteral("Bargeld: ") + z.Bargeld.textMitEuro(), "BA_Normal");
    b += absatz(QStringLiteral("Grundstücke: ") + z.Grundstuecke.textMitEuro(), "BA_Normal");
    b += absatz(QStringLiteral("Wertpapiere: ") + z.Wertpapiere.textMitEuro(), "BA_Normal");
    b += absatz(QStringLiteral("Gesamter Vermögensbestand: ") + z.Vermoegensbestand.textMitEuro(), "BA_Sum");

    b += absatz(QStringLiteral("Analyse"), "BA_Heading");
    // Four mutually exclusive analysis texts: ledger with unknown start, ledger with known start,
    // no usable typed data, and typed data.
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
        // Without an entered end balance only a warning follows. The difference sentence appears
        // only when an end balance was entered.
        if (!z.HatEndbestand)
            b += absatz(QStringLiteral("Ein gesondert eingetragener Endbestand wurde nicht gefunden. Für die Bewertung "
                                       "wurde daher der rechnerische Endbestand verwendet."),
                        "BA_Warn");
        else
            b += absatz(QStringLiteral("Der im Datensatz eingetragene Endbestand beträgt ")
                            + z.EingetragenerEndbestand.textMitEuro()
                            + (RL_DifferenzZumVermoegen(z)
                                   ? QStringLiteral(". Die Differenz zwischen Vermögensbestand und Endbestand beträgt ")
                                   : QStringLiteral(". Die Differenz zum rechnerischen Endbestand beträgt "))
                            + z.Differenz.textMitEuro() + QStringLiteral("."),
                        diffStil);
    }

    b += absatz(QStringLiteral("Bewertung"), "BA_Heading");
    // The grading is computed from the same inputs that RechnungslegungErstellen later uses to
    // read its Hinweis, so document and message agree.
    const Bewertung bewertung = RechnungslegungBewertung(z, buchungen);
    b += BA_OdtAbsatz(bewertung.Text, bewertung.Stil);

    if (buchungen) {
        b += RechnungslegungAnhang(*buchungen);
    } else {
        // The records of the row layout are the single items; a year's record of the
        // column layout is the summary above and is not repeated with other figures.
        b += absatz(QStringLiteral("Einzelangaben aus der Rechnungslegung"), "BA_Heading");
        // In the column layout only the account lines are listed; in the row layout the single
        // rows come first, then the account lines.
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
    // Empty paragraphs leave space above each signature line; the 46 underscores give a line to
    // write on.
    b += absatz({}, "BA_Normal");
    b += absatz(QStringLiteral("Ort, Datum: ") + QString(46, QLatin1Char('_')), "BA_Normal");
    b += absatz({}, "BA_Normal");
    b += absatz(QStringLiteral("Unterschrift: ") + QString(46, QLatin1Char('_')), "BA_Normal");
    b += absatz(QStringLiteral("Betreuerin / Betreuer: ") + RL_WertOderStrich(a.BetreuerName), "BA_Normal");
    // With both parts empty, the trimmed join is just ",", and the line is skipped. With only one
    // part, that part is printed alone with no comma. With both parts, they are printed as
    // "street, postcode town".
    if (const QString anschrift = (a.BetreuerStrasse + QStringLiteral(", ") + a.BetreuerPlzOrt).trimmed();
        anschrift != QStringLiteral(","))
        b += absatz(QStringLiteral("Anschrift: ") + (a.BetreuerStrasse.isEmpty() || a.BetreuerPlzOrt.isEmpty()
                                                        ? a.BetreuerStrasse + a.BetreuerPlzOrt
                                                        : anschrift),
                    "BA_Normal");
    return b;
}

// Replaces the typed figures with the ledger's. Entered and computed end balance become equal, and
// HatEndbestand, HatDifferenz and HatDaten are all set. Grundstuecke and Wertpapiere keep their
// typed values and still count toward the asset total.
void RechnungslegungAusBuchungen(TRLZahlen &z, const akte::Abrechnung &a) {
    z.Anfangsbestand = a.anfangsbestand;
    z.Einnahmen = a.einnahmen;
    z.Ausgaben = a.ausgaben;
    z.RechnerischerEndbestand = a.endbestand;
    z.EingetragenerEndbestand = z.RechnerischerEndbestand;
    z.HatEndbestand = true;
    z.Konten = a.kontenEnde;
    z.Bargeld = a.bargeldEnde;
    z.Vermoegensbestand = a.kontenEnde + a.bargeldEnde + z.Grundstuecke + z.Wertpapiere;
    // The difference is asset total minus ledger end balance. For example, accounts 1000, cash 50,
    // land 0 and securities 200 give 1250; with a ledger end of 1050, the difference is 200.
    z.Differenz = z.Vermoegensbestand - a.endbestand;
    z.HatDifferenz = true;
    // Marking the figures as column layout makes RL_DifferenzZumVermoegen-based wording speak of
    // the asset total.
    z.Spaltenform = true;
    z.HatDaten = true;
    // Account lines are cleared because the ledger's own per-account section replaces them.
    z.Kontenzeilen.clear();
}

// Writes the appendix: for each account, a start line, a booking table with a sum row, category
// totals, transfers, an end line and the reconciliation; after that come totals over all accounts
// and the lists of pocket-money bookings and of bookings without receipt.
QString RechnungslegungAnhang(const akte::Abrechnung &a) {
    QString b;
    // A rough size estimate, 1024 characters plus 900 per booking in the period, to limit
    // reallocation while thousands of cells are appended.
    b.reserve(1024 + a.buchungenImZeitraum * 900);
    const QString von = tag(a.von), bis = tag(a.bis);
    b += absatz(QStringLiteral("Anlage: Buchungen vom ") + von + QStringLiteral(" bis ") + bis, "BA_Heading");
    // The header row is the same for every table and is built once, on first use.
    static const QString kopf = QStringLiteral("<table:table-row>") + zelle(QStringLiteral("Datum"))
                                + zelle(QStringLiteral("Beleg")) + zelle(QStringLiteral("Text"))
                                + zelle(QStringLiteral("Kategorie")) + zelle(QStringLiteral("Einnahme"))
                                + zelle(QStringLiteral("Ausgabe")) + zelle(QStringLiteral("Saldo"))
                                + QStringLiteral("</table:table-row>\n");
    // Numbers the tables Buchungen1, Buchungen2 and so on; it counts only accounts that have
    // bookings, so table names stay unique within the document.
    int tabelle = 0;
    for (const akte::KontoAbrechnung &k : a.konten) {
        b += absatz(k.anzeigename(), "BA_Heading");
        b += absatz(QStringLiteral("Anfangsbestand zu Beginn des ") + von + QStringLiteral(": ")
                        + (k.anfangBekannt ? k.anfangsbestand.textMitEuro() + QStringLiteral(" (") + k.anfangHerkunft
                                                 + QLatin1Char(')')
                                           : akte::kAnfangUnbekannt),
                    k.anfangBekannt ? "BA_Sum" : "BA_Warn");
        // An account without bookings gets no table, only its start, category, end and
        // reconciliation paragraphs.
        if (!k.buchungen.isEmpty()) {
            b += QStringLiteral("<table:table table:name=\"Buchungen%1\">"
                                "<table:table-column table:number-columns-repeated=\"7\"/>\n")
                     .arg(++tabelle);
            b += kopf;
            // The sums are collected row by row for this account's sum row; they cover this
            // account's bookings only.
            akte::Geld summeEin, summeAus;
            for (const akte::AbrechnungsBuchung &e : k.buchungen) {
                summeEin += e.einnahme;
                summeAus += e.ausgabe;
                QString beleg = e.belegNr;
                if (e.ohneBeleg)
                    beleg += beleg.isEmpty() ? QStringLiteral("ohne Beleg") : QStringLiteral(" (ohne Beleg)");
                b += QStringLiteral("<table:table-row>");
                // Seven cells, in the same order as the header row. The running saldo is left
                // blank when the account's start is unknown, since it would not reflect a known
                // balance.
                for (const QString &t : {tag(e.datum), beleg, e.text, e.kategorie, betragOderLeer(e.einnahme),
                                         betragOderLeer(e.ausgabe),
                                         k.anfangBekannt ? e.saldo.textMitEuro() : QString()})
                    zelleAnhaengen(b, t);
                b += QStringLiteral("</table:table-row>\n");
            }
            // The sum row fills only the label and the income and expense columns; the other cells
            // stay empty so the row keeps seven columns.
            b += QStringLiteral("<table:table-row>") + zelle(QStringLiteral("Summe")) + zelle({}) + zelle({})
                 + zelle({}) + zelle(summeEin.textMitEuro()) + zelle(summeAus.textMitEuro()) + zelle({})
                 + QStringLiteral("</table:table-row>\n</table:table>\n");
        }
        b += kategorienAbsaetze(k.kategorien);
        // The transfer line appears when either direction has a non-zero amount.
        if (!k.umbuchungenEin.istNull() || !k.umbuchungenAus.istNull())
            b += absatz(akte::kUmbuchung + QStringLiteral(": eingegangen ") + k.umbuchungenEin.textMitEuro()
                            + QStringLiteral(", abgegangen ") + k.umbuchungenAus.textMitEuro(),
                        "BA_Normal");
        b += absatz(QStringLiteral("Endbestand am ") + bis + QStringLiteral(": ")
                        + (k.anfangBekannt ? k.endbestand.textMitEuro() : akte::kAnfangUnbekannt),
                    k.anfangBekannt ? "BA_Sum" : "BA_Warn");
        // With a dated bank balance, the reconciliation shows bank, ledger and difference, in
        // warning style when the difference is non-zero; without one, a plain note says none was
        // entered.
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
    // Pocket-money bookings are listed separately with their total, as amounts the ward manages
    // personally.
    if (!a.barbetrag.isEmpty()) {
        b += absatz(QStringLiteral("Vom Betreuten selbst verwaltete Beträge (") + akte::kKategorieBarbetrag
                        + QStringLiteral("): ") + a.barbetragSumme.textMitEuro(),
                    "BA_Heading");
        b += buchungsListe(a.barbetrag);
    }
    // The heading names the receipt threshold and how many bookings above it lack a receipt; the
    // list below gives each one.
    if (!a.ohneBeleg.isEmpty()) {
        b += absatz(QStringLiteral("Buchungen über ") + a.belegGrenze.textMitEuro() + QStringLiteral(" ohne Beleg: ")
                        + QString::number(a.ohneBeleg.size()),
                    "BA_Heading");
        b += buchungsListe(a.ohneBeleg);
    }
    return b;
}

// One text line per stored account of the ward that has a balance; accounts without a balance, or
// for which akte::gehoertZu rejects the ward, are skipped.
QStringList RechnungslegungKontenzeilen(const QVector<akte::Konto> &konten, int betreuteId, const QDate &bis) {
    QStringList zeilen;
    for (const akte::Konto &k : konten) {
        if (!k.stand || !akte::gehoertZu(k.betreuteId, betreuteId))
            continue;
        // A KontoAbrechnung is filled only with naming fields, so the lines use the same display
        // name as the ledger appendix.
        akte::KontoAbrechnung name;
        name.art = k.art.simplified();
        name.bezeichnung = k.kreditinstitut.simplified();
        name.iban = k.iban.simplified();
        name.bank = k.bank.simplified();
        name.handkasse = k.istHandkasse();
        QString zeile = name.anzeigename() + QStringLiteral(": ") + k.stand->textMitEuro();
        // The balance date is shown when valid. It is marked as lying after the period only when
        // the period end is valid and the balance date is later than it.
        if (k.stichtag.isValid())
            zeile += QStringLiteral(" (Kontostand vom ") + tag(k.stichtag)
                     + (bis.isValid() && k.stichtag > bis ? QStringLiteral(", nach dem Ende des Zeitraums")
                                                          : QString())
                     + QLatin1Char(')');
        zeilen << zeile;
    }
    return zeilen;
}

// The stem is made file-name-safe as a whole, and the extension is added afterwards so it stays
// unchanged.
QString RechnungslegungDateiName(const QString &name, const QString &zeitraum) {
    return BA_DateiNameSicher(QStringLiteral("Rechnungslegung_") + name + QStringLiteral("_") + zeitraum)
           + QStringLiteral(".odt");
}

// Runs the whole report. Without a ward record or without an open, non-empty accounting dataset,
// it stops with a message before writing anything. `geschrieben` runs only after a file was
// written, once the PDF step reports back.
void RechnungslegungErstellen(const std::function<void()> &geschrieben) {
    if (!DataModule3) {
        messages().showMessage(QStringLiteral("DataModule3 ist nicht vorhanden."));
        return;
    }
    try {
        FinanzDokumentBeginnen();
        Dataset *betreute = BA_FindeCDS(QStringLiteral("cdsBetreute"));
        Dataset *gericht = BA_FindeCDS(QStringLiteral("cdsAmtsgericht"));
        Dataset *finanzen = BA_FindeCDS(QStringLiteral("cdsFinanzen"));
        Dataset *rechLegung = BA_FindeCDS(QStringLiteral("cdsRechLegung"));
        // The ward and the accounting dataset are required; the court and guardian datasets are
        // checked separately below and otherwise leave their fields empty.
        if (FinanzLeerOderZu(betreute)) {
            messages().showMessage(QStringLiteral("Kein aktueller Datensatz in cdsBetreute vorhanden."));
            return;
        }
        if (FinanzLeerOderZu(rechLegung)) {
            messages().showMessage(QStringLiteral("cdsRechLegung ist leer oder nicht geöffnet."));
            return;
        }
        // Each of the four datasets is passed to BA_CheckBrowseMode before any field is read.
        for (Dataset *ds : {betreute, gericht, finanzen, rechLegung})
            BA_CheckBrowseMode(ds);

        const int betreuteId = RL_Integer(betreute, {QStringLiteral("BetreuteID"), QStringLiteral("ID")});
        RechnungslegungAngaben a;
        a.Name = BA_NameZusammen(FinanzFeldText(betreute, {"Vorname", "cdsBetreuteVorname"}),
                                 FinanzFeldText(betreute, {"Nachname", "cdsBetreuteNachname"}),
                                 FinanzFeldText(betreute, {"Name", "Betreuter"}));
        // A fixed fallback name keeps the title, body and file name from having an empty name.
        if (a.Name.isEmpty())
            a.Name = QStringLiteral("Betreute Person");
        a.Strasse = FinanzFeldText(betreute, {"Strasse", "Straße", "Adresse", "cdsBetreuteStrasse"}).trimmed();
        a.PlzOrt = BA_ZeilePLZOrt(FinanzFeldText(betreute, {"PLZ", "cdsBetreutePLZ"}), FinanzFeldText(betreute, {"Ort", "cdsBetreuteOrt"}));
        a.Amtsgericht = FinanzFeldText(gericht, {"Name", "Amtsgericht", "cdsAmtsgerichtName"});
        a.Aktenzeichen =
            FinanzFeldText(gericht, {"NZS", "Aktenzeichen", "Geschaeftszeichen", "Geschäftszeichen", "cdsAmtsgerichtNZS"});
        a.Stichtag = FinanzFeldText(gericht, {"Stichtag", "cdsAmtsgerichtStichtag"});
        a.BerichtVon = FinanzFeldText(gericht, {"BerichtVon", "Von"});
        a.BerichtBis = FinanzFeldText(gericht, {"BerichtBis", "Bis"});
        a.Kreditinstitut = FinanzFeldText(finanzen, {"Kreditinstitut", "Bank", "Bankname"});
        a.Iban = FinanzFeldText(finanzen, {"IBAN"});
        a.Kontoverwaltung = FinanzFeldText(finanzen, {"KontoVerwaltung", "KtoVerwaltung", "Kontoverwaltung"});
        // Records chosen from the old drop-down hold its misspelt wording; the court reads it mended.
        if (a.Kontoverwaltung == QStringLiteral("Der Konto ist ein Sparkonto mit Speervermerk."))
            a.Kontoverwaltung = QStringLiteral("Das Konto ist ein Sparkonto mit Sperrvermerk.");
        a.Einwilligungsvorbehalt = FinanzFeldText(finanzen, {"EinwilligungsVorbehalt", "EinwVorbehalt", "Einwilligungsvorbehalt"});
        Dataset *betreuer = BA_FindeCDS(QStringLiteral("cdsUserDat"));
        if (!FinanzLeerOderZu(betreuer)) {
            a.BetreuerName = BA_NameZusammen(FinanzFeldText(betreuer, {"Vorname"}), FinanzFeldText(betreuer, {"Nachname"}), {});
            a.BetreuerStrasse = FinanzFeldText(betreuer, {"Strasse", "Straße"}).trimmed();
            a.BetreuerPlzOrt = BA_ZeilePLZOrt(FinanzFeldText(betreuer, {"PLZ"}), FinanzFeldText(betreuer, {"Ort"}));
        }

        TRLZahlen zahlen;
        // Without a court record, the report year is 0, so RL_SammleRechLegung falls back to the
        // most recent year, or to every record when the data has no years.
        RL_SammleRechLegung(rechLegung, betreuteId, zahlen, FinanzLeerOderZu(gericht) ? 0 : RL_Berichtsjahr(gericht));
        const akte::KontenSumme konten = KontenSummeFuerBetreute(betreuteId);
        // Both period days come from the court record; an invalid day on either side later keeps
        // the ledger from being used.
        const QDate von = FinanzLeerOderZu(gericht) ? QDate() : datumAus(gericht, "BerichtVon");
        const QDate bis = FinanzLeerOderZu(gericht) ? QDate() : datumAus(gericht, "BerichtBis");
        // The stored accounts are offered after the typed figures are gathered, because
        // RL_KontenUebernehmen decides by what those figures already contain. Passing the period
        // end lets balances dated later be marked.
        RL_KontenUebernehmen(zahlen, konten.summe,
                             RechnungslegungKontenzeilen(KontenLesen(*DataModule3, betreuteId), betreuteId, bis)
                                 .join(QLatin1Char('\n')));

        // The ledger is the source once the guardian keeps it (bookings put on accounts)
        // and it covers the court's period completely; older data keep their typed figures.
        std::optional<akte::Abrechnung> buchungen;
        QString hinweise;
        // The ledger is computed only for a valid, ordered period.
        if (von.isValid() && bis.isValid() && von <= bis) {
            akte::Abrechnung ab = AbrechnungAusBuchungen(*DataModule3, betreuteId, von, bis, BelegGrenze());
            // It replaces the typed figures only when at least one booking of the period is on an
            // account and the computation reports itself complete.
            if (ab.zugeordnetImZeitraum > 0 && ab.vollstaendig()) {
                RechnungslegungAusBuchungen(zahlen, ab);
                buchungen = std::move(ab);
            } else if (ab.zugeordnetImZeitraum > 0 || !ab.ohneKonto.isEmpty()) {
                hinweise += QStringLiteral("\n\nDie Buchungen wurden nicht verwendet, weil nicht jede Buchung des "
                                           "Zeitraums einem Konto zugeordnet ist und ein gültiges Datum hat; "
                                           "die Rechnungslegung zeigt die eingetragenen Zahlen.");
            }
        }

        const QDate heute = clockToday();
        // The period text comes from the court's fields as entered, not from the parsed dates, and
        // falls back to the gathered years.
        const QString zeitraum = RechnungslegungZeitraum(a.BerichtVon, a.BerichtBis, zahlen.Jahre, heute);
        const QString body = RechnungslegungInhalt(a, zahlen, zeitraum, heute, buchungen ? &*buchungen : nullptr);
        if (const QString hinweis = RechnungslegungBewertung(zahlen, buchungen ? &*buchungen : nullptr).Hinweis;
            !hinweis.isEmpty())
            hinweise += QStringLiteral("\n\nHinweis: ") + hinweis;
        // Each ledger problem is repeated as its own hint, in addition to the grading text inside
        // the document.
        if (buchungen)
            for (const QString &offen : RechnungslegungUnstimmigkeiten(*buchungen))
                hinweise += QStringLiteral("\n\nHinweis: ") + offen;

        // An empty path means the save dialog was cancelled; nothing is written and no message
        // appears.
        const QString pfad = OdtZielErfragen(QStringLiteral("Rechnungslegung als ODT speichern"),
                                             RechnungslegungDateiName(a.Name, zeitraum));
        if (pfad.isEmpty())
            return;
        OdtDokumentSchreiben(pfad, body);
        BA_OpenOdt(pfad);
        // The final message waits for the PDF; the window stays usable meanwhile.
        const QString text = QStringLiteral("Die Rechnungslegung wurde erstellt:\n") + pfad + hinweise;
        // The callback runs after this function has returned, so the message text and
        // `geschrieben` are captured by value; the PDF step's extra text is appended to the
        // message.
        PdfBeilegen(pfad, [text, geschrieben](const QString &zusatz) {
            messages().showMessage(text + zusatz);
            if (geschrieben)
                geschrieben();
        });
    } catch (const std::exception &e) {
        // Any standard exception from reading, computing or writing ends in a single error message
        // instead of leaving the function.
        messages().showMessage(QStringLiteral("Fehler beim Erstellen der Rechnungslegung:\n") + failureText(e));
    }
}
