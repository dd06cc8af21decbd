#pragma once
// The accounting figures of one ward, gathered from the accounting dataset. Two
// layouts are understood, chosen once per dataset:
// - columns: one record per accounting year with Anfangsbestand, Einnahmen, ... (the
//   program's own cdsRechLegung); the figures are those of ONE accounting year, and
//   every year's record gets a line with its own figures;
// - rows: one record per line with amount, category, area, text and year; every row
//   of the ward counts.
#include "akte/geld.h"

#include <QString>
#include <QStringList>

class Dataset;
class Field;

struct TRLZahlen {
    akte::Geld Anfangsbestand;
    akte::Geld Einnahmen;
    akte::Geld Ausgaben;
    akte::Geld Konten;
    akte::Geld Bargeld;
    akte::Geld Grundstuecke;
    akte::Geld Wertpapiere;
    akte::Geld Vermoegensbestand;
    akte::Geld RechnerischerEndbestand;
    akte::Geld EingetragenerEndbestand;
    akte::Geld Differenz;
    bool HatEndbestand = false;
    bool HatDifferenz = false;
    bool HatDaten = false;
    int AnzahlSaetze = 0;
    QString Jahre;      // the years whose figures were collected, joined by ", "
    QStringList Einzelzeilen; // one plain line per record read (the document makes paragraphs of them)
    QStringList Kontenzeilen; // the stored accounts taken over: the explanation, then one line per account

    bool Spaltenform = false;       // read in the column layout
    QString Rechnungsjahr;          // column layout: the year of the figures ("" = every record)
    bool VermoegenGelesen = false;  // the asset total was a figure of its own in the data
};

// ---- candidate names
const QStringList &RL_SpaltenTest();   // a field of these names means the column layout
const QStringList &RL_JahrNamen();

// ---- readers (never raise)
Field *RL_Feld(Dataset *dataSet, const QStringList &names);
bool RL_PasstZuBetreute(Dataset *dataSet, int betreuteId);
QString RL_Text(Dataset *dataSet, const QStringList &names);
// A field's amount in whole cents: the one place where a float field becomes money.
bool RL_Zahl(Dataset *dataSet, const QStringList &names, akte::Geld &wert);
int RL_Integer(Dataset *dataSet, const QStringList &names);

// ---- texts
// The trimmed text, or an em dash when it is empty.
QString RL_WertOderStrich(const QString &text);

// In the program's column layout the difference is that of the year's records: asset
// total minus end balance, not entered minus computed end balance.
bool RL_DifferenzZumVermoegen(const TRLZahlen &zahlen);
// "Differenz: " or, for the difference to the asset total, what it compares.
QString RL_DifferenzBeschriftung(const TRLZahlen &zahlen);

// ---- gathering
void RL_JahrMerken(TRLZahlen &zahlen, const QString &jahr);
// Reads the current record in the column layout: adds its figures to `zahlen` and
// appends its line (with the figures of `zahlen` after the addition).
void RL_SammleAusBreiterStruktur(Dataset *dataSet, TRLZahlen &zahlen, bool &gefunden);
// Reads the current record in the row layout; a record without amount is skipped.
void RL_SammleAusZeilenStruktur(Dataset *dataSet, TRLZahlen &zahlen, bool &gefunden);
// Gathers every record of the ward (all records for a key of 0 or less) and completes
// the derived figures. Column layout: the figures are those of the record whose year is
// `berichtsjahr`, or, when there is none, of the most recent year; without any year in
// the data, of every record. The records are read where they are shown, without
// moving the cursor; a pending edit is posted first.
void RL_SammleRechLegung(Dataset *dataSet, int betreuteId, TRLZahlen &zahlen, int berichtsjahr = 0);

// The ward's stored accounts complete the figures (`summe` their total, `details` one
// line per account). Rows: taken over only when the rows name no account figure.
// Columns: the accounts replace the year's stored account figure, as the calculated
// asset total of the year does. Puts the explanation and the lines into Kontenzeilen. True when taken over.
bool RL_KontenUebernehmen(TRLZahlen &zahlen, akte::Geld summe, const QString &details);

// The year of the reporting period's end of the court record ("BerichtBis"), 0 when none.
int RL_Berichtsjahr(Dataset *amtsgericht);
