#pragma once
// The accounts of the protection tests: a cdsKonten in its file layout with a filled, an
// empty and another ward's account, and the stored columns read back.
#include "protecttestsupport.h"

#include "dataset/datapacket.h"
#include "dataset/dataset.h"

#include <memory>


inline const QString kBic14 = "BIC" + QString(14, ' ');

struct Konto {
    int id;
    QVariant iban; // invalid: null
    QVariant bic;
    QString bank;
};

inline const QList<Konto> kKonten = {
    {1, "DE02 1203 0000 0000 2020 51", "BYLADEM1001", "Sparkasse Übersee"},
    {2, "", QVariant(), "Leer"},
    {3, "DE89370400440532013000 Jürgen Größe", "COBADEFFXXX", "Commerzbank"},
};

// A cdsKonten with its file layout: the BIC column carries 14 blanks in its name.
inline std::unique_ptr<Dataset> konten(int ibanSize = 1024, int bicSize = 1024) {
    auto ds = std::make_unique<Dataset>(nullptr, "cdsKonten");
    ds->addFieldDef("KontoID", FieldType::Integer);
    ds->addFieldDef("BetreuteID", FieldType::Integer);
    ds->addFieldDef(kBic14, FieldType::String, bicSize);
    ds->addFieldDef("IBAN", FieldType::String, ibanSize);
    ds->addFieldDef("Kreditinstitut", FieldType::String, 80);
    ds->createDataSet();
    for (const Konto &k : kKonten) {
        ds->append();
        ds->fieldByName("KontoID")->setValue(k.id);
        ds->fieldByName("BetreuteID")->setValue(k.id == 3 ? 7 : 5); // the filled third account belongs to another ward
        ds->fieldByName("IBAN")->setValue(k.iban);
        ds->fieldByName(kBic14)->setValue(k.bic);
        ds->fieldByName("Kreditinstitut")->setValue(k.bank);
        ds->post();
    }
    ds->mergeChangeLog();
    return ds;
}

// The engine keeps an empty text as null; both read as "".
inline QStringList texts(const QList<QVariant> &values) {
    QStringList r;
    for (const QVariant &v : values)
        r << v.toString();
    return r;
}

inline QStringList plainColumn(const char *which) {
    QList<QVariant> r;
    for (const Konto &k : kKonten)
        r << (QByteArray(which) == "IBAN" ? k.iban : k.bic);
    return texts(r);
}

// Every stored row, filter and link ignored: column `name` of each.
inline QList<QVariant> column(const DataPacket &p, const QString &name) {
    int col = -1;
    for (int i = 0; i < p.fields.size(); ++i)
        if (p.fields[i].name == name)
            col = i;
    QList<QVariant> r;
    for (const auto &row : p.rows)
        r << (col >= 0 ? row[col] : QVariant());
    return r;
}
