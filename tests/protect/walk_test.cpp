#include "protect/protect.h"
#include "store/geschuetztspeichern.h"

#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "platform/clock.h"
#include "protecttestsupport.h"

#include <QDir>

namespace {

const QString kBic14 = "BIC" + QString(14, ' ');

struct Konto {
    int id;
    QVariant iban; // invalid: null
    QVariant bic;
    QString bank;
};

const QList<Konto> kKonten = {
    {1, "DE02 1203 0000 0000 2020 51", "BYLADEM1001", "Sparkasse Übersee"},
    {2, "", QVariant(), "Leer"},
    {3, "DE89370400440532013000 Jürgen Größe", "COBADEFFXXX", "Commerzbank"},
};

// A cdsKonten with its file layout: the BIC column carries 14 blanks in its name.
std::unique_ptr<Dataset> konten(int ibanSize = 1024, int bicSize = 1024) {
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
QStringList texts(const QList<QVariant> &values) {
    QStringList r;
    for (const QVariant &v : values)
        r << v.toString();
    return r;
}

QStringList plainColumn(const char *which) {
    QList<QVariant> r;
    for (const Konto &k : kKonten)
        r << (QByteArray(which) == "IBAN" ? k.iban : k.bic);
    return texts(r);
}

// Every stored row, filter and link ignored: column `name` of each.
QList<QVariant> column(const DataPacket &p, const QString &name) {
    int col = -1;
    for (int i = 0; i < p.fields.size(); ++i)
        if (p.fields[i].name == name)
            col = i;
    QList<QVariant> r;
    for (const auto &row : p.rows)
        r << (col >= 0 ? row[col] : QVariant());
    return r;
}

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

TEST_F(WalkTest, TooNarrowFieldFailsTheWriteAndLeavesPlainValues) {
    // The BIC comes first in each record and fits; the IBAN does not.
    auto ds = konten(/*ibanSize=*/100);
    ds->setRecNo(2);
    const QString file = testsupport::freshDir("zu-kurz") + "/Konten.xml";
    try {
        SpeichereDatasetGeschuetzt(ds.get(), file);
        FAIL() << "no failure";
    } catch (const AppError &e) {
        EXPECT_EQ(e.text(), "Das Feld cdsKonten.IBAN ist fuer die Verschluesselung zu kurz. Bitte Feldbreite pruefen.");
    }
    EXPECT_FALSE(QFile::exists(file));
    const DataPacket p = ds->toPacket();
    EXPECT_EQ(texts(column(p, "IBAN")), plainColumn("IBAN"));
    EXPECT_EQ(texts(column(p, kBic14)), plainColumn("BIC"));
    EXPECT_EQ(ds->state(), DatasetState::Browse);
    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_FALSE(ds->controlsDisabled());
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

TEST_F(WalkTest, TheProtectedWriteNeverTouchesTheDatasetItWrites) {
    // A grid showing the accounts sees no protected value, not even for a moment.
    auto ds = konten(/*ibanSize=*/1024);
    ds->setRecNo(2);
    DataSource source;
    source.setDataSet(ds.get());
    int signale = 0;
    QObject::connect(&source, &DataSource::dataChanged, [&] { ++signale; });
    QObject::connect(&source, &DataSource::recordChanged, [&] { ++signale; });
    QObject::connect(&source, &DataSource::stateChanged, [&] { ++signale; });
    const quint64 version = ds->dataVersion();
    const QString file = testsupport::freshDir("unberuehrt") + "/Konten.xml";
    SpeichereDatasetGeschuetzt(ds.get(), file);
    EXPECT_EQ(signale, 0);
    EXPECT_EQ(ds->dataVersion(), version);
    EXPECT_EQ(ds->recNo(), 2);
    const QByteArray bytes = testsupport::readAll(file);
    EXPECT_TRUE(bytes.contains("ENC:v1:"));
    for (const QString &iban : plainColumn("IBAN"))
        EXPECT_TRUE(iban.isEmpty() || !bytes.contains(iban.toUtf8())) << iban.toStdString();
    EXPECT_EQ(texts(column(ds->toPacket(), "IBAN")), plainColumn("IBAN"));
}

TEST_F(WalkTest, ProtectedWriteLeavesNoPlainSecretInTheFile) {
    const QString dir = testsupport::freshDir("login");
    const QString file = dir + "/Login.xml";
    setClockForTesting(QDateTime(QDate(2026, 1, 15), QTime(14, 30, 5), Qt::UTC));
    // The old file holds the login in plain form, as earlier versions wrote it.
    testsupport::writeAll(file, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  <DATAPACKET "
                                "Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"Benutzer\" fieldtype=\"string\" "
                                "WIDTH=\"50\"/><FIELD attrname=\"PasswortHash\" fieldtype=\"string\" WIDTH=\"50\"/>"
                                "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW Benutzer=\"alt\" "
                                "PasswortHash=\"altesKlartextPasswort\"/></ROWDATA></DATAPACKET>");

    Dataset login(nullptr, "cdsLogin");
    login.addFieldDef("ID", FieldType::Integer);
    login.addFieldDef("Benutzer", FieldType::String, 1024);
    login.addFieldDef("PasswortHash", FieldType::String, 1024);
    login.addFieldDef("Bank", FieldType::String, 80);
    login.createDataSet();
    login.append();
    login.fieldByName("ID")->setValue(1);
    login.fieldByName("Benutzer")->setValue("Maria Köhler");
    login.fieldByName("PasswortHash")->setValue("SHA256$salz$0123ABCD");
    login.fieldByName("Bank")->setValue("Volksbank");
    login.post();

    SpeichereDatasetGeschuetzt(&login, file);
    setClockForTesting({});
    const QByteArray bytes = testsupport::readAll(file);
    EXPECT_FALSE(bytes.contains("K\xC3\xB6hler"));
    EXPECT_FALSE(bytes.contains("0123ABCD"));
    EXPECT_TRUE(bytes.contains("ENC:v1:"));
    EXPECT_TRUE(bytes.contains("Volksbank"));
    // The backup of the old file holds its values, protected.
    const QString backup = file + ".klartext_backup_20260115_143005.bak";
    EXPECT_FALSE(testsupport::readAll(backup).contains("altesKlartextPasswort"));
    const DataPacket old = readDataPacketFile(backup);
    ASSERT_EQ(old.rows.size(), 1);
    EXPECT_EQ(DPAPIDecryptString(old.rows[0][1].toString()), "altesKlartextPasswort");
    EXPECT_EQ(login.fieldByName("Benutzer")->asString(), "Maria Köhler");
    EXPECT_EQ(login.changeCount(), 0);

    // Overwriting a protected file makes no further backup.
    SpeichereDatasetGeschuetzt(&login, file);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2);
}

TEST_F(WalkTest, ValuesOfAnotherAccountSurviveAnyNumberOfLoadsAndSaves) {
    const QString file = testsupport::freshDir("foreign") + "/Konten.xml";
    auto ds = konten();
    SpeichereDatasetGeschuetzt(ds.get(), file);
    const QList<QVariant> protectedIbans = column(readDataPacketFile(file), "IBAN");

    useAccount(testsupport::freshDir("other-account"));
    for (int round = 0; round < 3; ++round) {
        Dataset other(nullptr, "cdsKonten");
        other.loadFromFile(file);
        EntschluessleSensibleFelder(&other);
        EXPECT_EQ(column(other.toPacket(), "IBAN"), protectedIbans) << round;
        other.edit();
        other.fieldByName("Kreditinstitut")->setValue(QString("Runde %1").arg(round));
        other.post();
        SpeichereDatasetGeschuetzt(&other, file);
        EXPECT_EQ(column(readDataPacketFile(file), "IBAN"), protectedIbans) << round;
    }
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

TEST_F(WalkTest, NarrowFileIsLoadableAfterWidening) {
    // A file of an older version with narrow declarations.
    const QString file = testsupport::freshDir("narrow") + "/Konten.xml";
    auto old = konten(100, 20);
    old->saveToFile(file);

    Dataset ds(nullptr, "cdsKonten");
    ErweitereCdsFeldgroessenFuerVerschluesselung(&ds);
    EXPECT_TRUE(XmlFeldbreitenFuerVerschluesselungSichern(file, ds.name()));
    ErweitereCdsFeldgroessenFuerVerschluesselung(&ds);
    ds.loadFromFile(file);
    EntschluessleSensibleFelder(&ds);
    EXPECT_EQ(ds.fieldByName("IBAN")->size(), 1024);
    EXPECT_EQ(ds.fieldByName(kBic14)->size(), 1024);
    EXPECT_EQ(ds.fieldByName("Kreditinstitut")->size(), 80);
    EXPECT_EQ(texts(column(ds.toPacket(), "IBAN")), plainColumn("IBAN"));
    EXPECT_NO_THROW(SpeichereDatasetGeschuetzt(&ds, file));
    EXPECT_FALSE(XmlFeldbreitenFuerVerschluesselungSichern(file, ds.name()));
}

} // namespace
