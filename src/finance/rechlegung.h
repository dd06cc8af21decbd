#pragma once
// The accounting figures of one ward, read from the accounting dataset as plain values
// and computed by the case model. Two layouts are understood, chosen once per dataset:
// - columns: one record per accounting year with Anfangsbestand, Einnahmen, ... (the
//   program's own cdsRechLegung); the figures are those of ONE accounting year, and
//   every year's record gets a line with its own figures;
// - rows: one record per line with amount, category, area, text and year; every row
//   of the ward counts.
#include "akte/rechnungszahlen.h"

#include <QString>
#include <QStringList>

class Dataset;
class Field;

// The figures and their computation are the case model's (akte/rechnungszahlen.h);
// this reads them from the accounting dataset.
using TRLZahlen = akte::Rechnungszahlen;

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
// moving the cursor, into plain values (a pending edit is posted first); the
// computation is akte::rechnungszahlenAusJahren or akte::rechnungszahlenAusZeilen.
void RL_SammleRechLegung(Dataset *dataSet, int betreuteId, TRLZahlen &zahlen, int berichtsjahr = 0);

// The ward's stored accounts complete the figures (`summe` their total, `details` one
// line per account). Rows: taken over only when the rows name no account figure.
// Columns: the accounts replace the year's stored account figure, as the calculated
// asset total of the year does. Puts the explanation and the lines into Kontenzeilen. True when taken over.
bool RL_KontenUebernehmen(TRLZahlen &zahlen, akte::Geld summe, const QString &details);

// The year of the reporting period's end of the court record ("BerichtBis"), 0 when none.
int RL_Berichtsjahr(Dataset *amtsgericht);
