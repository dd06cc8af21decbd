/*
 * Tests of the walk that seals, opens and replaces sensitive values in a dataset, and of widening
 * its columns for sealed text. VerschluessleSensibleWerte works on a packet taken from the
 * dataset. EntschluessleSensibleFelder and ErsetzeSensibleWerte change the dataset's records in
 * place. The tests check that every record is reached, including those hidden by a filter or a
 * master link, and that the user's filter, link, index and current record are the same afterwards.
 * A failing walk must leave every value and that view as they were, and only sensitive text fields
 * of catalogue datasets are converted.
 */
#include "protect/protect.h"

#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "kontentest.h"

namespace {

using WalkTest = ProtectFixture;

// The accounts as a protected save writes them and a later start reads them back:
// every sensitive value sealed.
std::unique_ptr<Dataset> versiegelteKonten() {
    auto ds = konten();
    DataPacket p = ds->toPacket();
    // The dataset is passed along with the packet, but only the packet is changed, which is why it
    // is loaded back into the dataset afterwards.
    VerschluessleSensibleWerte(p, ds.get());
    ds->loadFromPacket(std::move(p));
    return ds;
}

// The cdsBetreute the accounts are linked to, standing on ward 5.
struct Betreute {
    // A one-field dataset holding the single ward 5; source is what the master-link tests point
    // the accounts at.
    Dataset wards{nullptr, "cdsBetreute"};
    DataSource source{nullptr, "dsBetreute"};
    Betreute() {
        wards.addFieldDef("BetreuteID", FieldType::Integer);
        wards.createDataSet();
        wards.append();
        wards.fieldByName("BetreuteID")->setValue(5);
        wards.post();
        source.setDataSet(&wards);
    }
};

TEST_F(WalkTest, EverySensitiveValueIsProtectedAndComesBackExactly) {
    auto ds = konten();
    // A filter hides two of the records, and the user stands on the third.
    ds->setFilter("BetreuteID = 5");
    ds->setFiltered(true);
    ds->last();
    const int kontoVorher = ds->fieldByName("KontoID")->asInteger();

    // The packet holds every record, including those the filter hides, so each entry of kKonten is
    // checked by its index.
    DataPacket enc = ds->toPacket();
    VerschluessleSensibleWerte(enc, ds.get());
    for (const QString &name : {QString("IBAN"), kBic14}) {
        const QList<QVariant> values = column(enc, name);
        for (int i = 0; i < kKonten.size(); ++i) {
            // In the packet the BIC column is named kBic14, while the plain value comes from the
            // bic member.
            const QVariant plain = name == "IBAN" ? kKonten[i].iban : kKonten[i].bic;
            // Null stays null and an empty text stays empty; only values with content gain the
            // ENC:v1: prefix.
            if (plain.isNull()) {
                EXPECT_TRUE(values[i].isNull()) << name.toStdString() << i;
            } else if (plain.toString().isEmpty()) {
                EXPECT_EQ(values[i].toString(), "") << name.toStdString() << i;
            } else {
                EXPECT_TRUE(values[i].toString().startsWith("ENC:v1:")) << name.toStdString() << i;
            }
        }
    }
    // A column outside the sensitive ones is written as it stands.
    EXPECT_EQ(column(enc, "Kreditinstitut")[0].toString(), "Sparkasse Übersee");
    // What the user sees stays plain, with its view.
    EXPECT_EQ(texts(column(ds->toPacket(), "IBAN")), plainColumn("IBAN"));
    EXPECT_TRUE(ds->isFiltered());
    EXPECT_EQ(ds->recordCount(), 2);
    EXPECT_EQ(ds->fieldByName("KontoID")->asInteger(), kontoVorher);

    // Read back with the same view, every value opens.
    ds->loadFromPacket(enc);
    // The record the user stood on is located again before the walk, so the checks below can show
    // that the walk puts the user back on it.
    ASSERT_TRUE(ds->locate("KontoID", kontoVorher));
    ASSERT_EQ(ds->recordCount(), 2);
    EntschluessleSensibleFelder(ds.get());
    const DataPacket dec = ds->toPacket();
    EXPECT_EQ(texts(column(dec, "IBAN")), plainColumn("IBAN"));
    EXPECT_EQ(texts(column(dec, kBic14)), plainColumn("BIC"));
    // Opening the values leaves the change count at zero.
    EXPECT_EQ(ds->changeCount(), 0);
    EXPECT_TRUE(ds->isFiltered());
    EXPECT_EQ(ds->recordCount(), 2);
    EXPECT_EQ(ds->fieldByName("KontoID")->asInteger(), kontoVorher);
}

TEST_F(WalkTest, RecordsHiddenByAMasterLinkAreConverted) {
    Betreute b;
    auto ds = versiegelteKonten();
    ds->setIndexFieldNames("BetreuteID");
    ds->setMasterSource(&b.source);
    ds->setMasterFields("BetreuteID");
    ASSERT_EQ(ds->recordCount(), 2);
    // Before the walk, the record at index 2 of the packet lies outside ward 5's view and is still
    // sealed.
    ASSERT_TRUE(column(ds->toPacket(), "IBAN")[2].toString().startsWith("ENC:v1:"));

    EntschluessleSensibleFelder(ds.get());
    // After the walk every record is plain, including the one the link hides, while the link still
    // shows two.
    EXPECT_EQ(texts(column(ds->toPacket(), "IBAN")), plainColumn("IBAN"));
    EXPECT_EQ(ds->masterSource(), &b.source);
    EXPECT_EQ(ds->recordCount(), 2);
    ds->setMasterSource(nullptr);
}

TEST_F(WalkTest, OrderOnTheConvertedFieldConvertsEachRecordOnce) {
    auto ds = versiegelteKonten();
    // The index is on the very field being converted, so each new value re-sorts the records while
    // the walk runs.
    ds->setIndexFieldNames("IBAN");
    EntschluessleSensibleFelder(ds.get());
    EXPECT_EQ(texts(column(ds->toPacket(), "IBAN")), plainColumn("IBAN"));

    // New values that sort after every other move each record behind the rest while
    // the walk is on it; none is skipped.
    QHash<QString, QString> neu;
    QStringList erwartet;
    // Empty IBANs get no entry in the map and are expected to stay empty; every other IBAN is
    // expected with the ZZ prefix.
    for (const Konto &k : kKonten) {
        const QString alt = k.iban.toString();
        if (!alt.isEmpty())
            neu.insert(alt, "ZZ " + alt);
        erwartet << (alt.isEmpty() ? alt : "ZZ " + alt);
    }
    ErsetzeSensibleWerte(ds.get(), neu);
    EXPECT_EQ(texts(column(ds->toPacket(), "IBAN")), erwartet);
}

TEST_F(WalkTest, OnlyCatalogueFieldsOfTheRightKindAreTouched) {
    const QString klar = "Betreuer Ömer";
    // The value to open is the sealed form of klar, so each pass starts from what the other pass
    // produces.
    const QString geschuetzt = DPAPIEncryptString(klar);
    // Sealed when written, opened when read: the same fields both ways.
    for (const bool versiegeln : {true, false}) {
        SCOPED_TRACE(versiegeln ? "versiegeln" : "oeffnen");
        const QString vorher = versiegeln ? klar : geschuetzt;
        // Sealing counts as done when the value carries the prefix and opens back to klar; opening
        // counts as done when the plain text appears.
        const auto umgewandelt = [&](const QVariant &v) {
            return versiegeln ? v.toString().startsWith("ENC:v1:") && DPAPIDecryptString(v.toString()) == klar
                              : v.toString() == klar;
        };
        // Sealing works on a packet, while opening changes the dataset and then takes a fresh
        // packet, so both directions are compared on packets.
        const auto nachher = [&](Dataset &ds) {
            DataPacket p = ds.toPacket();
            if (versiegeln)
                VerschluessleSensibleWerte(p, &ds);
            else {
                EntschluessleSensibleFelder(&ds);
                p = ds.toPacket();
            }
            return p;
        };

        // IBAN of the profile dataset is not in the catalogue.
        Dataset user(nullptr, "cdsUserDat");
        user.addFieldDef("IBAN", FieldType::String, 1024);
        user.createDataSet();
        user.append();
        user.fieldByName("IBAN")->setValue(vorher);
        user.post();
        // The profile's IBAN keeps its value in both directions.
        EXPECT_EQ(column(nachher(user), "IBAN")[0].toString(), vorher);

        // Read-only and non-text sensitive fields stay as they are.
        Dataset login(nullptr, "cdsLogin");
        // Fields are made directly on cdsLogin: a plain string, a hash that is later made
        // read-only, an IBAN of integer type and a wide-string BIC.
        new Field(&login, "Benutzer", FieldType::String, 1024);
        auto *hash = new Field(&login, "PasswortHash", FieldType::String, 1024);
        new Field(&login, "IBAN", FieldType::Integer);
        new Field(&login, "BIC", FieldType::WideString, 1024);
        login.createDataSet();
        login.append();
        login.fieldByName("Benutzer")->setValue(vorher);
        hash->setValue(vorher);
        login.fieldByName("IBAN")->setValue(42);
        login.fieldByName("BIC")->setValue(vorher);
        login.post();
        // Made read-only only after the post, so the value could still be written first.
        hash->setReadOnly(true);
        const DataPacket p = nachher(login);
        // The string and wide-string fields are converted; the read-only hash and the integer IBAN
        // keep their values.
        EXPECT_TRUE(umgewandelt(column(p, "Benutzer")[0]));
        EXPECT_TRUE(umgewandelt(column(p, "BIC")[0]));
        EXPECT_EQ(column(p, "PasswortHash")[0].toString(), vorher);
        EXPECT_EQ(column(p, "IBAN")[0].toInt(), 42);
    }

    // Closed, empty and missing datasets pass unchanged.
    Dataset closed(nullptr, "cdsKonten");
    // The dataset has a field definition but no records: first closed before createDataSet, then
    // open and empty after it.
    closed.addFieldDef("IBAN", FieldType::String, 1024);
    DataPacket leer;
    EXPECT_NO_THROW(EntschluessleSensibleFelder(&closed));
    EXPECT_NO_THROW(ErsetzeSensibleWerte(&closed, {{"a", "b"}}));
    EXPECT_NO_THROW(VerschluessleSensibleWerte(leer, &closed));
    closed.createDataSet();
    EXPECT_NO_THROW(EntschluessleSensibleFelder(&closed));
    EXPECT_NO_THROW(ErsetzeSensibleWerte(&closed, {{"a", "b"}}));
    EXPECT_NO_THROW(EntschluessleSensibleFelder(nullptr));
    EXPECT_NO_THROW(ErsetzeSensibleWerte(nullptr, {{"a", "b"}}));
    DataPacket fremd = konten()->toPacket();
    // Without a dataset the packet is left plain.
    EXPECT_NO_THROW(VerschluessleSensibleWerte(fremd, nullptr));
    EXPECT_EQ(texts(column(fremd, "IBAN")), plainColumn("IBAN"));
}

TEST_F(WalkTest, AValueThatDoesNotFitIsRefusedAndAFailedWalkPutsBackValuesViewAndRecord) {
    Betreute b;
    // The IBAN column is only 100 wide, too narrow for a sealed IBAN.
    auto ds = konten(/*ibanSize=*/100);

    // Sealed, the first account's IBAN no longer fits its column: nothing is written.
    DataPacket p = ds->toPacket();
    EXPECT_THROW(VerschluessleSensibleWerte(p, ds.get()), AppError);

    // A full view is set up so that the failure below can be checked to restore the index, link,
    // filter and current record.
    ds->setIndexFieldNames("BetreuteID;Kreditinstitut");
    ds->setMasterSource(&b.source);
    ds->setMasterFields("BetreuteID");
    ds->setFilter("KontoID <> 99");
    ds->setFiltered(true);
    // Account 2 lies inside ward 5 and passes the filter; it is the record the user stands on.
    ASSERT_TRUE(ds->locate("KontoID", 2));

    // The first account's BIC fits, its IBAN does not: the walk fails inside that record.
    const Konto &erstes = kKonten[0];
    // The BIC replacement fits and the 101-character IBAN does not, so the walk fails part way
    // through one record; both columns must be back to plain afterwards.
    EXPECT_THROW(ErsetzeSensibleWerte(ds.get(), {{erstes.bic.toString(), "GENODEF1XYZ"},
                                                 {erstes.iban.toString(), QString(101, 'X')}}),
                 AppError);

    const DataPacket q = ds->toPacket();
    EXPECT_EQ(texts(column(q, "IBAN")), plainColumn("IBAN"));
    EXPECT_EQ(texts(column(q, kBic14)), plainColumn("BIC"));
    // After the failure the dataset is back in browse state, not left editing the record that
    // failed.
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(ds->indexFieldNames(), "BetreuteID;Kreditinstitut");
    EXPECT_EQ(ds->masterSource(), &b.source);
    EXPECT_EQ(ds->masterFields(), "BetreuteID");
    EXPECT_TRUE(ds->isFiltered());
    EXPECT_EQ(ds->filter(), "KontoID <> 99");
    EXPECT_EQ(ds->recordCount(), 2);
    EXPECT_EQ(ds->fieldByName("KontoID")->asInteger(), 2);
    // Controls are enabled again after the failure.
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
    // On a closed dataset the sensitive definitions and Field objects are raised to 1024; the BIC
    // definition at 2048 is not lowered, and Kreditinstitut keeps 80.
    ErweitereCdsFeldgroessenFuerVerschluesselung(&ds);
    EXPECT_EQ(iban->size(), 1024);
    EXPECT_EQ(bank->size(), 80);
    EXPECT_EQ(ds.fieldDefs()[0].size, 1024);
    EXPECT_EQ(ds.fieldDefs()[1].size, 2048);
    EXPECT_EQ(ds.fieldDefs()[2].size, 80);

    auto open = konten(100, 20);
    // An open dataset keeps its sizes, so IBAN stays at 100.
    EXPECT_NO_THROW(ErweitereCdsFeldgroessenFuerVerschluesselung(open.get()));
    EXPECT_EQ(open->fieldByName("IBAN")->size(), 100);
    // A null dataset is passed over without an error.
    EXPECT_NO_THROW(ErweitereCdsFeldgroessenFuerVerschluesselung(nullptr));
}

} // namespace
