#pragma once
// The accounting figures of one ward as its accounting years hold them (one record per
// year with Anfangsbestand, Einnahmen, ...), and what the end balance and the accounting
// for the court make of them: the figures are those of ONE accounting year, and every
// year's record gets a line with its own figures. The records are read elsewhere (from
// the data module); these are plain computations.
#include "abrechnung.h"
#include "fall.h"
#include "geld.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace akte {

// One record of the column layout: its year as written ("" none) and each figure it
// holds (none: the record has no such figure or holds nothing in it).
struct RechnungsjahrSatz {
    QString jahr;
    std::optional<Geld> anfangsbestand, einnahmen, ausgaben, konten, bargeld, grundstuecke, wertpapiere,
        vermoegensbestand, endbestand, differenz;
};

// What one accounting year's figures make: the end balance by computation (Anfangsbestand
// + Einnahmen − Ausgaben), the asset total (Konten + Bargeld + Wertpapiere + Grundstücke)
// and the year's "Differenz", asset total − end balance, as a year's record stores them.
struct Jahresabschluss {
    Geld endbestand, vermoegen, differenz;
};
Jahresabschluss jahresabschluss(Geld anfangsbestand, Geld einnahmen, Geld ausgaben, Geld konten, Geld bargeld,
                                Geld wertpapiere, Geld grundstuecke);

struct Rechnungszahlen {
    Geld Anfangsbestand;
    Geld Einnahmen;
    Geld Ausgaben;
    Geld Konten;
    Geld Bargeld;
    Geld Grundstuecke;
    Geld Wertpapiere;
    Geld Vermoegensbestand;
    Geld RechnerischerEndbestand;
    Geld EingetragenerEndbestand;
    Geld Differenz;
    bool HatEndbestand = false;
    bool HatDifferenz = false;
    bool HatDaten = false;
    int AnzahlSaetze = 0;
    QString Jahre;            // the years whose figures were collected, joined by ", "
    QStringList Einzelzeilen; // one plain line per record read (the document makes paragraphs of them)
    QStringList Kontenzeilen; // the stored accounts taken over: the explanation, then one line per account

    bool Spaltenform = false;       // read in the column layout
    QString Rechnungsjahr;          // column layout: the year of the figures ("" = every record)
    bool VermoegenGelesen = false;  // the asset total was a figure of its own in the data
};

// The calculated figures of a year's record: end balance = opening balance + income −
// expenses, asset total = accounts + cash + securities + real estate, difference = asset
// total − end balance (each figure that holds nothing counts 0). `kontenJetzt`, when
// given, stands for the year's account figure: the total of the ward's stored accounts,
// for the ward's most recent year, when it is not nothing.
void jahrBerechnen(Rechnungsjahr &jahr, std::optional<Geld> kontenJetzt);

// Notes a year in `Jahre` at its first appearance (trimmed; "" none).
void jahrMerken(Rechnungszahlen &zahlen, const QString &jahr);

// Adds one record's figures to `zahlen` and appends its line (with the figures of
// `zahlen` after the addition); `gefunden` tells whether the record held any figure.
void jahrAddieren(Rechnungszahlen &zahlen, const RechnungsjahrSatz &satz, bool &gefunden);

// The figures of the ward's records (added to `zahlen`), with the derived figures
// completed. Columns: the figures of the record whose year is `berichtsjahr`, or, when
// there is none, of the most recent year; without any year, of every record.
void rechnungszahlenAusJahren(Rechnungszahlen &zahlen, const QVector<RechnungsjahrSatz> &saetze, int berichtsjahr);
// The same from the accounting years of a case as the store reads them.
void rechnungszahlenAusJahren(Rechnungszahlen &zahlen, const QVector<Rechnungsjahr> &jahre, int berichtsjahr);

// The figures of the summary from the ledger's accounting: opening balance, income,
// expenses, end balance, accounts and cash at the period's end; securities and real
// estate stay as typed for the year.
void rechnungszahlenAusAbrechnung(Rechnungszahlen &zahlen, const Abrechnung &buchungen);

// The ward's stored accounts complete the figures (`summe` their total, `details` one
// line per account). Rows: taken over only when the rows name no account figure.
// Columns: the accounts replace the year's stored account figure, as the calculated
// asset total of the year does. Puts the explanation and the lines into Kontenzeilen.
// True when taken over.
bool kontenUebernehmen(Rechnungszahlen &zahlen, Geld summe, const QString &details);

// In the column layout the difference is that of the year's records: asset total
// minus end balance, not entered minus computed end balance.
bool differenzZumVermoegen(const Rechnungszahlen &zahlen);
// "Differenz: " or, for the difference to the asset total, what it compares.
QString differenzBeschriftung(const Rechnungszahlen &zahlen);

// ---- the end balance ("Endbestand berechnen")

struct EndbestandErgebnis {
    Geld Anfangsbestand;
    Geld Einnahmen;
    Geld Ausgaben;
    Geld RechnerischerEndbestand;
    Geld EingetragenerEndbestand;
    bool HatEndbestand = false;
    Geld Differenz;
    Geld Vermoegen;
    Geld Endbestand;          // the end balance used: entered when there is one, else computed
    QString Rechnungsjahr;    // column layout: the year of the figures
    QString DifferenzText = QStringLiteral("Differenz: "); // the label of the difference line
    QString Zusammenfassung;  // the text of the message
};

// The end balance with its summary text from the accounting year's figures;
// `kontenSumme` is the ward's stored accounts' total.
EndbestandErgebnis endbestandAusJahr(Rechnungszahlen zahlen, Geld kontenSumme);

} // namespace akte
