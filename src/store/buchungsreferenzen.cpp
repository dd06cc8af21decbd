#include "buchungsreferenzen.h"

#include "datafiles.h"
#include "datamodule.h"
#include "fristendaten.h"
#include "dataset/datapacket.h"
#include "dataset/dataset.h"


void ErzeugeBuchungsReferenzDataset(TDataModule3 &modul) {
    auto *quelle = new DataSource(&modul, QStringLiteral("dsBuchgReferenz"));
    auto *ds = new Dataset(&modul, QStringLiteral("cdsBuchgReferenz"));
    ds->setFileName(QStringLiteral("DATA\\cdsBuchgReferenz.xml"));
    FeldMitDefinition(ds, QStringLiteral("ReferenzID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(ds, QStringLiteral("BuchungID"), FieldType::Integer);
    FeldMitDefinition(ds, QStringLiteral("BankReferenz"), FieldType::String, 40);
    FeldMitDefinition(ds, QStringLiteral("EndToEndReferenz"), FieldType::String, 40);
    quelle->setDataSet(ds);
    try {
        SetPortableFileName(ds, QStringLiteral("cdsBuchgReferenz.xml"));
    } catch (const std::exception &) {
        // The dataset keeps the relative file name, like the others when the folder fails.
    }
}

Dataset *BuchungsReferenzDataset(TDataModule3 &modul) {
    return modul.findChild<Dataset *>(QStringLiteral("cdsBuchgReferenz"), Qt::FindDirectChildrenOnly);
}

QHash<int, QStringList> BuchungsReferenzen(TDataModule3 &modul) {
    QHash<int, QStringList> result;
    Dataset *ds = BuchungsReferenzDataset(modul);
    if (!ds || !ds->isActive())
        return result;
    const DataPacket p = ds->toPacket();
    int cId = -1;
    QList<int> cRef;
    for (int i = 0; i < p.fields.size(); ++i) {
        if (p.fields[i].name == QLatin1String("BuchungID"))
            cId = i;
        else if (p.fields[i].name == QLatin1String("BankReferenz") || p.fields[i].name == QLatin1String("EndToEndReferenz"))
            cRef << i;
    }
    if (cId < 0)
        return result;
    for (const auto &row : p.rows) {
        const int id = row.value(cId).toInt();
        for (int c : std::as_const(cRef)) {
            const QString ref = row.value(c).toString().trimmed();
            if (id > 0 && !ref.isEmpty())
                result[id] << ref;
        }
    }
    return result;
}
