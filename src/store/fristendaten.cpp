#include "fristendaten.h"

#include "datafiles.h"
#include "datamodule.h"
#include "dataset/dataset.h"

void FeldMitDefinition(Dataset *ds, const QString &name, FieldType type, int size, bool readOnly) {
    ds->addFieldDef(name, type, size);
    ds->fieldDefs().last().readOnly = readOnly;
    auto *f = new Field(ds, name, type, size, FieldKind::Data, ds->name() + name);
    if (readOnly)
        f->setReadOnly(true);
}

Dataset *EigenesDataset(TDataModule3 &modul, const QString &name) {
    auto *quelle = new DataSource(&modul, QStringLiteral("ds") + name.mid(3));
    auto *ds = new Dataset(&modul, name);
    ds->setFileName(QStringLiteral("DATA\\") + name + QStringLiteral(".xml"));
    quelle->setDataSet(ds);
    return ds;
}

void EigeneDateiImDatenordner(Dataset *ds) {
    try {
        SetPortableFileName(ds, ds->name() + QStringLiteral(".xml"));
    } catch (const std::exception &) {
        // The dataset keeps the relative file name, like the others when the folder fails.
    }
}

void ErzeugeFristenDataset(TDataModule3 &modul) {
    modul.dsFristen = new DataSource(&modul, QStringLiteral("dsFristen"));
    modul.cdsFristen = new Dataset(&modul, QStringLiteral("cdsFristen"));
    Dataset *ds = modul.cdsFristen;
    ds->setFileName(QStringLiteral("DATA\\cdsFristen.xml"));
    FeldMitDefinition(ds, QStringLiteral("FristID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(ds, QStringLiteral("BetreuteID"), FieldType::Integer);
    FeldMitDefinition(ds, QStringLiteral("Art"), FieldType::String, 40);
    // The computed due date the row belongs to; empty for the guardian's own filings.
    FeldMitDefinition(ds, QStringLiteral("Bezug"), FieldType::Date);
    FeldMitDefinition(ds, QStringLiteral("Faellig"), FieldType::Date);
    FeldMitDefinition(ds, QStringLiteral("Erledigt"), FieldType::Date);
    FeldMitDefinition(ds, QStringLiteral("Notiz"), FieldType::String, 250);
    modul.dsFristen->setDataSet(ds);
    try {
        SetPortableFileName(ds, QStringLiteral("cdsFristen.xml"));
    } catch (const std::exception &) {
        // The dataset keeps the relative file name, like the others when the folder fails.
    }
}
