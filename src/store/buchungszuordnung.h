#pragma once
// What the ledger keeps beside each booking, in files of their own so that the
// booking file stays as older versions read it. No field here is sensitive.
//
// "cdsBuchgZuordnung" (cdsBuchgZuordnung.xml), one row per booking:
//   ZuordnungID, BuchungID (the booking's ID), KontoID (the ward's account record,
//   0 or empty: none), Kategorie (empty: "ohne Kategorie"), Umbuchung (a transfer
//   between the ward's own accounts), GegenBuchungID (the booking of the transfer's
//   other side, e.g. the cash-book entry of a withdrawal), GegenIBAN (the
//   counterparty's IBAN of a booking imported from a statement, from which the import
//   suggests the category of later ones).
// "cdsBelege" (cdsBelege.xml), one row per receipt file:
//   BelegID, BuchungID, Datei (path relative to the data folder, e.g.
//   "Betreute/12/Belege/2026/R-4711.pdf"), Name (the file's original name).
// "cdsKategorien" (cdsKategorien.xml), the categories the guardian added:
//   KategorieID, Name, Richtung ("Einnahme" or "Ausgabe").
class TDataModule3;
class Dataset;

// Creates the three datasets as components of the module, with their definitions,
// field objects and files in the data folder; the load and save of all data then
// include them like the others.
void ErzeugeBuchungsZuordnungDatasets(TDataModule3 &modul);

// The module's datasets of that name; null before they are created.
Dataset *BuchungsZuordnungDataset(const TDataModule3 &modul);
Dataset *BelegeDataset(const TDataModule3 &modul);
Dataset *KategorienDataset(const TDataModule3 &modul);
