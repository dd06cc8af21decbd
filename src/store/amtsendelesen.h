#pragma once
// The end of the office as the case file holds it: what the closing documents show of
// a ward, read once, and the marks the end leaves in the case (the ward no longer
// active, the end of office in the fee facts, so deadlines and fees stop at it;
// nothing is deleted). The command that writes the documents is app/amtsendedialog.h.
#include "akte/amtsende.h"

#include <QDate>
#include <QList>
#include <QString>

class TDataModule3;

// The current ward of the data module; 0 when none is chosen.
int AmtsendeBetreuter(const TDataModule3 &modul);

// Why the current ward's office cannot be ended now (no ward, already ended); empty
// when it can. For the window before it asks for reason and date.
QString BetreuungBeendenHindernis(const TDataModule3 &modul);

struct AmtsendeAkte {
    QString hindernis;   // why the office cannot end on `ende` (no date, in the future, before the appointment)
    AmtsendeWerte werte; // everything but the letterhead (court, file number, sender)
};
// What the closing documents of ward `betreuteId` show for an end on `ende`, written
// on `heute`: the last report filed, the changes since, the contacts, the report notes,
// the assets and accounts on the last day of office and the closing accounts since the
// last accounting filed.
AmtsendeAkte AmtsendeLesen(const TDataModule3 &modul, int betreuteId, AmtsendeGrund grund, QDate ende, QDate heute);

// Marks the end in the case: an earlier end entered by hand gives way to this one
// (its reason kept with it), and the ward is no longer active.
void AmtsendeEintragen(TDataModule3 &modul, int betreuteId, AmtsendeGrund grund, QDate ende);
