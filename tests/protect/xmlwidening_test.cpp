/*
 * Tests of the XML-file side of protection: reading attributes of a FIELD tag, deciding which
 * FIELD of which dataset is sensitive, and raising its WIDTH. Further tests widen a whole stored
 * file with a sealed schema backup, make a sealed backup of a file that still holds plain values,
 * and seal old backups found in a folder. The fixture fixes the clock, so backup names carry a
 * known stamp, and gives each test a fresh folder, so the files in it can be counted. Backups are
 * checked to hold no plain IBAN, to open back to it, and to be readable and writable by the owner
 * only.
 */
#include "protect/protect.h"

#include "dataset/datapacket.h"
#include "platform/clock.h"
#include "protecttestsupport.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// The BIC column name as the dataset sees it, padded with spaces.
const QString kBic14 = "BIC" + QString(14, ' ');

QByteArray packet(const QByteArray &fields) {
    // Wraps FIELD declarations into a whole data packet with one row holding kIban, without a
    // byte-order mark.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" +
           fields +
           "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW KontoID=\"1\" IBAN=\"DE02120300000000202051\"/></ROWDATA>"
           "</DATAPACKET>";
}

// The account columns: IBAN at 100 and BIC at 20 are sensitive and too narrow, and Kreditinstitut
// is not sensitive; the BIC is declared with a padded fieldname and an underscored attrname.
const QByteArray kKontenFields =
    "<FIELD attrname=\"KontoID\" fieldtype=\"i4\"/>"
    "<FIELD attrname=\"Kreditinstitut\" fieldtype=\"string\" WIDTH=\"80\"/>"
    "<FIELD attrname=\"IBAN\" fieldtype=\"string\" WIDTH=\"100\"/>"
    "<FIELD fieldname=\"BIC              \" attrname=\"BIC______________\" fieldtype=\"string\" WIDTH=\"20\"/>";

// The byte-order mark that a widened UTF-8 file starts with.
const QByteArray kBom = "\xEF\xBB\xBF";

QStringList filesIn(const QString &dir) { return QDir(dir).entryList(QDir::Files, QDir::Name); }

const QString kIban = "DE02120300000000202051";

// The IBAN column of a packet file, as stored.
QStringList ibans(const QString &file) {
    const DataPacket p = readDataPacketFile(file);
    int col = -1;
    // Every column is scanned, so the last one named IBAN wins.
    for (int c = 0; c < p.fields.size(); ++c)
        if (p.fields[c].name == "IBAN")
            col = c;
    QStringList out;
    for (const auto &row : p.rows)
        out << row.value(col).toString();
    return out;
}

bool ownerOnly(const QString &file) {
    // True only for exactly owner and user read and write; any further permission bit makes it
    // false.
    return QFile::permissions(file) == (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                        QFileDevice::WriteUser);
}

class XmlWidening : public ProtectFixture {
protected:
    void SetUp() override {
        ProtectFixture::SetUp();
        // A fixed clock makes the stamp in backup names known in advance.
        setClockForTesting(QDateTime(QDate(2026, 1, 15), QTime(14, 30, 5), Qt::UTC));
        dir = testsupport::freshDir("data");
    }
    QString dir;
};

TEST(XmlTag, AttributeValues) {
    // A BIC tag with a padded fieldname and an underscored attrname, as stored files declare it.
    const QString tag = R"(<FIELD fieldname="BIC  " attrname="BIC__" fieldtype="string" WIDTH="20"/>)";
    EXPECT_EQ(XmlAttributWert(tag, "attrname"), "BIC__");
    EXPECT_EQ(XmlAttributWert(tag, "fieldname"), "BIC  ");
    EXPECT_EQ(XmlAttributWert(tag, "WIDTH"), "20");
    EXPECT_EQ(XmlAttributWert(tag, "width"), "");      // names are case-sensitive
    EXPECT_EQ(XmlAttributWert(tag, "SUBTYPE"), "");
    EXPECT_EQ(XmlAttributWert(tag, "name"), "");       // no attribute of that name, only longer ones
    EXPECT_EQ(XmlAttributWert(R"(<FIELD attrname="IBAN)", "attrname"), ""); // value not closed
}

TEST(XmlTag, Sensitivity) {
    // Sensitivity depends on the dataset as well as the field: IBAN and BIC count in cdsKonten,
    // and the fieldname Giro IBAN counts in cdsFinanzen.
    EXPECT_TRUE(XmlFieldTagIstSensibel(R"(<FIELD attrname="IBAN" fieldtype="string" WIDTH="100"/>)", "cdsKonten"));
    EXPECT_TRUE(XmlFieldTagIstSensibel(R"(<FIELD fieldname="BIC              " attrname="BIC______________"/>)",
                                       "cdsKonten"));
    EXPECT_TRUE(XmlFieldTagIstSensibel(R"(<FIELD fieldname="Giro IBAN" fieldtype="string"/>)", "cdsFinanzen"));
    EXPECT_FALSE(XmlFieldTagIstSensibel(R"(<FIELD attrname="BankName" fieldtype="string"/>)", "cdsFinanzen"));
    // The same IBAN attribute in cdsUserDat is not sensitive.
    EXPECT_FALSE(XmlFieldTagIstSensibel(R"(<FIELD attrname="IBAN" fieldtype="string"/>)", "cdsUserDat"));
    // The FIELDS container tag is not sensitive.
    EXPECT_FALSE(XmlFieldTagIstSensibel("<FIELDS>", "cdsKonten"));
}

TEST(XmlTag, WidthIsRaisedNeverLowered) {
    struct Case {
        QString in;
        QString out;
    };
    // A width below the target or one that is not a number becomes the target, and a larger width
    // is kept. A missing WIDTH is added before the tag's end, and a tag without an end is returned
    // as it came.
    const Case cases[] = {
        {R"(<FIELD attrname="IBAN" WIDTH="100"/>)", R"(<FIELD attrname="IBAN" WIDTH="1024"/>)"},
        {R"(<FIELD attrname="IBAN" WIDTH="1024"/>)", R"(<FIELD attrname="IBAN" WIDTH="1024"/>)"},
        {R"(<FIELD attrname="IBAN" WIDTH="2048"/>)", R"(<FIELD attrname="IBAN" WIDTH="2048"/>)"},
        {R"(<FIELD attrname="IBAN" WIDTH="abc"/>)", R"(<FIELD attrname="IBAN" WIDTH="1024"/>)"},
        {R"(<FIELD attrname="IBAN" fieldtype="string"/>)", R"(<FIELD attrname="IBAN" fieldtype="string" WIDTH="1024"/>)"},
        {R"(<FIELD attrname="IBAN" fieldtype="string">)", R"(<FIELD attrname="IBAN" fieldtype="string" WIDTH="1024">)"},
        {R"(<FIELD attrname="IBAN" WIDTH="20>)", R"(<FIELD attrname="IBAN" WIDTH="20 WIDTH="1024">)"},
        {R"(<FIELD attrname="IBAN")", R"(<FIELD attrname="IBAN")"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(XmlFieldTagMitBreite(c.in, 1024), c.out) << c.in.toStdString();
}

TEST_F(XmlWidening, NarrowKontenFileIsWidenedOnceWithOneSchemaBackup) {
    const QString file = dir + "/Konten.xml";
    const QByteArray before = packet(kKontenFields);
    testsupport::writeAll(file, before);

    // True means the file was rewritten.
    EXPECT_TRUE(XmlFeldbreitenFuerVerschluesselungSichern(file, "cdsKonten"));
    const QByteArray after = testsupport::readAll(file);
    EXPECT_TRUE(after.startsWith(kBom));
    // Only the two sensitive widths change, BIC from 20 and IBAN from 100 to 1024; the row in the
    // data file itself stays as it was.
    EXPECT_EQ(after.mid(3), packet("<FIELD attrname=\"KontoID\" fieldtype=\"i4\"/>"
                                   "<FIELD attrname=\"Kreditinstitut\" fieldtype=\"string\" WIDTH=\"80\"/>"
                                   "<FIELD attrname=\"IBAN\" fieldtype=\"string\" WIDTH=\"1024\"/>"
                                   "<FIELD fieldname=\"BIC              \" attrname=\"BIC______________\" "
                                   "fieldtype=\"string\" WIDTH=\"1024\"/>"));
    // One backup, named after the file with the schema_backup marker and the clock's stamp.
    EXPECT_EQ(filesIn(dir), QStringList({"Konten.xml", "Konten.xml.schema_backup_20260115_143005.bak"}));
    // The backup keeps the record, but never the plain IBAN.
    const QString backup = file + ".schema_backup_20260115_143005.bak";
    EXPECT_FALSE(testsupport::readAll(backup).contains(kIban.toUtf8()));
    // The backup keeps exactly the one row, with its IBAN stored sealed.
    const QStringList stored = ibans(backup);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(IstVerschluesseltText(stored[0]));
    EXPECT_EQ(DPAPIDecryptString(stored[0]), kIban);
    EXPECT_TRUE(ownerOnly(backup));

    // A second load finds nothing to widen.
    setClockForTesting(QDateTime(QDate(2026, 1, 15), QTime(14, 31, 0), Qt::UTC));
    EXPECT_FALSE(XmlFeldbreitenFuerVerschluesselungSichern(file, "cdsKonten"));
    EXPECT_EQ(testsupport::readAll(file), after);
    EXPECT_EQ(filesIn(dir).size(), 2);
}

TEST_F(XmlWidening, DeclarationsAreTreatedByTheirOwnKind) {
    struct Case {
        const char *what;
        QByteArray field;
        QByteArray expected; // empty: file untouched
    };
    const Case cases[] = {
        {"wide enough", R"(<FIELD attrname="IBAN" fieldtype="string" WIDTH="2048"/>)", {}},
        {"no WIDTH", R"(<FIELD attrname="IBAN" fieldtype="string"/>)",
         R"(<FIELD attrname="IBAN" fieldtype="string" WIDTH="1024"/>)"},
        {"fieldname only", R"(<FIELD fieldname="IBAN" fieldtype="string" WIDTH="34"/>)",
         R"(<FIELD fieldname="IBAN" fieldtype="string" WIDTH="1024"/>)"},
        {"not sensitive", R"(<FIELD attrname="Kreditinstitut" fieldtype="string" WIDTH="80"/>)", {}},
        // The engine counts a Unicode text column in bytes.
        {"unicode text", R"(<FIELD attrname="IBAN" fieldtype="string.uni" WIDTH="200"/>)",
         R"(<FIELD attrname="IBAN" fieldtype="string.uni" WIDTH="2048"/>)"},
        {"not a text", R"(<FIELD attrname="IBAN" fieldtype="i4"/>)", {}},
    };
    for (const Case &c : cases) {
        // Each case gets its own folder, so the backup count belongs to that case alone.
        const QString file = testsupport::freshDir("kind") + "/Konten.xml";
        testsupport::writeAll(file, packet(c.field));
        EXPECT_EQ(XmlFeldbreitenFuerVerschluesselungSichern(file, "cdsKonten"), !c.expected.isEmpty()) << c.what;
        if (c.expected.isEmpty()) {
            EXPECT_EQ(testsupport::readAll(file), packet(c.field)) << c.what;
            EXPECT_EQ(filesIn(QFileInfo(file).absolutePath()).size(), 1) << c.what;
        } else {
            // A changed file gets the byte-order mark in front and one backup beside it.
            EXPECT_EQ(testsupport::readAll(file), kBom + packet(c.expected)) << c.what;
            EXPECT_EQ(filesIn(QFileInfo(file).absolutePath()).size(), 2) << c.what;
        }
    }
}

TEST_F(XmlWidening, FilesOfOtherDatasetsAreNeverChanged) {
    // Other datasets, an empty name and a name that only starts with cdsKonten all leave the file
    // untouched and make no backup.
    for (const char *name : {"cdsUserDat", "cdsBetreute", "", "cdsKonten2"}) {
        const QString file = testsupport::freshDir("other") + "/x.xml";
        testsupport::writeAll(file, packet(kKontenFields));
        EXPECT_FALSE(XmlFeldbreitenFuerVerschluesselungSichern(file, name)) << name;
        EXPECT_EQ(testsupport::readAll(file), packet(kKontenFields)) << name;
        EXPECT_EQ(filesIn(QFileInfo(file).absolutePath()).size(), 1) << name;
    }
    // A missing file or a blank path is refused and creates nothing in the folder.
    EXPECT_FALSE(XmlFeldbreitenFuerVerschluesselungSichern(dir + "/fehlt.xml", "cdsKonten"));
    EXPECT_FALSE(XmlFeldbreitenFuerVerschluesselungSichern("  ", "cdsKonten"));
    EXPECT_TRUE(filesIn(dir).isEmpty());
}

TEST_F(XmlWidening, EightBitFileKeepsItsBytes) {
    // "Müller" in Windows-1252: not UTF-8, so no byte-order mark and no re-encoding.
    const QByteArray before = "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                              "<FIELD attrname=\"IBAN\" fieldtype=\"string\" WIDTH=\"100\"/></FIELDS><PARAMS/></METADATA>"
                              "<ROWDATA><ROW IBAN=\"M\xFCller\"/></ROWDATA></DATAPACKET>";
    const QString file = dir + "/Konten.xml";
    testsupport::writeAll(file, before);
    // The dataset name matches regardless of case.
    EXPECT_TRUE(XmlFeldbreitenFuerVerschluesselungSichern(file, "CDSKONTEN"));
    QByteArray expected = before;
    // Only the width text changes; every other byte, including the non-UTF-8 one, is kept.
    expected.replace("WIDTH=\"100\"", "WIDTH=\"1024\"");
    EXPECT_EQ(testsupport::readAll(file), expected);
}

TEST_F(XmlWidening, SchemaBackupIsNeverOverwritten) {
    const QString file = dir + "/Konten.xml";
    const QString backup = file + ".schema_backup_20260115_143005.bak";
    // A backup already exists with the very name the call would use.
    testsupport::writeAll(backup, "older backup");
    testsupport::writeAll(file, packet(kKontenFields));
    // The file is still widened, and the existing backup keeps its bytes.
    EXPECT_TRUE(XmlFeldbreitenFuerVerschluesselungSichern(file, "cdsKonten"));
    EXPECT_EQ(testsupport::readAll(backup), QByteArray("older backup"));
}

TEST_F(XmlWidening, PlainTextBackupIsProtectedAndOnlyForPlainValues) {
    const QString file = dir + "/Konten.xml";
    const QByteArray plain = packet(kKontenFields);
    testsupport::writeAll(file, plain);
    // The file holds a plain IBAN, so a sealed backup marked klartext_backup is made beside it.
    BackupDateiWennKlartextVorhanden(file);
    const QString first = "Konten.xml.klartext_backup_20260115_143005.bak";
    EXPECT_EQ(filesIn(dir), QStringList({"Konten.xml", first}));
    EXPECT_FALSE(testsupport::readAll(dir + "/" + first).contains(kIban.toUtf8()));
    ASSERT_EQ(ibans(dir + "/" + first).size(), 1);
    EXPECT_EQ(DPAPIDecryptString(ibans(dir + "/" + first)[0]), kIban);
    EXPECT_TRUE(ownerOnly(dir + "/" + first));

    // Same second: the backup stays as it was.
    const QByteArray firstBytes = testsupport::readAll(dir + "/" + first);
    // Same second, same backup name: the existing backup is kept and no second one is made.
    BackupDateiWennKlartextVorhanden(file);
    EXPECT_EQ(filesIn(dir).size(), 2);
    EXPECT_EQ(testsupport::readAll(dir + "/" + first), firstBytes);

    // Files without a non-empty plain sensitive value get none, however often saved.
    struct Case {
        const char *what;
        QByteArray content;
    };
    // No rows, an empty IBAN, an IBAN already carrying the sealed prefix, and a file that is no
    // data packet.
    const Case cases[] = {
        {"no records", QByteArray(packet(kKontenFields)).replace("<ROW KontoID=\"1\" IBAN=\"" + kIban.toUtf8() + "\"/>", "")},
        {"empty IBAN", QByteArray(packet(kKontenFields)).replace(kIban.toUtf8(), "")},
        {"protected IBAN", QByteArray(packet(kKontenFields)).replace(kIban.toUtf8(), "ENC:v1:AQAT")},
        {"not a data packet", "plain 1"},
    };
    // Each case moves the clock one second on from the first backup, so a new backup would get a
    // fresh name and raise the count.
    int second = 6;
    for (const Case &c : cases) {
        setClockForTesting(QDateTime(QDate(2026, 1, 15), QTime(14, 30, second++), Qt::UTC));
        testsupport::writeAll(file, c.content);
        BackupDateiWennKlartextVorhanden(file);
        EXPECT_EQ(filesIn(dir).size(), 2) << c.what;
    }

    // A missing file and an empty path are passed over.
    BackupDateiWennKlartextVorhanden(dir + "/fehlt.xml");
    BackupDateiWennKlartextVorhanden("");
    EXPECT_EQ(filesIn(dir).size(), 2);
}

TEST_F(XmlWidening, OldPlainBackupsAreProtectedInPlace) {
    const QByteArray plain = packet(kKontenFields);
    // Old backups of three naming patterns, one of them in a subfolder, all written with the plain
    // packet.
    const QStringList backups = {"Konten.xml.klartext_backup_20250101_101010.bak",
                                 "Konten.xml.schema_backup_20250101_101010.bak", "Login.xml.backup_20250101_101010",
                                 "sub/cdsKonten.xml.klartext_backup_20250101_101010.bak"};
    QDir().mkpath(dir + "/sub");
    for (const QString &b : backups)
        testsupport::writeAll(dir + "/" + b, plain);
    testsupport::writeAll(dir + "/Konten.xml", plain); // the data file itself is for the next save
    // A text file holding the plain IBAN that is not a backup.
    testsupport::writeAll(dir + "/Notiz.txt", "DE02120300000000202051");

    // All four backups are sealed and counted, including the one in the subfolder, while the data
    // file and the note are left as they are.
    EXPECT_EQ(SchuetzeAlteKlartextSicherungen(dir), 4);
    for (const QString &b : backups) {
        EXPECT_FALSE(testsupport::readAll(dir + "/" + b).contains(kIban.toUtf8())) << b.toStdString();
        EXPECT_EQ(DPAPIDecryptString(ibans(dir + "/" + b).value(0)), kIban) << b.toStdString();
        EXPECT_TRUE(ownerOnly(dir + "/" + b)) << b.toStdString();
    }
    EXPECT_EQ(testsupport::readAll(dir + "/Konten.xml"), plain);
    EXPECT_EQ(testsupport::readAll(dir + "/Notiz.txt"), QByteArray("DE02120300000000202051"));
    // A second start finds nothing left to do.
    EXPECT_EQ(SchuetzeAlteKlartextSicherungen(dir), 0);
}

} // namespace
