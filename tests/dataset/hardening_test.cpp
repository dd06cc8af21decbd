// Files and filter texts that once crashed the engine now fail with a clear message.
#include "dataset/datapacket.h"
#include "enginetestsupport.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace enginetest;

namespace {

// Fixture packets are read from the packets folder under the shared test data directory.
QString fixture(const char *name) { return testsupport::testDataDir() + "/packets/" + name; }

// errorOf returns the text of the AppError that f throws. If f throws nothing, it records a
// non-fatal failure and returns an empty string, so the caller's contains-checks fail as well. Any
// other exception passes through.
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

// For each broken file, the message must name both the problem and the file, and the dataset must
// stay inactive.
TEST(Hardening, ElementsOutOfOrderAreAFormatError) {
    const struct {
        const char *file;
        const char *says;
    } cases[] = {
        {"second_metadata.xml", "METADATA steht mehrfach"},
        {"second_fields.xml", "FIELDS"},
        {"huge_width.xml", "die Breite 2147483647 ist größer"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        Dataset ds(nullptr, "cdsTest");
        const QString message = errorOf([&] { ds.loadFromFile(fixture(c.file)); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
        EXPECT_TRUE(message.contains(c.file)) << message.toStdString();
        EXPECT_FALSE(ds.isActive());
    }
    // These pieces are joined into packets with one element repeated or out of range. Each is
    // parsed directly under the name kaputt.xml.
    const QByteArray head = "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\">";
    const QByteArray meta = "<METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA>";
    const QByteArray rows = "<ROWDATA><ROW A=\"1\"/></ROWDATA>";
    const struct {
        const char *what;
        QByteArray bytes;
        const char *says;
    } inline_cases[] = {
        {"two row sets", head + meta + rows + rows + "</DATAPACKET>", "ROWDATA steht mehrfach"},
        {"metadata twice before rows", head + meta + meta + rows + "</DATAPACKET>", "METADATA steht mehrfach"},
        {"params twice", head + "<METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS><PARAMS/><PARAMS/></METADATA>" + rows +
                             "</DATAPACKET>", "PARAMS steht mehrfach"},
        {"width out of int", head + "<METADATA><FIELDS><FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"99999999999\"/></FIELDS>"
                                    "<PARAMS/></METADATA></DATAPACKET>", "WIDTH"},
        {"width just too large", head + "<METADATA><FIELDS><FIELD attrname=\"S\" fieldtype=\"string\" WIDTH=\"1048577\"/></FIELDS>"
                                        "<PARAMS/></METADATA></DATAPACKET>", "1048576"},
    };
    for (const auto &c : inline_cases) {
        SCOPED_TRACE(c.what);
        const QString message = errorOf([&] { parseDataPacket(c.bytes, "kaputt.xml"); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
        EXPECT_TRUE(message.contains("kaputt.xml")) << message.toStdString();
    }
    // The largest width allowed still loads.
    const DataPacket ok = parseDataPacket(head + "<METADATA><FIELDS><FIELD attrname=\"S\" fieldtype=\"string.uni\" WIDTH=\"1048576\"/>"
                                                 "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW S=\"x\"/></ROWDATA></DATAPACKET>",
                                          "gut.xml");
    EXPECT_EQ(ok.fields[0].size, 524288);
}

TEST(Hardening, FilterNestingAndLengthAreLimited) {
    Dataset ds(nullptr, "cdsBuchungen");
    ds.loadFromPacket(packet(bookingDefs(), {booking(1, 17, QDate(2025, 1, 2), "Miete", 1.0, {})}));
    // Nested parentheses come to 2006 characters and nested NOTs to 4006, well under the length
    // limit. Only the depth check can stop them.
    const int depth = 1000; // within the length limit, far beyond the depth limit
    const QString deepParens = QString(depth, u'(') + "ID = 1" + QString(depth, u')');
    QString deepNot;
    for (int i = 0; i < depth; ++i)
        deepNot += "NOT ";
    deepNot += "ID = 1";
    QString longChain = "ID = 1";
    // Each round adds 10 characters to the 6 of "ID = 1". The loop stops at 10006 characters, the
    // first length over 10000.
    while (longChain.size() <= 10000)
        longChain += " OR ID = 1";
    const struct {
        const char *what;
        QString text;
        const char *says;
    } cases[] = {
        {"parentheses", deepParens, "zu tief verschachtelt"},
        {"not", deepNot, "zu tief verschachtelt"},
        {"length", longChain, "zu lang"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // setFilter throws before keeping the text, so filter() stays empty. The message stays
        // under 400 characters however long the rejected filter was.
        const QString message = errorOf([&] { ds.setFilter(c.text); });
        EXPECT_TRUE(message.contains(c.says)) << message.left(300).toStdString();
        EXPECT_LT(message.size(), 400);
        EXPECT_EQ(ds.filter(), "");
    }
    // Ordinary nesting works as before.
    ds.setFilter(QString(20, u'(') + "NOT NOT ID = 1" + QString(20, u')'));
    ds.setFiltered(true);
    EXPECT_EQ(ds.recordCount(), 1);
}

TEST(Hardening, LeftoverTemporaryFilesOfOurSavesAreRemoved) {
    const QString dir = testsupport::freshDir("reste");
    const QStringList leftovers = {"cdsBetreute.xml.aB3dE9", "Konten.XML.000000", "cdsLogin.xml.QWERTZ"};
    const QStringList kept = {"cdsBetreute.xml", "cdsBetreute.xml.bak", "notiz.txt.aB3dE9", "cdsKonten.xml.1234567",
                              "Brief.odt", "cdsBetreute.xml.backup", "Fremd.xml.Ab12cd"};
    // Every name first gets the start of a packet header. Only the three leftovers are expected to
    // be removed, so the return value counts 3.
    for (const QString &name : leftovers + kept)
        testsupport::writeAll(dir + "/" + name, "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPA");
    // An empty file, as left by a save killed before writing, still counts as a leftover.
    testsupport::writeAll(dir + "/cdsLogin.xml.QWERTZ", ""); // killed before the first byte
    // With content that is not a packet, this file is kept even though its name looks like a
    // leftover.
    testsupport::writeAll(dir + "/Fremd.xml.Ab12cd", "nicht von uns");
    // A directory is kept even when its name fits the pattern.
    QDir(dir).mkdir("unter.xml.abcdef"); // a folder is never ours
    EXPECT_EQ(removeLeftoverTempFiles(dir), 3);
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(dir + "/" + name)) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFileInfo::exists(dir + "/" + name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo(dir + "/unter.xml.abcdef").isDir());
    // A directory that does not exist gives 0 and no exception.
    EXPECT_EQ(removeLeftoverTempFiles(dir + "/gibt-es-nicht"), 0);
}

} // namespace
