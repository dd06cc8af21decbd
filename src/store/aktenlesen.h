#pragma once
// The case records of the data module as plain values (akte/fall.h), read from what
// the datasets store: no dataset's cursor, filter, link or display changes, and a
// record being edited counts as last posted.
#include "akte/briefkopf.h"
#include "akte/fall.h"
#include "akte/konten.h"
#include "akte/vermoegen.h"

class TDataModule3;

// The records of ward `betreuteId` (records naming no ward included), or of every
// ward for 0 or less. A dataset that is closed or missing gives no records; a field
// its file does not hold stays empty.
akte::Bestand AkteLesen(const TDataModule3 &modul, int betreuteId);
// The wards, their court records and residences alone, as AkteLesen reads them (no
// accounts, no bookings).
akte::Bestand StammdatenLesen(const TDataModule3 &modul, int betreuteId);
// The letterhead of ward `betreuteId`: the ward, its court record (the first that names
// it) and the guardian from the current records of profile and login, the one signed
// in. For 0 or less the guardian, and the name and birthday of the current ward
// record when that has no key.
akte::Briefkopf BriefkopfLesen(const TDataModule3 &modul, int betreuteId);
// The same from the program's data module (nothing without one).
akte::Bestand AkteLesen(int betreuteId);

// The accounts or the assets alone, as AkteLesen reads them.
QVector<akte::Konto> KontenLesen(const TDataModule3 &modul, int betreuteId);
QVector<akte::Vermoegenswert> VermoegenLesen(const TDataModule3 &modul, int betreuteId);
// The accounting years, their calculated figures (end balance, asset total, difference)
// as the dataset calculates them now.
QVector<akte::Rechnungsjahr> RechnungsjahreLesen(const TDataModule3 &modul, int betreuteId);
// The bookings with what the ledger keeps beside them (account, category, receipts).
QVector<akte::Buchung> BuchungenLesen(const TDataModule3 &modul, int betreuteId);

// The account total of ward `betreuteId` (akte::kontenSumme) over the stored accounts
// of all wards, whatever the filter in force; nothing while the accounts dataset of
// the program's data module shows no record.
akte::KontenSumme KontenSummeFuerBetreute(int betreuteId);

// The assets of ward `betreuteId` (akte::vermoegenBerechnen) from the program's data
// module, as the "Vermögen" tab, the asset statement and the AI prompt show them.
akte::Vermoegen VermoegenFuerBetreute(int betreuteId);
