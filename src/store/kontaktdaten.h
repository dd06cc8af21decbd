#pragma once
// The contact log ("cdsKontakte", file cdsKontakte.xml), in a file of its own so that
// the case files stay as older versions read them. One row per contact:
//   KontaktID, BetreuteID, Zeitpunkt (date and time), Art (one of akte::kontaktArten),
//   MitWem (with whom), Ort (place), Dauer (minutes), Kilometer (driven), Notiz.
// A row that akte::kontaktPruefen refuses is not posted: the post raises an AppError
// with the German reason and the row stays in edit.
#include "akte/berichte.h"
#include "akte/kontakte.h"

class Dataset;
class TDataModule3;

// Creates "dsKontakte" and "cdsKontakte" as components of the module, with their
// definitions, field objects, the check at posting and the file in the data folder.
void ErzeugeKontakteDataset(TDataModule3 &modul);
// The module's contact log; null before it is created.
Dataset *KontakteDataset(const TDataModule3 &modul);

// Appends `kontakt` to the log and posts it (a record being edited is posted first).
// AppError with the German reason when it is refused; then nothing is added.
void KontaktEintragen(TDataModule3 &modul, const akte::Kontakt &kontakt);

// The record being edited (or the current one) as a contact.
akte::Kontakt KontaktAusSatz(const Dataset &ds);

// The stored contacts of ward `betreuteId` (every ward for 0 or less), whatever the
// filter in force; a record being edited counts as last posted.
QVector<akte::Kontakt> KontakteLesen(const TDataModule3 &modul, int betreuteId);

// The day of the ward's last report to the court: the latest done date of its initial
// or yearly report among the deadlines; invalid when none is marked done.
QDate LetzterBerichtAm(const TDataModule3 &modul, int betreuteId);
// The contacts of the ward after the last report (all of them when there is none).
QVector<akte::Kontakt> KontakteSeitLetztemBericht(const TDataModule3 &modul, int betreuteId);

// The reports' data of ward `betreuteId`, read from the module.
akte::Anfangsbericht AnfangsberichtLesen(const TDataModule3 &modul, int betreuteId, const QDate &heute);
akte::Jahresbericht JahresberichtLesen(const TDataModule3 &modul, int betreuteId);
