/*
 * Creates three datasets beside the booking protocol and finds them again by component name.
 * ErzeugeBuchungsZuordnungDatasets builds each one through EigenesDataset, adds its field
 * definitions with FeldMitDefinition and then gives it a file in the data folder. The three
 * getters look for a direct child of the module with that exact name, so they return null until
 * the creator has run.
 */
#include "buchungszuordnung.h"

#include "datafiles.h"
#include "datamodule.h"
#include "fristendaten.h"
#include "dataset/dataset.h"

namespace {

Dataset *finde(const TDataModule3 &modul, const char *name) {
    // Only the module's own children count, and findChild compares the object name with its letter
    // case, so a dataset of that name further down the tree is not found.
    return modul.findChild<Dataset *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

} // namespace

void ErzeugeBuchungsZuordnungDatasets(TDataModule3 &modul) {
    Dataset *z = EigenesDataset(modul, QStringLiteral("cdsBuchgZuordnung"));
    FeldMitDefinition(z, QStringLiteral("ZuordnungID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(z, QStringLiteral("BuchungID"), FieldType::Integer);
    FeldMitDefinition(z, QStringLiteral("KontoID"), FieldType::Integer);
    FeldMitDefinition(z, QStringLiteral("Kategorie"), FieldType::String, 60);
    FeldMitDefinition(z, QStringLiteral("Umbuchung"), FieldType::Boolean);
    FeldMitDefinition(z, QStringLiteral("GegenBuchungID"), FieldType::Integer);
    // Room for the protected form of the IBAN (sealed on disk like every bank datum).
    FeldMitDefinition(z, QStringLiteral("GegenIBAN"), FieldType::String, 1024);
    // Each dataset gets its file only after all of its field definitions are added.
    EigeneDateiImDatenordner(z);

    Dataset *b = EigenesDataset(modul, QStringLiteral("cdsBelege"));
    FeldMitDefinition(b, QStringLiteral("BelegID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(b, QStringLiteral("BuchungID"), FieldType::Integer);
    FeldMitDefinition(b, QStringLiteral("Datei"), FieldType::String, 255);
    FeldMitDefinition(b, QStringLiteral("Name"), FieldType::String, 255);
    EigeneDateiImDatenordner(b);

    Dataset *k = EigenesDataset(modul, QStringLiteral("cdsKategorien"));
    FeldMitDefinition(k, QStringLiteral("KategorieID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(k, QStringLiteral("Name"), FieldType::String, 60);
    FeldMitDefinition(k, QStringLiteral("Richtung"), FieldType::String, 10);
    EigeneDateiImDatenordner(k);
}

// These names must match the ones given at creation letter for letter; a misspelled name gives
// null and never throws.
Dataset *BuchungsZuordnungDataset(const TDataModule3 &modul) { return finde(modul, "cdsBuchgZuordnung"); }
Dataset *BelegeDataset(const TDataModule3 &modul) { return finde(modul, "cdsBelege"); }
Dataset *KategorienDataset(const TDataModule3 &modul) { return finde(modul, "cdsKategorien"); }
