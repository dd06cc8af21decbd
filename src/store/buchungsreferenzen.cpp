/*
 * Keeps bank and end-to-end references of bookings in a dataset of its own, cdsBuchgReferenz,
 * filed in the data folder. ErzeugeBuchungsReferenzDataset creates it on the module.
 * BuchungsReferenzDataset finds it among the module's direct children by that name, and gives null
 * before it exists. BuchungsReferenzen collects the stored references by booking ID.
 */
#include "buchungsreferenzen.h"

#include "datafiles.h"
#include "datamodule.h"
#include "fristendaten.h"
#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "dataset/rowtable.h"

#include <algorithm>


void ErzeugeBuchungsReferenzDataset(TDataModule3 &modul) {
    Dataset *ds = EigenesDataset(modul, QStringLiteral("cdsBuchgReferenz"));
    FeldMitDefinition(ds, QStringLiteral("ReferenzID"), FieldType::AutoInc, 0, true);
    FeldMitDefinition(ds, QStringLiteral("BuchungID"), FieldType::Integer);
    FeldMitDefinition(ds, QStringLiteral("BankReferenz"), FieldType::String, 40);
    FeldMitDefinition(ds, QStringLiteral("EndToEndReferenz"), FieldType::String, 40);
    EigeneDateiImDatenordner(ds);
}

Dataset *BuchungsReferenzDataset(TDataModule3 &modul) {
    return modul.findChild<Dataset *>(QStringLiteral("cdsBuchgReferenz"), Qt::FindDirectChildrenOnly);
}

QHash<int, QStringList> BuchungsReferenzen(TDataModule3 &modul) {
    QHash<int, QStringList> result;
    const Dataset *ds = BuchungsReferenzDataset(modul);
    // With no dataset or an inactive one, the result is an empty map rather than an error.
    if (!ds || !ds->isActive())
        return result;
    // Read in place: the file grows with every import, a copy of it as a packet
    // would cost each preview more than the comparison.
    const int cId = ds->findFieldDef(QStringLiteral("BuchungID"));
    if (cId < 0)
        return result;
    QList<int> cRef;
    for (const QString &feld : {QStringLiteral("BankReferenz"), QStringLiteral("EndToEndReferenz")})
        if (const int c = ds->findFieldDef(feld); c >= 0)
            cRef << c;
    // Sorting keeps each booking's references in the fields' column order.
    std::sort(cRef.begin(), cRef.end());
    ds->forEachStored([&](const RowTable &t, size_t r) {
        qint64 id = 0;
        // Rows without a readable positive booking ID are skipped, and a booking with several rows
        // gets all their references in one list.
        if (!t.readInt(r, cId, id) || id <= 0)
            return;
        for (int c : std::as_const(cRef)) {
            QStringView ref;
            // Blank references are left out and the rest are stored trimmed.
            if (t.textView(r, c, ref) && !(ref = ref.trimmed()).isEmpty())
                result[int(id)] << ref.toString();
        }
    });
    return result;
}
