// The XML data-packet codec: genuine-format files in, engine-exact bytes out.
#include <gtest/gtest.h>

#include "dataset/datapacket.h"
#include "dataset/dataset.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <functional>
#include <tuple>

namespace {

QString packetPath(const QString &name) { return testsupport::testDataDir() + "/packets/" + name; }

DataPacket load(const QString &name) { return readDataPacketFile(packetPath(name)); }

QDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// The message of the AppError `f` raises; fails the test when it raises nothing.
template <class F>
QString errorOf(F &&f) {
    try {
        f();
    } catch (const AppError &e) {
        return e.text();
    }
    ADD_FAILURE() << "no AppError";
    return {};
}

void expectSameFields(const QList<FieldDef> &a, const QList<FieldDef> &b) {
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i].name.toStdString());
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].type, b[i].type);
        EXPECT_EQ(a[i].size, b[i].size);
        EXPECT_EQ(a[i].precision, b[i].precision);
        EXPECT_EQ(a[i].required, b[i].required);
        EXPECT_EQ(a[i].readOnly, b[i].readOnly);
        EXPECT_EQ(a[i].subtype, b[i].subtype);
        EXPECT_EQ(a[i].typeCode, b[i].typeCode);
    }
}

void expectSamePacket(const DataPacket &a, const DataPacket &b) {
    expectSameFields(a.fields, b.fields);
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (qsizetype r = 0; r < a.rows.size(); ++r)
        for (qsizetype c = 0; c < a.fields.size(); ++c) {
            EXPECT_EQ(a.rows[r][c].isValid(), b.rows[r][c].isValid()) << "row " << r << " col " << c;
            EXPECT_EQ(a.rows[r][c], b.rows[r][c]) << "row " << r << " col " << a.fields[c].name.toStdString();
        }
    EXPECT_EQ(a.autoIncValue, b.autoIncValue);
    EXPECT_EQ(a.params, b.params);
}

FieldDef def(const QString &name, FieldType type, int size = 0, int precision = 0) {
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    f.precision = precision;
    return f;
}

// A packet of one column and one value, serialised; returns the ROW's attribute text.
QByteArray encodedValue(const FieldDef &f, const QVariant &v, XmlFormat format = XmlFormat::Utf8) {
    DataPacket p;
    p.fields = {f};
    p.rows = {{v}};
    const QByteArray bytes = serializeDataPacket(p, format);
    const QByteArray start = "<ROW " + f.name.toUtf8() + "=\"";
    const qsizetype at = bytes.indexOf(start);
    if (at < 0)
        return "<absent>";
    const qsizetype from = at + start.size();
    return bytes.mid(from, bytes.indexOf("\"/>", from) - from);
}

} // namespace

TEST(DataPacketRead, PlainPacketWithEveryCommonType) {
    const DataPacket p = load("example_plain.xml");
    ASSERT_EQ(p.fields.size(), 10);
    const FieldDef &id = p.fields[0];
    EXPECT_EQ(id.type, FieldType::AutoInc);
    EXPECT_TRUE(id.readOnly);
    EXPECT_EQ(p.fields[1].type, FieldType::String);
    EXPECT_EQ(p.fields[1].size, 40);
    EXPECT_TRUE(p.fields[2].required);
    EXPECT_EQ(p.fields[6].type, FieldType::Currency);
    EXPECT_EQ(p.fields[7].type, FieldType::BCD);
    EXPECT_EQ(p.fields[7].precision, 12);
    EXPECT_EQ(p.fields[7].size, 4);
    EXPECT_EQ(p.fields[8].type, FieldType::Memo);
    EXPECT_EQ(p.fields[9].name, "Unit Name"); // from fieldname; ROWs use attrname
    EXPECT_EQ(p.fields[9].type, FieldType::WideString);
    EXPECT_EQ(p.fields[9].size, 10); // WIDTH counts bytes
    EXPECT_EQ(p.autoIncValue, 3);

    ASSERT_EQ(p.rows.size(), 2);
    const auto &r1 = p.rows[0];
    EXPECT_EQ(r1[0], QVariant(1));
    EXPECT_EQ(r1[1], QVariant("Bolts & nuts"));
    EXPECT_EQ(r1[2], QVariant(250));
    EXPECT_EQ(r1[3], QVariant(true));
    EXPECT_EQ(r1[4], QVariant(QDate(2024, 1, 31)));
    EXPECT_EQ(r1[5], QVariant(dt(2024, 1, 31, 14, 25, 1)));
    EXPECT_EQ(r1[6], QVariant(12.5));
    EXPECT_EQ(r1[7], QVariant(0.125));
    EXPECT_EQ(r1[8], QVariant("Line 1\r\nLine 2"));
    EXPECT_EQ(r1[9], QVariant(QString::fromUtf8("Stück")));
    const auto &r2 = p.rows[1];
    EXPECT_EQ(r2[1], QVariant("Say \"hi\""));
    EXPECT_EQ(r2[3], QVariant(false));
    EXPECT_FALSE(r2[4].isValid());
    EXPECT_EQ(r2[5], QVariant(dt(2024, 2, 1)));
    EXPECT_EQ(r2[6], QVariant(0.0));
    for (int c : {4, 7, 8, 9})
        EXPECT_FALSE(r2[c].isValid()) << c;
}

TEST(DataPacketRead, ChangeLogWithEditDeleteAndInsert) {
    const DataPacket p = load("changelog.xml");
    ASSERT_EQ(p.rows.size(), 3);
    EXPECT_EQ(p.rows[0][1], QVariant("Gamma"));
    EXPECT_FALSE(p.rows[0][2].isValid());
    EXPECT_EQ(p.rows[1][0], QVariant(1));
    EXPECT_EQ(p.rows[1][1], QVariant("Alpha (renamed)"));
    EXPECT_EQ(p.rows[1][2], QVariant("first")); // memo inherited from the original version
    EXPECT_EQ(p.rows[2][1], QVariant("Delta"));
    EXPECT_EQ(p.rows[2][2], QVariant("new"));
    EXPECT_EQ(p.autoIncValue, 5);
    EXPECT_TRUE(p.params.isEmpty()); // CHANGE_LOG and AUTOINCVALUE are not kept as params
}

TEST(DataPacketRead, ChangeLogWithChainsDeletesAndHoles) {
    const DataPacket p = load("changelog_chain.xml");
    ASSERT_EQ(p.rows.size(), 3);
    // untouched row first, then the newest versions in storage order
    EXPECT_EQ(p.rows[0][1], QVariant("Dieter"));
    EXPECT_EQ(p.rows[1][1], QVariant(QString::fromUtf8("Anna Müller")));
    EXPECT_EQ(p.rows[1][2], QVariant("Notiz A"));       // through two edits
    EXPECT_EQ(p.rows[1][3], QVariant(QByteArray()));    // given explicitly as empty
    EXPECT_TRUE(p.rows[1][3].isValid());
    EXPECT_EQ(p.rows[2][1], QVariant("Emil Schulz"));
    EXPECT_EQ(p.rows[2][2], QVariant("Notiz E"));       // from the inserted version
    EXPECT_FALSE(p.rows[2][3].isValid());
}

TEST(DataPacketRead, BothVariantsGiveTheSamePacket) {
    const DataPacket plain = load("umlaut_plain.xml");
    const DataPacket utf8 = load("umlaut_utf8.xml");
    expectSamePacket(plain, utf8);

    ASSERT_EQ(plain.fields.size(), 6);
    EXPECT_EQ(plain.fields[1].name, QString::fromUtf8("Grundstücke"));
    EXPECT_EQ(plain.fields[2].name, "BIC" + QString(14, ' '));
    EXPECT_EQ(plain.fields[2].size, 1024);
    EXPECT_EQ(plain.fields[3].name, "SchmerzLindgLebensverkuerzend ");
    EXPECT_EQ(plain.fields[4].name, QString::fromUtf8("Straße"));
    ASSERT_EQ(plain.rows.size(), 2);
    EXPECT_EQ(plain.rows[0][1], QVariant(150000.5));
    EXPECT_EQ(plain.rows[0][2], QVariant("GENODEF1S10"));
    EXPECT_EQ(plain.rows[0][3], QVariant(true));
    EXPECT_EQ(plain.rows[0][4], QVariant(QString::fromUtf8("Hauptstraße 5 – Hinterhaus")));
    EXPECT_EQ(plain.rows[0][5], QVariant(QString::fromUtf8("Ärger mit Öl\r\nKosten: 12 €, „Zitat“ & <Tag> 'x' C:\\Temp\tEnde")));
    EXPECT_EQ(plain.rows[1][0], QVariant(3));
    EXPECT_FALSE(plain.rows[1][1].isValid());
    EXPECT_EQ(plain.rows[1][5], QVariant(QString()));
    EXPECT_TRUE(plain.rows[1][5].isValid()); // empty memo, not null
    EXPECT_EQ(plain.params, (QList<QPair<QString, QString>>{{"LCID", "1031"}}));
}

TEST(DataPacketWrite, ReproducesEngineBytesInBothVariants) {
    const DataPacket p = load("umlaut_plain.xml");
    EXPECT_EQ(serializeDataPacket(p, XmlFormat::Plain), testsupport::readAll(packetPath("umlaut_plain.xml")));
    EXPECT_EQ(serializeDataPacket(p, XmlFormat::Utf8), testsupport::readAll(packetPath("umlaut_utf8.xml")));
}

TEST(DataPacketWrite, SmallPacketExactBytes) {
    DataPacket p;
    FieldDef id = def("ID", FieldType::AutoInc);
    id.readOnly = true;
    FieldDef name = def("Name", FieldType::String, 20);
    name.required = true;
    p.fields = {id, name, def("Betrag", FieldType::Currency), def("Datum", FieldType::Date)};
    p.rows = {{1, QString::fromUtf8("Müller & Söhne"), 12.5, QDate(2024, 1, 31)},
              {2, QVariant(), QVariant(), QVariant()}};
    p.autoIncValue = 3;
    const QByteArray tail =
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"ID\" fieldtype=\"i4\" readonly=\"true\" SUBTYPE=\"Autoinc\"/>"
        "<FIELD attrname=\"Name\" fieldtype=\"string\" required=\"true\" WIDTH=\"20\"/>"
        "<FIELD attrname=\"Betrag\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
        "<FIELD attrname=\"Datum\" fieldtype=\"date\"/>"
        "</FIELDS><PARAMS AUTOINCVALUE=\"3\"/></METADATA><ROWDATA>"
        "<ROW ID=\"1\" Name=\"M@ller &amp; S#hne\" Betrag=\"12.5\" Datum=\"20240131\"/><ROW ID=\"2\"/>"
        "</ROWDATA></DATAPACKET>";
    QByteArray plain = "<?xml version=\"1.0\" standalone=\"yes\"?>  " + tail;
    plain.replace('@', '\xFC').replace('#', '\xF6');
    QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  " + tail;
    utf8.replace("@", "\xC3\xBC").replace("#", "\xC3\xB6");
    EXPECT_EQ(serializeDataPacket(p, XmlFormat::Plain), plain);
    EXPECT_EQ(serializeDataPacket(p, XmlFormat::Utf8), utf8);

    DataPacket empty;
    empty.fields = {def("Nr", FieldType::Integer)};
    EXPECT_EQ(serializeDataPacket(empty, XmlFormat::Plain),
              "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
              "<FIELD attrname=\"Nr\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA>"
              "<ROWDATA></ROWDATA></DATAPACKET>");
}

TEST(DataPacketWrite, ValueEncodings) {
    struct Case {
        FieldDef field;
        QVariant value;
        QByteArray text;
    };
    const QList<Case> cases = {
        {def("F", FieldType::Float), 0.1, "0.1"},
        {def("F", FieldType::Float), 100000.0, "100000"},
        {def("F", FieldType::Float), -2.5, "-2.5"},
        {def("F", FieldType::Float), 1.0 / 3, "0.3333333333333333"},
        {def("F", FieldType::Float), 0.1 + 0.2, "0.30000000000000004"},
        {def("F", FieldType::Float), -0.0, "0"},
        {def("F", FieldType::Float), 1e21, "1e+21"},
        {def("F", FieldType::Float), 1.5e-300, "1.5e-300"},
        {def("C", FieldType::Currency), 1234.56, "1234.56"},
        {def("B", FieldType::BCD, 2, 32), 12.5, "12.50"},
        {def("B", FieldType::BCD, 2, 32), 0.0, "0.00"},
        {def("B", FieldType::BCD, 3, 10), -0.0004, "0.000"},
        {def("B", FieldType::BCD, 0, 10), 42.0, "42"},
        {def("I", FieldType::Integer), -2147483647 - 1, "-2147483648"},
        {def("L", FieldType::LargeInt), qint64(9007199254740993), "9007199254740993"},
        {def("W", FieldType::Word), 65535, "65535"},
        {def("Y", FieldType::Boolean), true, "TRUE"},
        {def("Y", FieldType::Boolean), false, "FALSE"},
        {def("D", FieldType::Date), QDate(99, 3, 4), "00990304"},
        {def("T", FieldType::Time), QTime(14, 25, 1), "14:25:01000"},
        {def("T", FieldType::Time), QTime(9, 5, 7, 250), "09:05:07250"},
        {def("T", FieldType::Time), QTime(0, 0), "00:00:00000"},
        {def("S", FieldType::DateTime), dt(2024, 1, 31, 14, 25, 1), "20240131T14:25:01000"},
        {def("S", FieldType::DateTime), dt(2024, 1, 31), "20240131"},
        {def("S", FieldType::DateTime), dt(2024, 1, 31, 0, 0, 0, 1), "20240131T00:00:00001"},
        {def("A", FieldType::String, 40), QString("<a href='x'>&\"\\\r\n\t"),
         "&lt;a href=&apos;x&apos;&gt;&amp;&quot;&#092;&#013;&#010;&#009;"},
        {def("A", FieldType::String, 40), QString(), ""},
        {def("A", FieldType::String, 40), QString::fromUtf8("Grüße €"), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
        {def("U", FieldType::WideString, 20), QString::fromUtf8("Stück € 😀<"), "St&#252;ck &#8364; &#55357;&#56832;&lt;"},
        {def("M", FieldType::WideMemo), QString::fromUtf8("Ж\r\n"), "&#1046;&#013;&#010;"},
        {def("X", FieldType::Blob), QByteArray("\x00\x01\xFFhallo", 8), "AAH/aGFsbG8="},
        {def("X", FieldType::Blob), QByteArray(), ""},
        {def("N", FieldType::Integer), QVariant(), "<absent>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(encodedValue(c.field, c.value), c.text);
        // and it reads back as the same value
        DataPacket p;
        p.fields = {c.field};
        p.rows = {{c.value}};
        const DataPacket back = parseDataPacket(serializeDataPacket(p, XmlFormat::Utf8), "t.xml");
        const QVariant expected = c.field.type == FieldType::BCD && c.value.toDouble() == -0.0004 ? QVariant(0.0) : c.value;
        EXPECT_EQ(back.rows[0][0], expected);
    }
    // 8-bit texts in the plain variant are Windows-1252 bytes
    EXPECT_EQ(encodedValue(def("A", FieldType::String, 20), QString::fromUtf8("Grüße €‚"), XmlFormat::Plain),
              "Gr\xFC\xDF" "e \x80\x82");
}

TEST(DataPacketRead, AllTypesAndReferences) {
    const DataPacket p = load("alltypes.xml");
    const QList<FieldType> types = {FieldType::AutoInc, FieldType::SmallInt, FieldType::Integer, FieldType::Word,
                                    FieldType::LargeInt, FieldType::Boolean, FieldType::Float, FieldType::Currency,
                                    FieldType::BCD, FieldType::BCD, FieldType::Date, FieldType::Time,
                                    FieldType::DateTime, FieldType::DateTime, FieldType::String, FieldType::String,
                                    FieldType::String, FieldType::WideString, FieldType::Memo, FieldType::WideMemo,
                                    FieldType::Blob, FieldType::Blob};
    ASSERT_EQ(p.fields.size(), types.size());
    for (qsizetype i = 0; i < types.size(); ++i)
        EXPECT_EQ(p.fields[i].type, types[i]) << i;
    EXPECT_EQ(p.fields[9].precision, 18);
    EXPECT_EQ(p.fields[9].size, 4);
    EXPECT_EQ(p.fields[15].subtype, "Guid");
    EXPECT_EQ(p.fields[16].subtype, "FixedChar");
    EXPECT_EQ(p.fields[20].subtype, "Graphics");
    EXPECT_EQ(p.fields[21].subtype, ""); // Binary is the default

    const auto &r = p.rows[0];
    EXPECT_EQ(r[1], QVariant(-32768));
    EXPECT_EQ(r[2], QVariant(2147483647));
    EXPECT_EQ(r[3], QVariant(65535));
    EXPECT_EQ(r[4], QVariant(std::numeric_limits<qint64>::min()));
    EXPECT_EQ(r[6], QVariant(2777815.0));
    EXPECT_EQ(r[8], QVariant(1234567.89));
    EXPECT_EQ(r[9], QVariant(-0.125));
    EXPECT_EQ(r[11], QVariant(QTime(9, 5, 7, 250)));
    EXPECT_EQ(r[13], QVariant(dt(2024, 1, 31, 14, 25, 1, 123)));
    EXPECT_EQ(r[14], QVariant(QString::fromUtf8("Größe & Maß")));
    EXPECT_EQ(r[17], QVariant(QString::fromUtf8("Stück Т😀")));
    // in an 8-bit column a reference is a Windows-1252 byte: &#128; is the euro sign
    EXPECT_EQ(r[18], QVariant(QString::fromUtf8("Zeile 1\r\nZeile 2\t\\'\"<> ü€")));
    EXPECT_EQ(r[19], QVariant(QString::fromUtf8("€uro")));
    EXPECT_EQ(r[20], QVariant(QByteArray("\x89PNG\r\n\x1A\n")));
    EXPECT_EQ(r[21], QVariant(QByteArray()));
    EXPECT_TRUE(r[21].isValid());
    const auto &r2 = p.rows[1];
    EXPECT_EQ(r2[6], QVariant(-1.5e-300));
    EXPECT_EQ(r2[11], QVariant(QTime(0, 0)));
    EXPECT_EQ(r2[14], QVariant(QString()));
    EXPECT_TRUE(r2[14].isValid());
    for (int c : {1, 3, 4, 9, 10, 13, 15, 16, 17, 18, 19, 20, 21})
        EXPECT_FALSE(r2[c].isValid()) << c;
}

TEST(DataPacketRoundTrip, EveryTypeInBothVariants) {
    DataPacket p = load("alltypes.xml");
    p.rows[0][16] = QString::fromUtf8("Ä€"); // every 8-bit text must fit Windows-1252 here
    for (XmlFormat format : {XmlFormat::Plain, XmlFormat::Utf8}) {
        SCOPED_TRACE(int(format));
        const QByteArray once = serializeDataPacket(p, format);
        const DataPacket back = parseDataPacket(once, "rt.xml");
        expectSamePacket(p, back);
        EXPECT_EQ(serializeDataPacket(back, format), once);
    }
}

TEST(DataPacketRead, Leniency) {
    const QByteArray head = "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    auto one = [&](const QByteArray &field, const QByteArray &value) {
        const QByteArray bytes = head + field + "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW F=\"" + value +
                                 "\"/></ROWDATA></DATAPACKET>";
        return parseDataPacket(bytes, "t.xml").rows.value(0).value(0);
    };
    const QByteArray date = "<FIELD attrname=\"F\" fieldtype=\"date\"/>";
    const QByteArray stamp = "<FIELD attrname=\"F\" fieldtype=\"datetime\"/>"; // type codes ignore case
    const QByteArray time = "<FIELD attrname=\"F\" fieldtype=\"time\"/>";
    EXPECT_EQ(one(date, "2024-01-31"), QVariant(QDate(2024, 1, 31)));
    EXPECT_EQ(one(stamp, "20240131T14:25:01"), QVariant(dt(2024, 1, 31, 14, 25, 1)));
    EXPECT_EQ(one(stamp, "20240131 14:25:01000"), QVariant(dt(2024, 1, 31, 14, 25, 1)));
    EXPECT_EQ(one(time, "14:25:01.5"), QVariant(QTime(14, 25, 1, 500)));
    EXPECT_FALSE(one("<FIELD attrname=\"F\" fieldtype=\"i4\"/>", "").isValid());
    EXPECT_EQ(one("<FIELD attrname=\"F\" fieldtype=\"boolean\"/>", "true"), QVariant(true));
    EXPECT_EQ(one("<FIELD attrname=\"F\" fieldtype=\"r8\"/>", "1.5E3"), QVariant(1500.0));
    EXPECT_EQ(one("<FIELD attrname=\"F\" fieldtype=\"string\" WIDTH=\"5\"/>", "&#xFC;&#x41;"), QVariant(QString::fromUtf8("üA")));
    // single quotes, whitespace, comments and unknown attributes
    const DataPacket q = parseDataPacket(
        "<?xml version='1.0'?>\n<!-- c -->\n<DATAPACKET Version='2.0'>\n <METADATA>\n  <FIELDS>\n"
        "   <FIELD attrname='A' fieldtype='i4' ORIGIN='x'><PARAM Name='PROVFLAGS' Value='3'/></FIELD>\n"
        "  </FIELDS>\n  <PARAMS LCID='1031'><PARAM Name='X' Value='1'/></PARAMS>\n </METADATA>\n"
        " <ROWDATA>\n  <ROW A = '7' Unknown='1' />\n </ROWDATA>\n</DATAPACKET>\n",
        "t.xml");
    EXPECT_EQ(q.rows.value(0).value(0), QVariant(7));
}

TEST(DataPacketRead, CharsetDecision) {
    const QByteArray body = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"F\" fieldtype=\"string\" WIDTH=\"9\"/>"
                            "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW F=\"@\"/></ROWDATA></DATAPACKET>";
    auto value = [&](const QByteArray &prefix, const QByteArray &text) {
        QByteArray b = prefix + body;
        b.replace("@", text);
        return parseDataPacket(b, "t.xml").rows[0][0].toString();
    };
    const QByteArray utf8Decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  ";
    const QByteArray plainDecl = "<?xml version=\"1.0\" standalone=\"yes\"?>  ";
    EXPECT_EQ(value(utf8Decl, "\xC3\xBC"), QString::fromUtf8("ü"));
    EXPECT_EQ(value(plainDecl, "\xFC"), QString::fromUtf8("ü")); // no declaration: the Windows code page
    // ... unless the bytes are valid multi-byte UTF-8 throughout: then UTF-8, with a warning
    // (read as the code page, the next save would garble them for good)
    EXPECT_EQ(value(plainDecl, "\xC3\xBC"), QString::fromUtf8("ü"));
    const DataPacket ohneAngabe = parseDataPacket(plainDecl + QByteArray(body).replace("@", "\xC3\xBC"), "t.xml");
    ASSERT_EQ(ohneAngabe.warnings.size(), 1);
    EXPECT_TRUE(ohneAngabe.warnings[0].contains("t.xml")) << ohneAngabe.warnings[0].toStdString();
    EXPECT_TRUE(parseDataPacket(plainDecl + QByteArray(body).replace("@", "\xFC"), "t.xml").warnings.isEmpty());
    EXPECT_EQ(value(utf8Decl, "\xFC\x80"), QString::fromUtf8("ü€"));  // declared, but not valid UTF-8
    EXPECT_EQ(value("\xEF\xBB\xBF" + plainDecl, "\xC3\xBC"), QString::fromUtf8("ü")); // BOM
    EXPECT_EQ(value(plainDecl, "\x81\x9D"), QString::fromUtf8("\u0081\u009D")); // undefined bytes survive
    // declared, valid multi-byte sequences and a stray Windows byte: UTF-8, that byte Windows-1252
    EXPECT_EQ(value(utf8Decl, "\xC3\xBC\x96\xE2\x82\xAC\xC3"), QString::fromUtf8("ü–€Ã"));
}

// A file that declares UTF-8, holds "Müller-Weiß" and one Windows byte in a comment:
// UTF-8 with one warning naming the file and the byte, and a load and save changes no
// text. Also when the rows are read in parts and the only stray byte lies in the last.
TEST(DataPacketRead, MixedEncodingFileKeepsItsTextThroughLoadAndSave) {
    const QString dir = testsupport::freshDir("gemischt");
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\">"
                            "<METADATA><FIELDS><FIELD attrname=\"ID\" fieldtype=\"i4\"/>"
                            "<FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"40\"/></FIELDS><PARAMS/></METADATA><ROWDATA>";
    const QByteArray comment = "<!-- Import 2019 \x96 alt -->";
    const QByteArray small = head + "<ROW ID=\"1\" Name=\"M\xC3\xBCller-Wei\xC3\x9F\"/>" + comment + "</ROWDATA></DATAPACKET>";
    QByteArray large = head;
    const int n = 150000;
    for (int i = 1; i <= n; ++i)
        large += "<ROW ID=\"" + QByteArray::number(i) + "\" Name=\"M\xC3\xBCller-Wei\xC3\x9F " + QByteArray::number(i) + "\"/>";
    large += comment + "</ROWDATA></DATAPACKET>";
    ASSERT_GT(large.size(), 6 << 20); // read in parts
    for (const auto &[name, bytes, rows] : {std::tuple{"klein.xml", small, 1}, std::tuple{"gross.xml", large, n}}) {
        SCOPED_TRACE(name);
        const QString path = dir + "/" + name;
        testsupport::writeAll(path, bytes);
        const qsizetype at = bytes.indexOf('\x96');
        const DataPacket packet = readDataPacketFile(path);
        ASSERT_EQ(packet.warnings.size(), 1);
        const QString warning = packet.warnings.first();
        EXPECT_TRUE(warning.contains(path) && warning.contains(QStringLiteral("Position %1 ").arg(at)) &&
                    warning.contains("Windows-1252"))
            << warning.toStdString();
        ASSERT_EQ(packet.rows.size(), rows);
        EXPECT_EQ(packet.rows.last()[1].toString(), QString::fromUtf8(rows == 1 ? "Müller-Weiß" : "Müller-Weiß 150000"));
        const CompactPacket compact = readDataPacketFileCompact(path);
        EXPECT_EQ(compact.packet.warnings, packet.warnings);
        EXPECT_EQ(compact.table.value(0, 1), packet.rows.first()[1]);

        Dataset ds(nullptr, "cdsGemischt");
        ds.loadFromFile(path);
        EXPECT_EQ(ds.loadWarnings(), packet.warnings);
        ds.saveToFile(path);
        const DataPacket again = readDataPacketFile(path);
        EXPECT_TRUE(again.warnings.isEmpty());
        expectSamePacket(again, packet);
        ds.close();
        EXPECT_TRUE(ds.loadWarnings().isEmpty());
    }
    // More than one stray byte: still one warning, from the first on.
    QByteArray twice = small;
    twice.replace("alt", "\x84" "alt\x93");
    const DataPacket p = parseDataPacket(twice, "zwei.xml");
    ASSERT_EQ(p.warnings.size(), 1);
    EXPECT_TRUE(p.warnings.first().contains(QStringLiteral("3 Bytes ab Position %1").arg(twice.indexOf('\x96'))))
        << p.warnings.first().toStdString();
    // Without any valid multi-byte sequence the file stays Windows-1252, without a warning.
    QByteArray plain = small;
    plain.replace("M\xC3\xBCller-Wei\xC3\x9F", "M\xFCller-Wei\xDF");
    const DataPacket q = parseDataPacket(plain, "alt.xml");
    EXPECT_EQ(q.rows[0][1].toString(), QString::fromUtf8("Müller-Weiß"));
    EXPECT_TRUE(q.warnings.isEmpty());
}

TEST(DataPacketRead, DefaultOrderSorts) {
    const QByteArray bytes =
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"K\" fieldtype=\"i4\"/><FIELD attrname=\"N\" fieldtype=\"string\" WIDTH=\"5\"/></FIELDS>"
        "<PARAMS DEFAULT_ORDER=\"1 32770\" PRIMARY_KEY=\"1\"/></METADATA><ROWDATA>"
        "<ROW K=\"2\" N=\"a\"/><ROW K=\"1\" N=\"a\"/><ROW K=\"2\" N=\"b\"/><ROW N=\"z\"/></ROWDATA></DATAPACKET>";
    const DataPacket p = parseDataPacket(bytes, "t.xml");
    QStringList order;
    for (const auto &row : p.rows)
        order << row[0].toString() + row[1].toString();
    EXPECT_EQ(order, (QStringList{"z", "1a", "2b", "2a"})); // null first; 32770 = field 2 descending
    EXPECT_EQ(p.params.size(), 2); // kept for the rewrite
}

TEST(DataPacketRead, AutoIncValueStaysAboveEveryKey) {
    const QByteArray bytes =
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"ID\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\"/></FIELDS><PARAMS AUTOINCVALUE=\"2\"/></METADATA>"
        "<ROWDATA><ROW ID=\"7\"/></ROWDATA></DATAPACKET>";
    DataPacket p = parseDataPacket(bytes, "t.xml");
    EXPECT_EQ(p.autoIncValue, 8);
    p.rows.append({QVariant(20)});
    EXPECT_TRUE(serializeDataPacket(p, XmlFormat::Plain).contains("<PARAMS AUTOINCVALUE=\"21\"/>"));
}

TEST(DataPacketRead, BrokenInputFailsWithClearMessage) {
    const QByteArray head = "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    const QByteArray mid = "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    const QByteArray tail = "</ROWDATA></DATAPACKET>";
    auto packet = [&](const QByteArray &fields, const QByteArray &rows) { return head + fields + mid + rows + tail; };
    const QByteArray qty = "<FIELD attrname=\"Qty\" fieldtype=\"i4\"/>";
    struct Case {
        const char *what;
        QByteArray bytes;
        QStringList expected; // parts of the message
    };
    const QList<Case> cases = {
        {"empty", "", {"keine XML-Datenpaket-Datei"}},
        {"text", "Hallo Welt", {"keine XML-Datenpaket-Datei"}},
        {"other XML", "<?xml version=\"1.0\"?><html><body/></html>", {"keine XML-Datenpaket-Datei"}},
        {"binary packet", QByteArray("\x96\x19\xE0\xBD\x01\x00\x00\x00", 8), {"keine XML-Datenpaket-Datei"}},
        {"no metadata", "<DATAPACKET Version=\"2.0\"></DATAPACKET>", {"keine Felddeklarationen"}},
        {"cut short", packet(qty, "<ROW Qty=\"1\"/><ROW Qty=\"2").left(200), {"unvollständig"}},
        {"cut after rows", packet(qty, "<ROW Qty=\"1\"/>").chopped(13), {"unvollständig"}},
        {"nested", packet("<FIELD attrname=\"Items\" fieldtype=\"nested\"><FIELDS/><PARAMS/></FIELD>", ""),
         {"Unbekannter Feldtyp 'nested' für Feld 'Items' in Datei broken.xml"}},
        {"no type", packet("<FIELD attrname=\"W\"/>", ""), {"Unbekannter Feldtyp '' für Feld 'W'"}},
        {"ui8", packet("<FIELD attrname=\"W\" fieldtype=\"ui8\"/>", ""), {"Unbekannter Feldtyp 'ui8' für Feld 'W'"}},
        {"no name", packet(qty + "<FIELD fieldtype=\"i4\"/>", ""), {"Feld Nr. 2", "keinen Namen"}},
        {"duplicate", packet(qty + qty, ""), {"'Qty'", "doppelt"}},
        {"bad width", packet("<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"x\"/>", ""), {"'S'", "WIDTH"}},
        {"bad bcd decl", packet("<FIELD attrname=\"B\" fieldtype=\"fixed\" DECIMALS=\"5\" WIDTH=\"3\"/>", ""), {"'B'"}},
        {"integer", packet(qty, "<ROW Qty=\"1\"/><ROW Qty=\"12a\"/>"), {"'12a'", "'Qty'", "Zeile 2", "broken.xml"}},
        {"i2 range", packet("<FIELD attrname=\"K\" fieldtype=\"i2\"/>", "<ROW K=\"40000\"/>"), {"'40000'", "'K'", "Zeile 1"}},
        {"i4 range", packet(qty, "<ROW Qty=\"2147483648\"/>"), {"'2147483648'"}},
        {"ui2 negative", packet("<FIELD attrname=\"W\" fieldtype=\"ui2\"/>", "<ROW W=\"-1\"/>"), {"'-1'", "'W'"}},
        {"float comma", packet("<FIELD attrname=\"F\" fieldtype=\"r8\"/>", "<ROW F=\"1,5\"/>"), {"'1,5'", "'F'"}},
        {"float nan", packet("<FIELD attrname=\"F\" fieldtype=\"r8\"/>", "<ROW F=\"nan\"/>"), {"'nan'"}},
        {"bcd digits", packet("<FIELD attrname=\"B\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"4\"/>", "<ROW B=\"123.5\"/>"), {"'123.5'", "'B'"}},
        {"bcd exponent", packet("<FIELD attrname=\"B\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"9\"/>", "<ROW B=\"1e3\"/>"), {"'1e3'"}},
        {"bool", packet("<FIELD attrname=\"J\" fieldtype=\"boolean\"/>", "<ROW J=\"vielleicht\"/>"), {"'vielleicht'", "'J'"}},
        {"date", packet("<FIELD attrname=\"D\" fieldtype=\"date\"/>", "<ROW D=\"20241301\"/>"), {"'20241301'", "'D'"}},
        {"date short", packet("<FIELD attrname=\"D\" fieldtype=\"date\"/>", "<ROW D=\"2024\"/>"), {"'2024'"}},
        {"time", packet("<FIELD attrname=\"T\" fieldtype=\"time\"/>", "<ROW T=\"25:00:00000\"/>"), {"'25:00:00000'"}},
        {"datetime", packet("<FIELD attrname=\"T\" fieldtype=\"dateTime\"/>", "<ROW T=\"20240101X\"/>"), {"'20240101X'"}},
        {"base64", packet("<FIELD attrname=\"X\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>", "<ROW X=\"@@@\"/>"), {"'@@@'", "'X'"}},
        {"too wide", packet("<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"3\"/>", "<ROW S=\"abc\"/><ROW S=\"abcd\"/>"),
         {"'S'", "Zeile 2", "länger", "3 Zeichen"}},
        {"too wide uni", packet("<FIELD attrname=\"S\" fieldtype=\"string.uni\" WIDTH=\"4\"/>", "<ROW S=\"&#252;&#252;&#252;\"/>"),
         {"'S'", "länger"}},
        {"bad reference", packet("<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"9\"/>", "<ROW S=\"&#xZZ;\"/>"), {"'S'"}},
        {"unknown entity", packet("<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"9\"/>", "<ROW S=\"&nbsp;\"/>"), {"'S'"}},
        {"unquoted", packet(qty, "<ROW Qty=1/>"), {"beschädigt", "Anführungszeichen"}},
        {"no value", packet(qty, "<ROW Qty/>"), {"beschädigt"}},
        {"mismatched end", head + qty + "</METADATA>", {"beschädigt", "</FIELDS>"}},
        {"change log", head + qty + "</FIELDS><PARAMS CHANGE_LOG=\"1 x 4\"/></METADATA><ROWDATA>" + tail, {"CHANGE_LOG"}},
        {"change log count", head + qty + "</FIELDS><PARAMS CHANGE_LOG=\"1 0\"/></METADATA><ROWDATA>" + tail, {"CHANGE_LOG"}},
        {"row state", packet(qty, "<ROW RowState=\"neu\" Qty=\"1\"/>"), {"RowState", "Zeile 1"}},
        {"autoinc", head + qty + "</FIELDS><PARAMS AUTOINCVALUE=\"viele\"/></METADATA><ROWDATA>" + tail, {"AUTOINCVALUE"}},
        {"row in row", packet(qty, "<ROW Qty=\"1\"/><ROW Qty=\"2\"><ROW Qty=\"3\"/></ROW>"),
         {"beschädigt", "ROW innerhalb einer ROW in Zeile 2"}},
        {"row deeper in row", packet(qty, "<ROW Qty=\"2\"><X><ROW Qty=\"3\"/></X></ROW>"), {"ROW innerhalb einer ROW"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString message = errorOf([&] { parseDataPacket(c.bytes, "broken.xml"); });
        EXPECT_TRUE(message.contains("broken.xml")) << message.toStdString();
        for (const QString &part : c.expected)
            EXPECT_TRUE(message.contains(part)) << message.toStdString() << " lacks " << part.toStdString();
        EXPECT_EQ(errorOf([&] { parseDataPacketCompact(c.bytes, "broken.xml"); }), message);
    }
}

TEST(DataPacketRead, EveryTruncationAndManyCorruptionsFailCleanly) {
    for (const char *name : {"alltypes.xml", "umlaut_plain.xml", "changelog_chain.xml"}) {
        const QByteArray whole = testsupport::readAll(packetPath(name));
        ASSERT_FALSE(whole.isEmpty());
        // the closing tag is missing in every proper prefix
        for (qsizetype n = 0; n < whole.size() - 1; ++n) {
            try {
                parseDataPacket(whole.left(n), "cut.xml");
                ADD_FAILURE() << name << " cut at " << n << " was accepted";
            } catch (const AppError &) {
            }
        }
        // random byte changes either load or fail with an AppError, nothing else
        QRandomGenerator rng(4711);
        for (int i = 0; i < 1500; ++i) {
            QByteArray b = whole;
            const int changes = 1 + int(rng.bounded(4));
            for (int k = 0; k < changes; ++k) {
                static const char pool[] = "<>/\"'=&;# \x00\xFF\xC3T:.-9a";
                b[rng.bounded(int(b.size()))] = pool[rng.bounded(int(sizeof pool - 1))];
            }
            try {
                parseDataPacket(b, "fuzz.xml");
            } catch (const AppError &) {
            }
        }
    }
}

TEST(DataPacketWrite, PlainVariantRefusesCharactersOutsideWindows1252) {
    DataPacket p;
    p.fields = {def("Ort", FieldType::String, 20), def("Breit", FieldType::WideString, 20)};
    p.rows = {{QString("Berlin"), QString::fromUtf8("Łódź")}, {QString::fromUtf8("Łódź"), QVariant()}};
    // wide columns carry any character, in both variants
    EXPECT_NO_THROW(serializeDataPacket(p, XmlFormat::Utf8));
    const QString message = errorOf([&] { serializeDataPacket(p, XmlFormat::Plain); });
    EXPECT_TRUE(message.contains("'Ort'") && message.contains("Zeile 2") && message.contains("Ł")) << message.toStdString();

    DataPacket names;
    names.fields = {def(QString::fromUtf8("Größe"), FieldType::Integer), def(QString::fromUtf8("Łańcuch"), FieldType::Integer)};
    EXPECT_TRUE(errorOf([&] { serializeDataPacket(names, XmlFormat::Plain); }).contains(QString::fromUtf8("Łańcuch")));
}

TEST(DataPacketWrite, RefusesValuesThatWouldNotLoad) {
    DataPacket p;
    p.fields = {def("S", FieldType::String, 3), def("B", FieldType::BCD, 2, 4), def("I", FieldType::SmallInt)};
    p.rows = {{QString("abcd"), QVariant(), QVariant()}};
    EXPECT_TRUE(errorOf([&] { serializeDataPacket(p, XmlFormat::Utf8); }).contains("'S'"));
    p.rows = {{QVariant(), 123.0, QVariant()}};
    EXPECT_TRUE(errorOf([&] { serializeDataPacket(p, XmlFormat::Utf8); }).contains("'B'"));
    p.rows = {{QVariant(), QVariant(), 70000}};
    EXPECT_TRUE(errorOf([&] { serializeDataPacket(p, XmlFormat::Utf8); }).contains("'I'"));
    p.rows = {{QVariant(), QVariant()}};
    EXPECT_FALSE(errorOf([&] { serializeDataPacket(p, XmlFormat::Utf8); }).isEmpty());
}

TEST(DataPacketWrite, FieldNamesBecomeAttributeNames) {
    DataPacket p;
    p.fields = {def("A B", FieldType::Integer), def("A_B", FieldType::Integer), def("Preis (€) & \"Netto\"", FieldType::Integer),
                def("Nachname" + QString(14, ' '), FieldType::Integer)};
    p.rows = {{1, 2, 3, 4}};
    const QByteArray bytes = serializeDataPacket(p, XmlFormat::Utf8);
    EXPECT_TRUE(bytes.contains("<FIELD fieldname=\"A B\" attrname=\"A_B\" fieldtype=\"i4\"/>"));
    EXPECT_TRUE(bytes.contains("<FIELD fieldname=\"A_B\" attrname=\"xF1\" fieldtype=\"i4\"/>"));
    EXPECT_TRUE(bytes.contains("fieldname=\"Preis (\xE2\x82\xAC) &amp; &quot;Netto&quot;\" attrname=\"Preis__\xE2\x82\xAC_____Netto_\""));
    EXPECT_TRUE(bytes.contains("<ROW A_B=\"1\" xF1=\"2\" Preis__\xE2\x82\xAC_____Netto_=\"3\" Nachname______________=\"4\"/>"));
    expectSamePacket(p, parseDataPacket(bytes, "names.xml"));
}

TEST(DataPacketWrite, ParamsAreCarriedButNoChangeLog) {
    DataPacket p = load("changelog.xml");
    p.params = {{"LCID", "1031"}, {"CHANGE_LOG", "1 0 4"}, {"DATASET_DELTA", "1"}, {"TABLE_NAME", "a\"b"}};
    const QByteArray bytes = serializeDataPacket(p, XmlFormat::Plain);
    EXPECT_TRUE(bytes.contains("<PARAMS AUTOINCVALUE=\"5\" LCID=\"1031\" TABLE_NAME=\"a&quot;b\"/>")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("RowState"));
    EXPECT_TRUE(bytes.contains("<ROW ID=\"3\" Name=\"Gamma\"/><ROW ID=\"1\" Name=\"Alpha (renamed)\" Notes=\"first\"/>"
                               "<ROW ID=\"4\" Name=\"Delta\" Notes=\"new\"/>"));
}

TEST(DataPacketFile, WritesAtomicallyAndReportsTheReason) {
    const QString dir = testsupport::freshDir("packets");
    const QString path = dir + "/Konten.xml";
    DataPacket p = load("umlaut_plain.xml");
    writeDataPacketFile(path, p, XmlFormat::Plain);
    const QByteArray written = testsupport::readAll(path);
    EXPECT_EQ(written, testsupport::readAll(packetPath("umlaut_plain.xml")));
    expectSamePacket(readDataPacketFile(path), p);

    // a value that cannot be written leaves the old file as it was, and no temporary file
    p.rows[0][4] = QString::fromUtf8("Łódź");
    const QString message = errorOf([&] { writeDataPacketFile(path, p, XmlFormat::Plain); });
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    EXPECT_EQ(testsupport::readAll(path), written);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"Konten.xml"});

    // a folder that does not exist: the system's reason is in the message
    const QString missing = dir + "/fehlt/Konten.xml";
    const QString m2 = errorOf([&] { writeDataPacketFile(missing, p, XmlFormat::Utf8); });
    EXPECT_TRUE(m2.contains(missing) && m2.contains(':')) << m2.toStdString();
    EXPECT_GT(m2.size(), QString("Die Datei %1 kann nicht geschrieben werden: ").arg(missing).size());

    const QString m3 = errorOf([&] { readDataPacketFile(dir + "/nichtda.xml"); });
    EXPECT_TRUE(m3.contains("nichtda.xml") && m3.contains("kann nicht geöffnet werden: ")) << m3.toStdString();
}

TEST(DataPacketFile, LargeFilesReadTheSameThroughTheMapping) {
    // Files from 1 MB on are mapped and given back page by page while reading.
    DataPacket p;
    p.fields = {def("ID", FieldType::AutoInc), def("Art", FieldType::String, 20), def("Text", FieldType::String, 60),
                def("Betrag", FieldType::Float), def("Datum", FieldType::DateTime)};
    const QStringList kinds = {QString::fromUtf8("Überweisung"), "Bar", "Lastschrift"};
    for (int i = 0; i < 30000; ++i)
        p.rows.append({i + 1, kinds[i % 3], QString::fromUtf8("Buchung Nr. %1 für März").arg(i % 700), i * 0.25,
                       dt(2024, 1 + i % 12, 1 + i % 28, i % 24)});
    p.autoIncValue = 30001;
    const QString dir = testsupport::freshDir("large");
    for (XmlFormat format : {XmlFormat::Plain, XmlFormat::Utf8}) {
        const QString path = dir + (format == XmlFormat::Plain ? "/plain.xml" : "/utf8.xml");
        writeDataPacketFile(path, p, format);
        ASSERT_GT(QFileInfo(path).size(), 1 << 20);
        expectSamePacket(readDataPacketFile(path), p);
    }
    // a fault far into the file still names its row
    QByteArray bytes = testsupport::readAll(dir + "/utf8.xml");
    bytes.replace("<ROW ID=\"29000\" Art=\"", "<ROW ID=\"29000\" Art=\"viel zu lang für zwanzig ");
    testsupport::writeAll(dir + "/broken.xml", bytes);
    const QString message = errorOf([&] { readDataPacketFile(dir + "/broken.xml"); });
    EXPECT_TRUE(message.contains("'Art'") && message.contains("Zeile 29000")) << message.toStdString();
}

TEST(DataPacketFile, AVeryLargeFileReadInPartsGivesTheRowsAndMessagesOfOnePass) {
    // From a few MB on, the rows are read in parts at the same time (one per processor).
    DataPacket p;
    p.fields = {def("ID", FieldType::AutoInc), def("Art", FieldType::String, 20), def("Text", FieldType::String, 60),
                def("Betrag", FieldType::Float)};
    const int n = 90000;
    for (int i = 0; i < n; ++i)
        p.rows.append({i + 1, i % 5 ? QVariant(QStringLiteral("Bar")) : QVariant(),
                       QString::fromUtf8("Zeile %1 <ROW> & \"Ä\"").arg(i), i * 0.5});
    p.autoIncValue = n + 1;
    const QByteArray bytes = serializeDataPacket(p, XmlFormat::Utf8); // composed in parts, too
    ASSERT_GT(bytes.size(), 6 << 20);
    expectSamePacket(parseDataPacket(bytes, "gross.xml"), p);
    // A value the file cannot hold names the first such row, in whichever part it lies.
    for (const QList<int> &bad : {QList<int>{n - 3}, QList<int>{n / 2 + 2, n - 3}, QList<int>{12, n - 3}}) {
        DataPacket wrong = p;
        for (int row : bad)
            wrong.rows[row - 1][1] = QStringLiteral("viel zu lang für zwanzig Zeichen");
        const QString message = errorOf([&] { serializeDataPacket(wrong, XmlFormat::Utf8); });
        EXPECT_TRUE(message.contains(QStringLiteral("Zeile %1 kann").arg(bad.first()))) << message.toStdString();
    }

    // A fault in the first, a middle or the last part names its row as one pass would.
    for (const int row : {7, n / 3, n / 2 + 1, n - 2}) {
        QByteArray broken = bytes;
        const QByteArray at = "<ROW ID=\"" + QByteArray::number(row) + "\"";
        ASSERT_TRUE(broken.contains(at));
        broken.replace(at, at + " Betrag=\"x\"");
        const QString message = errorOf([&] { parseDataPacket(broken, "gross.xml"); });
        EXPECT_TRUE(message.contains(QStringLiteral("Zeile %1 ").arg(row))) << row << message.toStdString();
    }
    // Things a part boundary may fall on: a comment holding a ROW, a raw '<ROW ' inside
    // a value, and a change-log state; the rows are still those of one pass.
    QByteArray odd = bytes;
    const QByteArray mid = "<ROW ID=\"" + QByteArray::number(n / 2) + "\"";
    odd.replace(mid, "<!-- <ROW ID=\"999999\"/> -->" + mid);
    const QByteArray third = "<ROW ID=\"" + QByteArray::number(n / 3) + "\" Art=\"Bar\" Text=\"";
    odd.replace(third, third + "<ROW ");
    DataPacket expected = p;
    expected.rows[n / 3 - 1][2] = "<ROW " + expected.rows[n / 3 - 1][2].toString();
    expectSamePacket(parseDataPacket(odd, "gross.xml"), expected);

    // A ROW inside a ROW in a middle part is refused as one pass refuses it.
    QByteArray nested = bytes;
    nested.replace(mid, "<ROW ID=\"0\"><ROW ID=\"1\"/></ROW>" + mid);
    for (const auto &read : {std::function([&] { parseDataPacket(nested, "gross.xml"); }),
                             std::function([&] { parseDataPacketCompact(nested, "gross.xml"); })}) {
        const QString message = errorOf(read);
        EXPECT_TRUE(message.contains(QStringLiteral("ROW innerhalb einer ROW in Zeile %1 ").arg(n / 2)))
            << message.toStdString();
    }
}

TEST(DataPacketRead, NarrowerTypesReadAsTheirNearestTypesAndKeepTheirCode) {
    const QByteArray bytes =
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"A\" fieldtype=\"i1\"/><FIELD attrname=\"B\" fieldtype=\"ui1\"/>"
        "<FIELD attrname=\"C\" fieldtype=\"ui4\"/><FIELD attrname=\"D\" fieldtype=\"r4\"/>"
        "<FIELD attrname=\"E\" fieldtype=\"R10\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW A=\"-128\" B=\"255\" C=\"4294967295\" D=\"1.5\" E=\"-2.25e10\"/></ROWDATA></DATAPACKET>";
    const DataPacket p = parseDataPacket(bytes, "alt.xml");
    const QList<FieldType> types = {FieldType::SmallInt, FieldType::Word, FieldType::LargeInt, FieldType::Float,
                                    FieldType::Float};
    const QStringList codes = {"i1", "ui1", "ui4", "r4", "r10"};
    ASSERT_EQ(p.fields.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p.fields[i].type, types[i]) << i;
        EXPECT_EQ(p.fields[i].typeCode, codes[i]) << i;
    }
    EXPECT_EQ(p.rows[0], (QVector<QVariant>{-128, 255, qlonglong(4294967295LL), 1.5, -2.25e10}));
    const QByteArray out = serializeDataPacket(p, XmlFormat::Plain);
    for (const char *code : {"\"i1\"", "\"ui1\"", "\"ui4\"", "\"r4\"", "\"r10\""})
        EXPECT_TRUE(out.contains(code)) << code;
    expectSamePacket(p, parseDataPacket(out, "alt.xml"));

    // A value the narrower type cannot hold is never written.
    DataPacket wide = p;
    wide.rows[0][0] = 200;
    const QString message = errorOf([&] { serializeDataPacket(wide, XmlFormat::Utf8); });
    EXPECT_TRUE(message.contains("'A'")) << message.toStdString();
}

TEST(DataPacketRead, CharactersXmlCannotHoldAreDroppedOnLoad) {
    // Older versions wrote a NUL or another control character as a reference.
    const QByteArray bytes =
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"20\"/><FIELD attrname=\"W\" fieldtype=\"string.uni\" WIDTH=\"20\"/>"
        "<FIELD attrname=\"M\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW S=\"a&#000;b&#x1F;c\" W=\"x&#0;y&#65535;z\" M=\"Zeile&#013;&#010;&#009;Ende&#027;\"/></ROWDATA></DATAPACKET>";
    const DataPacket p = parseDataPacket(bytes, "alt.xml");
    EXPECT_EQ(p.rows[0], (QVector<QVariant>{"abc", "xyz", "Zeile\r\n\tEnde"}));
}

TEST(DataPacketWrite, NeverWritesWhatTheReaderRefuses) {
    DataPacket p;
    p.fields = {def("S", FieldType::String, 20), def("W", FieldType::WideString, 20), def("M", FieldType::Memo)};
    const QString nul = QString(QChar(0));
    p.rows = {{QString("a" + nul + "b\x01"), QString("x") + QChar(0xD800) + "y" + QChar(0xFFFF),
               QString("1\r\n\t2\x0B")}};
    for (XmlFormat format : {XmlFormat::Plain, XmlFormat::Utf8}) {
        const QByteArray out = serializeDataPacket(p, format);
        EXPECT_FALSE(out.contains("&#000;"));
        EXPECT_FALSE(out.contains("&#001;"));
        EXPECT_FALSE(out.contains("&#011;"));
        const DataPacket back = parseDataPacket(out, "t.xml");
        EXPECT_EQ(back.rows[0], (QVector<QVariant>{"ab", "xy", "1\r\n\t2"}));
    }
}
