#pragma once
// The guardian's tasks for a ward as the court's order names them ("Aufgabenkreise":
// Vermögenssorge, Gesundheitssorge, Aufenthaltsbestimmung, ...), as the guardian types
// them, one a line. In a file of its own, so that the wards' file stays as older
// versions read it.
//
// "cdsAufgabenkreise" (cdsAufgabenkreise.xml), one row per ward: AufgabenkreisID,
// BetreuteID, Aufgabenkreise. It follows the current ward: text typed for it gets the
// ward's key. No field is sensitive.
#include <QStringList>

class TDataModule3;
class Dataset;

void ErzeugeAufgabenkreiseDataset(TDataModule3 &modul);
Dataset *AufgabenkreiseDataset(const TDataModule3 &modul);

// The ward's tasks, one an entry, blank lines left out; cursor and view stay.
QStringList AufgabenkreiseLesen(const TDataModule3 &modul, int betreuteId);
