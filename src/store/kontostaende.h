#pragma once
// Dated balances of the ward's accounts, in a file of their own so that the accounts'
// file stays as older versions read it.
//
// "cdsKontostaende" (cdsKontostaende.xml), one row per balance:
//   SaldoID, BetreuteID, KontoID (the account's key), Datum, Tagesbeginn (true: the
//   balance before the day's bookings, as a statement's opening balance; false: at the
//   day's end), Betrag, Quelle (akte::kSaldoQuelle…). No field is sensitive.
#include "akte/fall.h"

class TDataModule3;
class Dataset;

void ErzeugeKontostaendeDataset(TDataModule3 &modul);
Dataset *KontostaendeDataset(const TDataModule3 &modul);

// The stored dated balances of ward `betreuteId` (every ward for 0 or less), in stored
// order; cursor and view stay.
QVector<akte::KontoSaldo> KontoSaldenLesen(const TDataModule3 &modul, int betreuteId);

// Keeps a balance; one of the same account, day, moment and source is replaced (a
// statement read twice keeps one). False when the account has no key.
bool KontoSaldoEintragen(TDataModule3 &modul, const akte::KontoSaldo &saldo);
