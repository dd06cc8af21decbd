// What a user types reaches the stored value by the German rules, and nothing typed
// or pasted can make a data file unreadable.
#include "enginetestsupport.h"
#include "testsupport.h"

#include <gtest/gtest.h>


using namespace enginetest;

namespace {

// The message of the AppError `f` raises; empty when it raises nothing.
template <class F>
QString errorOf(F &&f) {
    try {
        f();
    } catch (const AppError &e) {
        return e.text();
    }
    return {};
}

TEST(GermanInput, AmountsAreReadByTheGermanRules) {
    const struct {
        FieldType type;
        const char *text;
        QVariant stored;
    } good[] = {
        {FieldType::Currency, "12.000", 12000.0},
        {FieldType::Currency, "1.234,56", 1234.56},
        {FieldType::Currency, "12,5", 12.5},
        {FieldType::Currency, "-1.234.567,5 €", -1234567.5},
        {FieldType::Float, " 0,25 ", 0.25},
        {FieldType::Float, ",5", 0.5},
        {FieldType::Float, "1234,5", 1234.5},
        {FieldType::Float, "2,5e3", 2500.0},
        {FieldType::BCD, "1.000,005", 1000.01},
        {FieldType::Integer, "12.000", 12000},
        {FieldType::Integer, "-7", -7},
        {FieldType::Integer, "3,00", 3},
        {FieldType::LargeInt, "9.000.000.000", qlonglong(9000000000LL)},
    };
    for (const auto &c : good) {
        SCOPED_TRACE(c.text);
        Dataset ds(nullptr, "cdsTest");
        Field *f = new Field(&ds, "Betrag", c.type, c.type == FieldType::BCD ? 2 : 0);
        ds.createDataSet();
        ds.append();
        f->setAsString(QString::fromUtf8(c.text));
        EXPECT_EQ(f->value(), c.stored);
    }

    const struct {
        FieldType type;
        const char *text;
        const char *says;
    } bad[] = {
        {FieldType::Currency, "12.5", "keine eindeutige Zahl"},
        {FieldType::Currency, "1,2,3", "keine eindeutige Zahl"},
        {FieldType::Currency, "1.23", "keine eindeutige Zahl"},
        {FieldType::Currency, "1234.5", "keine eindeutige Zahl"},
        {FieldType::Currency, "1.2345,6", "keine eindeutige Zahl"},
        {FieldType::Float, "12.", "keine eindeutige Zahl"},
        {FieldType::Float, "1e", "keine eindeutige Zahl"},
        {FieldType::Float, "zwölf", "keine eindeutige Zahl"},
        {FieldType::Integer, "2,5", "keine ganze Zahl"},
        {FieldType::Integer, "12.5", "keine eindeutige Zahl"},
        {FieldType::SmallInt, "40.000", "außerhalb"},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.text);
        Dataset ds(nullptr, "cdsTest");
        Field *f = new Field(&ds, "Betrag", c.type);
        ds.createDataSet();
        ds.append();
        f->setAsString("7");
        const QString message = errorOf([&] { f->setAsString(QString::fromUtf8(c.text)); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
        EXPECT_TRUE(message.contains("'Betrag'")) << message.toStdString();
        EXPECT_EQ(f->asInteger(), 7); // the refused text changed nothing
    }
}

TEST(XmlCharacters, ControlCharactersAreRemovedWhenSetAndTheFileStaysReadable) {
    const QString path = testsupport::freshDir("notizen") + "/notizen.xml";
    {
        Dataset ds(nullptr, "cdsNotizen");
        ds.addFieldDef("ID", FieldType::AutoInc);
        ds.addFieldDef("Text", FieldType::WideString, 30);
        ds.addFieldDef("Notiz", FieldType::Memo);
        ds.createDataSet();
        ds.append();
        const QString pasted = QString("Brief") + QChar(0) + QChar(0x07) + "\tan\r\nGericht" + QChar(0xFFFE);
        ds.fieldByName("Text")->setAsString(pasted);
        ds.fieldByName("Notiz")->setValue(pasted);
        EXPECT_EQ(ds.fieldByName("Text")->asString(), "Brief\tan\r\nGericht");
        ds.post();
        EXPECT_EQ(ds.fieldByName("Notiz")->asString(), "Brief\tan\r\nGericht");
        ds.saveToFile(path);
    }
    Dataset back(nullptr, "cdsNotizen");
    back.loadFromFile(path);
    ASSERT_EQ(back.recordCount(), 1);
    EXPECT_EQ(back.fieldByName("Notiz")->asString(), "Brief\tan\r\nGericht");
}

TEST(XmlCharacters, AFileWithANulReferenceLoadsWithoutIt) {
    const QString path = testsupport::freshDir("nul") + "/betreute.xml";
    testsupport::writeAll(path, "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
               "<FIELD attrname=\"ID\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\"/>"
               "<FIELD attrname=\"Bemerkung\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/></FIELDS><PARAMS AUTOINCVALUE=\"3\"/>"
               "</METADATA><ROWDATA><ROW ID=\"1\" Bemerkung=\"vor&#000;nach\"/><ROW ID=\"2\" Bemerkung=\"gut\"/>"
               "</ROWDATA></DATAPACKET>");
    Dataset ds(nullptr, "cdsBetreute");
    ds.loadFromFile(path);
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(column(ds, "Bemerkung"), (QVariantList{"vornach", "gut"}));
    ds.saveToFile(path);
    Dataset again(nullptr, "cdsBetreute");
    again.loadFromFile(path);
    EXPECT_EQ(again.recordCount(), 2);
}

TEST(NarrowerTypes, ValuesStayWithinTheFilesType) {
    const QString path = testsupport::freshDir("alt") + "/alt.xml";
    testsupport::writeAll(path, "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
               "<FIELD attrname=\"Klein\" fieldtype=\"i1\"/><FIELD attrname=\"Byte\" fieldtype=\"ui1\"/>"
               "<FIELD attrname=\"Gross\" fieldtype=\"ui4\"/><FIELD attrname=\"Wert\" fieldtype=\"r4\"/>"
               "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW Klein=\"1\" Byte=\"2\" Gross=\"3\" Wert=\"0.5\"/>"
               "</ROWDATA></DATAPACKET>");
    Dataset ds(nullptr, "cdsAlt");
    ds.loadFromFile(path);
    ds.edit();
    ds.fieldByName("Klein")->setAsString("-128");
    ds.fieldByName("Gross")->setAsString("4.000.000.000");
    ds.fieldByName("Wert")->setAsString("2,5");
    EXPECT_NE(errorOf([&] { ds.fieldByName("Klein")->setValue(128); }).indexOf("-128 bis 127"), -1);
    EXPECT_NE(errorOf([&] { ds.fieldByName("Byte")->setValue(-1); }).indexOf("'Byte'"), -1);
    ds.post();
    ds.saveToFile(path);
    Dataset back(nullptr, "cdsAlt");
    back.loadFromFile(path);
    EXPECT_EQ(back.fieldByName("Klein")->asInteger(), -128);
    EXPECT_EQ(back.fieldByName("Gross")->asLargeInt(), 4000000000LL);
    EXPECT_EQ(back.fieldByName("Wert")->asFloat(), 2.5);
    EXPECT_EQ(std::as_const(back).fieldDefs().at(0).typeCode, "i1");
}

} // namespace
