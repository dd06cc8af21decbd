#pragma once
// The accounting of a period from the ledger as the data module holds it, and its
// takeover into the accounting year's record (cdsRechLegung).
#include "akte/abrechnung.h"
#include "akte/rechnungszahlen.h"

#include <QDate>
#include <QStringList>
#include <QVector>

#include <optional>

class TDataModule3;

// The accounting of ward `betreuteId` for `von`..`bis` from the stored accounts,
// bookings and the guardian's own categories; bookings above `belegGrenze` without
// receipt are marked. No dataset's cursor, filter or display changes.
akte::Abrechnung AbrechnungAusBuchungen(const TDataModule3 &modul, int betreuteId, const QDate &von, const QDate &bis,
                                        akte::Geld belegGrenze = {});

// "Endbestand berechnen": the end balance of ward `betreuteId` (of every record for 0
// or less) from its accounting years, for the year in which the reporting period of its
// court record ends, else the most recent one; the total of the ward's stored accounts
// stands for the accounts. Nothing while the accounting dataset is closed.
std::optional<akte::EndbestandErgebnis> EndbestandBerechnen(const TDataModule3 &modul, int betreuteId);

// One figure of the year's record as the takeover would set it.
struct UebernahmeFeld {
    QString feld;                      // the field of cdsRechLegung
    std::optional<akte::Geld> bisher;  // what the record holds now (nothing: empty)
    akte::Geld neu;
    // A figure that is there and differs was typed by hand (or taken over before):
    // it is only replaced after it was named to the guardian.
    bool ersetztEingetragenes() const { return bisher && *bisher != neu; }
};

struct Uebernahme {
    int jahr = 0;            // the accounting year: the year of the period's end
    QString bezeichnung;     // the period's years as shown (akte::rechnungsjahrBezeichnung)
    bool neuerSatz = true;   // no record of that year yet
    QVector<UebernahmeFeld> felder;
    // "Einnahmen: 1.000,00 € → 14.919,24 €", one per figure typed before that changes.
    QStringList ersetzteAngaben() const;
};

// What taking `abrechnung` over would do to the ward's accounting record of its year.
Uebernahme UebernahmePlanen(const TDataModule3 &modul, int betreuteId, const akte::Abrechnung &abrechnung);

// Writes the planned figures into the year's record of cdsRechLegung (appends one when
// there is none); the record must be among those the dataset shows. Failures pass on.
void UebernahmeAusfuehren(TDataModule3 &modul, int betreuteId, const Uebernahme &uebernahme);

// The amount above which a booking of the accounting wants a receipt, as the guardian
// set it in the profile; 0 € when none is set (every booking wants one).
akte::Geld BelegGrenze();
// Keeps the amount in the data folder's settings file. An amount below zero is refused
// (AppError with a German text).
void BelegGrenzeSetzen(akte::Geld grenze);
