#pragma once
// Derived values: the money helpers of the calculated fields, the account total of
// the current ward and the booking protocol's period filter with its totals.
#include <QString>

class Dataset;

// The named field's value as a number; 0 for a null dataset, a missing field or null.
double FeldAlsGeld(Dataset *dataSet, const QString &fieldName);
// Writes the value into the named field; false (nothing written) without such a field.
bool SetzeGeldfeld(Dataset *dataSet, const QString &fieldName, double value);
// The total balance of the accounts cdsKonten shows (the current ward's): the
// aggregate when it has a value, otherwise added up record by record.
double SummeKontenAusCdsKonten();
// The total balance of one ward's accounts, whatever cdsKonten shows at the moment.
double SummeKontenDesBetreuten(int betreuteId);
// Whether the current record of the accounting dataset is its ward's most recent
// accounting year (true when no year tells the records apart).
bool IstJuengstesRechnungsjahr(Dataset *rechLegung, int betreuteId);
// Switches the booking filter and the three booking totals on and moves to the
// first booking.
void BuchgProtokAggregateUndFilterEinschalten();
