#pragma once
// Derived values: the money helpers of the calculated fields, the account total of
// the current ward and the booking protocol's period filter with its totals.
// Money is read and written in whole cents (akte::Geld); the float fields are
// converted at this boundary only.
#include "akte/geld.h"

#include <QString>

#include <optional>

class Dataset;
class Field;

// A money field's value in cents; no value for a missing field or null. akte::GeldFehler for
// a value that is no amount.
std::optional<akte::Geld> GeldAusFeld(const Field *feld);
// The named field's value in cents; 0 for a null dataset, a missing field or null.
akte::Geld FeldAlsGeld(Dataset *dataSet, const QString &fieldName);
// Writes the value into the named field; false (nothing written) without such a field.
bool SetzeGeldfeld(Dataset *dataSet, const QString &fieldName, akte::Geld value);
// The total balance of the accounts cdsKonten shows (the current ward's), added up
// record by record in cents.
akte::Geld SummeKontenAusCdsKonten();
// The total balance of one ward's accounts, whatever cdsKonten shows at the moment.
akte::Geld SummeKontenDesBetreuten(int betreuteId);
// Whether the current record of the accounting dataset is its ward's most recent
// accounting year (true when no year tells the records apart).
bool IstJuengstesRechnungsjahr(Dataset *rechLegung, int betreuteId);
// Switches the booking filter and the three booking totals on and moves to the
// first booking.
void BuchgProtokAggregateUndFilterEinschalten();
