/*
 * Decides which dataset fields hold bank or login data, from a fixed catalogue keyed by
 * upper-cased dataset name and normalised field name. A dataset is checked through both its fields
 * and its field definitions, and protected values are recognised by their prefix alone.
 */
#include "protect.h"

#include "dataset/dataset.h"

#include <QHash>
#include <QSet>

// Spaces and underscores anywhere are dropped, so " Giro_Iban " becomes "GIROIBAN" and matches the
// catalogue entry.
QString FeldNameNormalisiert(const QString &name) {
    QString n = name.trimmed().toUpper();
    n.remove(QLatin1Char(' '));
    n.remove(QLatin1Char('_'));
    return n;
}

bool IstSensiblesFeldName(const QString &datasetName, const QString &fieldName) {
    static const QHash<QString, QSet<QString>> catalogue = {
        {"CDSFINANZEN", {"BIC", "LOGINNAME", "LOGINPASSWORT", "GIROIBAN", "SPARIBAN", "TGIBAN"}},
        {"CDSKONTEN", {"IBAN", "BIC"}},
        {"CDSLOGIN", {"BENUTZER", "PASSWORTHASH", "BIC", "IBAN"}},
        {"CDSEINRICHTUNG", {"VERWAHRIBAN"}},
        // The counterparty's IBAN of an imported booking, kept for the category suggestion.
        {"CDSBUCHGZUORDNUNG", {"GEGENIBAN"}},
    };
    // An unknown dataset name finds no entry and yields false for every field.
    const auto it = catalogue.constFind(datasetName.trimmed().toUpper());
    return it != catalogue.constEnd() && it->contains(FeldNameNormalisiert(fieldName));
}

const QStringList &SensibleDatasetNamen() {
    static const QStringList namen = {QStringLiteral("cdsFinanzen"), QStringLiteral("cdsKonten"),
                                      QStringLiteral("cdsLogin"), QStringLiteral("cdsEinrichtung"),
                                      QStringLiteral("cdsBuchgZuordnung")};
    return namen;
}

bool CdsHatSensibleFelder(const Dataset *dataset) {
    if (!dataset)
        return false;
    const QString name = dataset->name();
    for (const Field *f : dataset->fields())
        if (IstSensiblesFeldName(name, f->fieldName()))
            return true;
    // A name that appears only among the definitions still marks the dataset as sensitive.
    for (const FieldDef &def : dataset->fieldDefs())
        if (IstSensiblesFeldName(name, def.name))
            return true;
    return false;
}

// Only the prefix is checked; the Base64 after it is not read here.
bool IstVerschluesseltText(const QString &value) { return value.startsWith(ENC_PREFIX); }
