#pragma once
// "Endbestand berechnen": the current ward's accounting figures, the end balance
// written back, and a short summary; the window shows it.
#include "rechlegung.h"

#include <QString>

#include <optional>

class Dataset;

struct EndbestandErgebnis {
    akte::Geld Anfangsbestand;
    akte::Geld Einnahmen;
    akte::Geld Ausgaben;
    akte::Geld RechnerischerEndbestand;
    akte::Geld EingetragenerEndbestand;
    bool HatEndbestand = false;
    akte::Geld Differenz;
    akte::Geld Vermoegen;
    akte::Geld Endbestand;    // the end balance used: entered when there is one, else computed
    QString Rechnungsjahr;    // column layout: the year of the figures
    QString DifferenzText = QStringLiteral("Differenz: "); // the label of the difference line
    QString Zusammenfassung;  // the text of the message
};

// The sums of the row layout by category word.
struct EndbestandZeilen {
    akte::Geld anfang, einnahmen, ausgaben, ende, vermoegen;
    bool endeGesehen = false, kontoGesehen = false;
};

// The plain computations, with the summary text: from the accounting year's figures
// of the program's layout, or from the row sums; `kontenSumme` is the ward's stored
// accounts' total.
EndbestandErgebnis EndbestandAusJahr(TRLZahlen zahlen, akte::Geld kontenSumme);
EndbestandErgebnis EndbestandAusZeilen(EndbestandZeilen summen, akte::Geld kontenSumme);

// The computation on `rechLegung` (the records it shows). A dataset with the row
// fields Status and Betrag (and Bereich) is added up by its category words; any other,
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
