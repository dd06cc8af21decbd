#pragma once
// Small builders for the engine tests: a dataset from a table of rows.
#include "dataset/datapacket.h"
#include "dataset/dataset.h"

#include <QStringList>

#include <initializer_list>
#include <vector>

namespace enginetest {

inline FieldDef def(const QString &name, FieldType type, int size = 0, bool required = false) {
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.required = required;
    d.readOnly = type == FieldType::AutoInc;
    return d;
}

inline DataPacket packet(const QList<FieldDef> &fields, const std::vector<QVector<QVariant>> &rows) {
    DataPacket p;
    p.fields = fields;
    for (const auto &r : rows)
        p.rows.append(r);
    return p;
}

// Bookings: ID (autoinc), RechnungID, Datum (date-time), Art (text 20), Einnahme, Ausgabe.
inline QList<FieldDef> bookingDefs() {
    return {def("ID", FieldType::AutoInc),   def("RechnungID", FieldType::Integer),
            def("Datum", FieldType::DateTime), def("Art", FieldType::String, 20),
            def("Einnahme", FieldType::Float), def("Ausgabe", FieldType::Float)};
}

inline QVector<QVariant> booking(int id, int ward, const QDate &day, const QString &art, QVariant in, QVariant out) {
    return {id, ward, naiveDateTime(day, QTime(10, 30)), art.isEmpty() ? QVariant() : QVariant(art), in, out};
}

// The values of one field over the records shown, in shown order (cursor moves).
inline QVariantList column(Dataset &ds, const QString &field) {
    QVariantList out;
    Field *f = ds.fieldByName(field);
    for (ds.first(); !ds.eof(); ds.next())
        out << f->value();
    return out;
}

inline QList<int> ints(Dataset &ds, const QString &field) {
    QList<int> out;
    for (const QVariant &v : column(ds, field))
        out << (v.isValid() ? v.toInt() : -1);
    return out;
}

} // namespace enginetest
