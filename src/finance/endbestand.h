#pragma once
// "Endbestand berechnen": the current ward's accounting figures, the end balance
// written back, and a short summary; the window shows it.
#include "rechlegung.h"

#include <QString>

#include <optional>
#include <utility>

class Dataset;

// The result and the row sums are the case model's (akte/rechnungszahlen.h).
using EndbestandErgebnis = akte::EndbestandErgebnis;
using EndbestandZeilen = akte::EndbestandZeilen;

// The plain computations, with the summary text: from the accounting year's figures
// of the program's layout, or from the row sums; `kontenSumme` is the ward's stored
// accounts' total (akte::endbestandAusJahr, akte::endbestandAusZeilen).
inline EndbestandErgebnis EndbestandAusJahr(TRLZahlen zahlen, akte::Geld kontenSumme) {
    return akte::endbestandAusJahr(std::move(zahlen), kontenSumme);
}
inline EndbestandErgebnis EndbestandAusZeilen(EndbestandZeilen summen, akte::Geld kontenSumme) {
    return akte::endbestandAusZeilen(summen, kontenSumme);
}

// The command's work on `rechLegung`: the records it shows are read into plain values
// and computed as above. A dataset with the row fields Status and Betrag (and Bereich)
// is added up by its category words; any other,
// such as the program's own column layout, is read as the accounting report reads it,
// for the accounting year (the year of `berichtsjahr`, else the most recent). The ward's stored accounts count when the
// accounting names none. The end balance used is written into a writable field
// "Endbestand" of the ward's stored rows, or of the ward's records of the accounting
// year. The figures are read without moving the cursor; for writing, filter, link,
// order and position are set aside and put back, also when it fails. Failures pass on.
EndbestandErgebnis RechLegungBerechnen(Dataset *rechLegung, int betreuteId, int berichtsjahr);

// The command on the data module's cdsRechLegung for the current ward: nothing without
// an open accounting dataset; otherwise the result, whose end balance and summary the
// window shows. Failures pass on.
std::optional<EndbestandErgebnis> BerechneRechLegung();

// The button: BerechneRechLegung, then every dataset is saved (the save reports its
// own failures).
std::optional<EndbestandErgebnis> EndbestandBerechnenUndSpeichern();
