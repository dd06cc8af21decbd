#include "protect/protect.h"

#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "kontentest.h"

namespace {

using WalkTest = ProtectFixture;

TEST_F(WalkTest, EverySensitiveValueIsProtectedAndComesBackExactly) {
    auto ds = konten();
    // A filter hides two of the records, and the user stands on the third.
    ds->setFilter("BetreuteID = 5");
    ds->setFiltered(true);
    ds->last();
    const int kontoVorher = ds->fieldByName("KontoID")->asInteger();

    VerschluessleSensibleFelder(ds.get());
    const DataPacket enc = ds->toPacket();
    for (const QString &name : {QString("IBAN"), kBic14}) {
        const QList<QVariant> values = column(enc, name);
        for (int i = 0; i < kKonten.size(); ++i) {
            const QVariant plain = name == "IBAN" ? kKonten[i].iban : kKonten[i].bic;
            if (plain.isNull()) {
                EXPECT_TRUE(values[i].isNull()) << name.toStdString() << i;
            } else if (plain.toString().isEmpty()) {
                EXPECT_EQ(values[i].toString(), "") << name.toStdString() << i;
            } else {
                EXPECT_TRUE(values[i].toString().startsWith("ENC:v1:")) << name.toStdString() << i;
            }
        }
    }
    EXPECT_EQ(column(enc, "Kreditinstitut")[0].toString(), "Sparkasse Übersee");
    EXPECT_TRUE(ds->isFiltered());
    EXPECT_EQ(ds->recordCount(), 2);
    EXPECT_EQ(ds->fieldByName("KontoID")->asInteger(), kontoVorher);

    EntschluessleSensibleFelder(ds.get());
    const DataPacket dec = ds->toPacket();
    EXPECT_EQ(texts(column(dec, "IBAN")), plainColumn("IBAN"));
    EXPECT_EQ(texts(column(dec, kBic14)), plainColumn("BIC"));
    EXPECT_EQ(ds->changeCount(), 0);
    EXPECT_EQ(ds->fieldByName("KontoID")->asInteger(), kontoVorher);
}

TEST_F(WalkTest, RecordsHiddenByAMasterLinkAreConverted) {
    Dataset wards(nullptr, "cdsBetreute");
    wards.addFieldDef("BetreuteID", FieldType::Integer);
    wards.createDataSet();
    wards.append();
    wards.fieldByName("BetreuteID")->setValue(5);
    wards.post();
    DataSource dsWards(nullptr, "dsBetreute");
    dsWards.setDataSet(&wards);

    auto ds = konten();
    ds->setIndexFieldNames("BetreuteID");
    ds->setMasterSource(&dsWards);
    ds->setMasterFields("BetreuteID");
    ASSERT_EQ(ds->recordCount(), 2);

    VerschluessleSensibleFelder(ds.get());
    for (const QVariant &v : column(ds->toPacket(), "IBAN"))
        EXPECT_TRUE(v.toString().isEmpty() || v.toString().startsWith("ENC:v1:"));
    EXPECT_EQ(ds->masterSource(), &dsWards);
    EXPECT_EQ(ds->recordCount(), 2);

    EntschluessleSensibleFelder(ds.get());
    EXPECT_EQ(texts(column(ds->toPacket(), "IBAN")), plainColumn("IBAN"));
    ds->setMasterSource(nullptr);
}

TEST_F(WalkTest, OrderOnTheConvertedFieldConvertsEachRecordOnce) {
    auto ds = konten();
    ds->setIndexFieldNames("IBAN");
    VerschluessleSensibleFelder(ds.get());
    for (const QVariant &v : column(ds->toPacket(), "IBAN"))
        EXPECT_TRUE(v.toString().isEmpty() || v.toString().startsWith("ENC:v1:"));
    EntschluessleSensibleFelder(ds.get());
    EXPECT_EQ(texts(column(ds->toPacket(), "IBAN")), plainColumn("IBAN"));
}

TEST_F(WalkTest, OnlyCatalogueFieldsOfTheRightKindAreTouched) {
    // IBAN of the profile dataset is not in the catalogue.
    Dataset user(nullptr, "cdsUserDat");
    user.addFieldDef("IBAN", FieldType::String, 1024);
    user.createDataSet();
    user.append();
    user.fieldByName("IBAN")->setValue("DE02120300000000202051");
    user.post();
    VerschluessleSensibleFelder(&user);
    EXPECT_EQ(user.fieldByName("IBAN")->asString(), "DE02120300000000202051");

    // Read-only and non-text sensitive fields stay as they are.
    Dataset login(nullptr, "cdsLogin");
    new Field(&login, "Benutzer", FieldType::String, 1024);
    auto *hash = new Field(&login, "PasswortHash", FieldType::String, 1024);
    new Field(&login, "IBAN", FieldType::Integer);
    new Field(&login, "BIC", FieldType::WideString, 1024);
    login.createDataSet();
    login.append();
    login.fieldByName("Benutzer")->setValue("Betreuer Ömer");
    hash->setValue("SHA256$abc$00");
    login.fieldByName("IBAN")->setValue(42);
    login.fieldByName("BIC")->setValue("GENODEF1XYZ");
    login.post();
    hash->setReadOnly(true);
    VerschluessleSensibleFelder(&login);
    EXPECT_TRUE(login.fieldByName("Benutzer")->asString().startsWith("ENC:v1:"));
    EXPECT_TRUE(login.fieldByName("BIC")->asString().startsWith("ENC:v1:"));
    EXPECT_EQ(hash->asString(), "SHA256$abc$00");
    EXPECT_EQ(login.fieldByName("IBAN")->asInteger(), 42);
    EntschluessleSensibleFelder(&login);
    EXPECT_EQ(login.fieldByName("Benutzer")->asString(), "Betreuer Ömer");

    // Closed and empty datasets pass unchanged.
    Dataset closed(nullptr, "cdsKonten");
    closed.addFieldDef("IBAN", FieldType::String, 1024);
    EXPECT_NO_THROW(VerschluessleSensibleFelder(&closed));
    closed.createDataSet();
    EXPECT_NO_THROW(VerschluessleSensibleFelder(&closed));
    EXPECT_NO_THROW(VerschluessleSensibleFelder(nullptr));
}

TEST_F(WalkTest, AFailedWalkPutsBackValuesViewAndRecord) {
    Dataset wards(nullptr, "cdsBetreute");
    wards.addFieldDef("BetreuteID", FieldType::Integer);
    wards.createDataSet();
    wards.append();
    wards.fieldByName("BetreuteID")->setValue(5);
    wards.post();
    DataSource dsWards(nullptr, "dsBetreute");
    dsWards.setDataSet(&wards);

    // The first account's BIC fits, its IBAN does not: the walk fails inside that record.
    auto ds = konten(/*ibanSize=*/100);
    ds->setIndexFieldNames("BetreuteID;Kreditinstitut");
    ds->setMasterSource(&dsWards);
    ds->setMasterFields("BetreuteID");
    ds->setFilter("KontoID <> 99");
    ds->setFiltered(true);
    ASSERT_TRUE(ds->locate("KontoID", 2));

    EXPECT_THROW(VerschluessleSensibleFelder(ds.get()), AppError);

    const DataPacket p = ds->toPacket();
    EXPECT_EQ(texts(column(p, "IBAN")), plainColumn("IBAN"));
    EXPECT_EQ(texts(column(p, kBic14)), plainColumn("BIC"));
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(ds->indexFieldNames(), "BetreuteID;Kreditinstitut");
    EXPECT_EQ(ds->masterSource(), &dsWards);
    EXPECT_EQ(ds->masterFields(), "BetreuteID");
    EXPECT_TRUE(ds->isFiltered());
    EXPECT_EQ(ds->filter(), "KontoID <> 99");
    EXPECT_EQ(ds->recordCount(), 2);
    EXPECT_EQ(ds->fieldByName("KontoID")->asInteger(), 2);
    EXPECT_FALSE(ds->controlsDisabled());
    ds->setMasterSource(nullptr);
}

TEST_F(WalkTest, WideningInMemoryOnlyWhileClosed) {
    Dataset ds(nullptr, "cdsKonten");
    ds.addFieldDef("IBAN", FieldType::String, 100);
    ds.addFieldDef(kBic14, FieldType::String, 2048);
    ds.addFieldDef("Kreditinstitut", FieldType::String, 80);
    auto *iban = new Field(&ds, "IBAN", FieldType::String, 100);
    auto *bank = new Field(&ds, "Kreditinstitut", FieldType::String, 80);
    ErweitereCdsFeldgroessenFuerVerschluesselung(&ds);
    EXPECT_EQ(iban->size(), 1024);
    EXPECT_EQ(bank->size(), 80);
    EXPECT_EQ(ds.fieldDefs()[0].size, 1024);
    EXPECT_EQ(ds.fieldDefs()[1].size, 2048);
    EXPECT_EQ(ds.fieldDefs()[2].size, 80);

    auto open = konten(100, 20);
    EXPECT_NO_THROW(ErweitereCdsFeldgroessenFuerVerschluesselung(open.get()));
    EXPECT_EQ(open->fieldByName("IBAN")->size(), 100);
    EXPECT_NO_THROW(ErweitereCdsFeldgroessenFuerVerschluesselung(nullptr));
}

} // namespace
