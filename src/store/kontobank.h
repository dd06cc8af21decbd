#pragma once
// The bank of each of the ward's accounts, apart from the account's own name (which
// the accounts' file keeps in "Kreditinstitut", the column the window has always
// called "Kontobezeichnung"). In a file of its own, so that the accounts' file stays
// as older versions read it.
//
// "cdsKontoBank" (cdsKontoBank.xml), one row per account: KontoBankID, KontoID (the
// account's key), Bank. It follows the current account: a bank typed for it gets the
// account's key. No field is sensitive.
#include <QHash>
#include <QString>

class TDataModule3;
class Dataset;

void ErzeugeKontoBankDataset(TDataModule3 &modul);
Dataset *KontoBankDataset(const TDataModule3 &modul);

// The bank per account key (empty ones left out); cursor and view stay.
QHash<int, QString> KontoBanken(const TDataModule3 &modul);
