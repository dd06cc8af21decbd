#include "kontobank.h"

#include "datamodule.h"
#include "fristendaten.h"
#include "dataset/dataset.h"
#include "dataset/rowtable.h"

namespace {
const QString kName = QStringLiteral("cdsKontoBank");
} // namespace

void ErzeugeKontoBankDataset(TDataModule3 &modul) {
    Dataset *ds = EigenesDataset(modul, kName);
    FeldMitDefinition(ds, QStringLiteral("KontoBankID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(ds, QStringLiteral("KontoID"), FieldType::Integer);
    FeldMitDefinition(ds, QStringLiteral("Bank"), FieldType::String, 80);
    // The current account's row; a new one takes the account's key from the link.
    if (modul.dsKonten) {
        ds->setIndexFieldNames(QStringLiteral("KontoID"));
        ds->setMasterFields(QStringLiteral("KontoID"));
        ds->setMasterSource(modul.dsKonten);
    }
    EigeneDateiImDatenordner(ds);
}

Dataset *KontoBankDataset(const TDataModule3 &modul) {
    return modul.findChild<Dataset *>(kName, Qt::FindDirectChildrenOnly);
}

QHash<int, QString> KontoBanken(const TDataModule3 &modul) {
    QHash<int, QString> banken;
    const Dataset *ds = KontoBankDataset(modul);
    if (!ds || !ds->isActive())
        return banken;
    const int kid = ds->findFieldDef(QStringLiteral("KontoID")), bank = ds->findFieldDef(QStringLiteral("Bank"));
    if (kid < 0 || bank < 0)
        return banken;
    ds->forEachStored([&](const RowTable &t, size_t r) {
        qint64 id = 0;
        const QString name = t.value(r, bank).toString().simplified();
        if (t.readInt(r, kid, id) && id > 0 && !name.isEmpty())
            banken.insert(int(id), name);
    });
    return banken;
}
