/*
 * Keeps each ward's task areas in a dataset of its own, created on the data module with an auto
 * key, the ward key and one memo text. The dataset is linked to the ward dataset and saved in its
 * own file in the data folder. AufgabenkreiseLesen reads the stored rows and returns one entry per
 * non-blank line.
 */
#include "aufgabenkreise.h"

#include "datamodule.h"
#include "fristendaten.h"
#include "dataset/dataset.h"
#include "dataset/rowtable.h"

namespace {
const QString kName = QStringLiteral("cdsAufgabenkreise");
} // namespace

void ErzeugeAufgabenkreiseDataset(TDataModule3 &modul) {
    Dataset *ds = EigenesDataset(modul, kName);
    FeldMitDefinition(ds, QStringLiteral("AufgabenkreisID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(ds, QStringLiteral("BetreuteID"), FieldType::Integer);
    FeldMitDefinition(ds, QStringLiteral("Aufgabenkreise"), FieldType::WideMemo);
    // The current ward's row; a new one takes the ward's key from the link.
    if (modul.dsBetreute) {
        ds->setIndexFieldNames(QStringLiteral("BetreuteID"));
        ds->setMasterFields(QStringLiteral("BetreuteID"));
        ds->setMasterSource(modul.dsBetreute);
    }
    EigeneDateiImDatenordner(ds);
}

Dataset *AufgabenkreiseDataset(const TDataModule3 &modul) {
    return modul.findChild<Dataset *>(kName, Qt::FindDirectChildrenOnly);
}

QStringList AufgabenkreiseLesen(const TDataModule3 &modul, int betreuteId) {
    QStringList kreise;
    const Dataset *ds = AufgabenkreiseDataset(modul);
    if (!ds || !ds->isActive() || betreuteId <= 0)
        return kreise;
    const int bid = ds->findFieldDef(QStringLiteral("BetreuteID"));
    const int text = ds->findFieldDef(QStringLiteral("Aufgabenkreise"));
    // A file lacking either column gives an empty list instead of reading the wrong field.
    if (bid < 0 || text < 0)
        return kreise;
    ds->forEachStored([&](const RowTable &t, size_t r) {
        qint64 id = 0;
        if (!t.readInt(r, bid, id) || id != betreuteId)
            return;
        // Each line is simplified and blank lines are dropped: "  Vermögenssorge \n\n Gesundheit"
        // gives two entries. Several rows of one ward are concatenated in stored order.
        for (const QString &zeile : t.value(r, text).toString().split(QLatin1Char('\n')))
            if (const QString k = zeile.simplified(); !k.isEmpty())
                kreise << k;
    });
    return kreise;
}
