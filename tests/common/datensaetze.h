#pragma once
// Puts given records straight into a dataset, for tests that need data in place.
#include "dataset/datapacket.h"
#include "dataset/dataset.h"

#include <QVariantMap>

#include <algorithm>

// Replaces the records of a dataset by `rows` (field name -> value); keys not given are null.
inline void setzeSaetze(Dataset *ds, const QList<QVariantMap> &rows) {
    if (!ds->isActive())
        ds->createDataSet();
    DataPacket p = ds->toPacket();
    p.rows.clear();
    qint64 naechsteId = 1;
    for (const QVariantMap &r : rows) {
        QVector<QVariant> row(p.fields.size());
        for (int i = 0; i < p.fields.size(); ++i) {
            row[i] = r.value(p.fields[i].name);
            if (p.fields[i].type == FieldType::AutoInc && row[i].isValid())
                naechsteId = std::max(naechsteId, row[i].toLongLong() + 1);
        }
        p.rows.append(row);
    }
    p.autoIncValue = naechsteId;
    ds->loadFromPacket(p);
}
