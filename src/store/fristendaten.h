#pragma once
// The statutory deadlines of the guardian that are kept beside the case files: the
// entries a guardian marked done or moved (derived entries are computed and need no
// row), and the guardian's own last filings (rows with ward key 0). The dataset has
// a file of its own, so that the case files and other programs reading them stay as
// they are. No field of it is sensitive.
#include "dataset/fieldtypes.h"

#include <QString>

class Dataset;
class TDataModule3;

// A stored definition and its field object, for the datasets with files of their own.
void FeldMitDefinition(Dataset *ds, const QString &name, FieldType type, int size = 0, bool readOnly = false);
// A dataset "cdsX" of the module with its source "dsX" and the relative file name
// "DATA\\cdsX.xml", for the datasets with files of their own.
Dataset *EigenesDataset(TDataModule3 &modul, const QString &name);
// Gives such a dataset its file in the data folder (the dataset's name with ".xml");
// when the folder fails it keeps the relative name, like the others.
void EigeneDateiImDatenordner(Dataset *ds);

// Creates "dsFristen" and "cdsFristen" as the module's last components, with their
// definitions and field objects, and gives the dataset its file "cdsFristen.xml" in
// the data folder. The load and save of all data then include it like the others.
void ErzeugeFristenDataset(TDataModule3 &modul);
