// The store's protected write: values are protected in the file only, a failed write
// leaves the dataset as it was, and another account's values survive.
#include "store/geschuetztspeichern.h"

#include "../protect/kontentest.h"
#include "protect/protect.h"
#include "basis/apperror.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>

namespace {

using GeschuetztSpeichern = ProtectFixture;

TEST_F(GeschuetztSpeichern, TooNarrowFieldFailsTheWriteAndLeavesPlainValues) {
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

TEST_F(GeschuetztSpeichern, TheProtectedWriteNeverTouchesTheDatasetItWrites) {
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

TEST_F(GeschuetztSpeichern, ProtectedWriteLeavesNoPlainSecretInTheFile) {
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

TEST_F(GeschuetztSpeichern, ValuesOfAnotherAccountSurviveAnyNumberOfLoadsAndSaves) {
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

TEST_F(GeschuetztSpeichern, NarrowFileIsLoadableAfterWidening) {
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
