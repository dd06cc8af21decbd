// Loading and saving datasets through data-packet files.
#include "enginetestsupport.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace enginetest;

namespace {

TEST(EngineFile, SaveAndLoadKeepDeclarationsRecordsAndTheKeyCounter) {
    const QString dir = testsupport::freshDir("engine-file");
    for (XmlFormat format : {XmlFormat::Utf8, XmlFormat::Plain}) {
        const QString path = dir + (format == XmlFormat::Utf8 ? "/utf8.xml" : "/plain.xml");
        Dataset out(nullptr, "cdsBuchgProtok");
        out.loadFromPacket(packet(bookingDefs(), {booking(1, 17, QDate(2025, 1, 2), "Grundstück", 10.5, {}),
                                                  booking(2, 3, QDate(2025, 1, 3), {}, {}, 7.25)}));
        out.setFilter("RechnungID = 3");
        out.setFiltered(true);
        out.append();
        out.fieldByName("Art")->setValue("Müll & <Rest>");
        out.post();
        out.remove(); // the log holds an insert and a delete; the file holds neither
        out.saveToFile(path, format);

        Dataset in(nullptr, "cdsBuchgProtok");
        Field *art = new Field(&in, "art", FieldType::String, 20); // binds by name, any letter case
        in.loadFromFile(path);
        EXPECT_EQ(in.changeCount(), 0);
        EXPECT_EQ(std::as_const(in).fieldDefs().size(), 6);
        EXPECT_EQ(std::as_const(in).fieldDefs().at(3).size, 20);
        EXPECT_EQ(in.recordCount(), 2);
        EXPECT_EQ(art->asString(), "Grundstück");
        EXPECT_EQ(in.toPacket().rows, out.toPacket().rows);
        EXPECT_EQ(in.toPacket().autoIncValue, 4);
        EXPECT_TRUE(in.findField("Einnahme") == nullptr); // a definition without field object
    }
}

TEST(EngineFile, AFailedLoadLeavesTheDatasetClosedAndNamesTheFile) {
    const QString dir = testsupport::freshDir("engine-file-bad");
    const QString good = dir + "/good.xml";
    const QString junk = dir + "/junk.xml";
    testsupport::writeAll(junk, "kein Datenpaket");
    Dataset writer(nullptr, "cdsKonten");
    writer.loadFromPacket(packet({def("Betrag", FieldType::Currency)}, {{1.5}}));
    writer.saveToFile(good);

    Dataset ds(nullptr, "cdsKonten");
    Field *wrong = new Field(&ds, "Betrag", FieldType::Date);
    ds.loadFromPacket(packet({def("Betrag", FieldType::Date)}, {{QDate(2025, 1, 1)}}));
    ASSERT_TRUE(ds.isActive());
    try {
        ds.loadFromFile(good);
        FAIL();
    } catch (const AppError &e) {
        EXPECT_NE(e.text().indexOf("cdsKonten: Feld 'Betrag'"), -1) << e.text().toStdString();
        EXPECT_NE(e.text().indexOf(QDir::toNativeSeparators(good)), -1) << e.text().toStdString();
    }
    EXPECT_FALSE(ds.isActive());
    delete wrong;
    for (const QString &path : {junk, dir + "/fehlt.xml"}) {
        ds.loadFromPacket(packet({def("Betrag", FieldType::Currency)}, {{2.5}}));
        try {
            ds.loadFromFile(path);
            ADD_FAILURE();
        } catch (const AppError &e) {
            EXPECT_NE(e.text().indexOf(path), -1) << e.text().toStdString();
        }
        EXPECT_FALSE(ds.isActive());
    }
    // open() reads the file name when the file exists.
    ds.setFileName(good);
    ds.open();
    EXPECT_DOUBLE_EQ(ds.fieldByName("Betrag")->asFloat(), 1.5);
}

TEST(EngineFile, SavePostsAPendingEditAndFailsWhenClosed) {
    const QString path = testsupport::freshDir("engine-file-post") + "/k.xml";
    Dataset ds(nullptr, "cdsKonten");
    ds.loadFromPacket(packet({def("Name", FieldType::String, 10)}, {{"a"}}));
    ds.edit();
    ds.fieldByName("Name")->setValue("b");
    ds.saveToFile(path);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    Dataset back(nullptr, "cdsKonten");
    back.loadFromFile(path);
    EXPECT_EQ(back.fieldByName("Name")->asString(), "b");
    back.close();
    EXPECT_THROW(back.saveToFile(path), AppError);
}

} // namespace

// A file loaded and saved untouched, in the variant it was read in, comes back byte for
// byte. The engine's own files come back as they were; a hand-laid-out file, one with
// a change log (a save writes the records as they are now) or with an older type name
// comes back in the engine's form, and that form again unchanged.
TEST(EngineFile, AnUntouchedLoadAndSaveGivesTheSameBytes) {
    const struct {
        const char *datei;
        bool wieVorher;
    } faelle[] = {
        {"umlaut_plain.xml", true},  {"umlaut_utf8.xml", true}, {"example_plain.xml", false},
        {"alltypes.xml", false},     {"changelog.xml", false},  {"changelog_chain.xml", false},
    };
    const QString ordner = testsupport::testDataDir() + "/packets/";
    const QString ziel = testsupport::freshDir("rundweg") + "/kopie.xml";
    const auto rundweg = [&](const QString &quelle, const QByteArray &kopf) {
        const XmlFormat format = kopf.left(60).contains("encoding=\"UTF-8\"") ? XmlFormat::Utf8 : XmlFormat::Plain;
        Dataset ds;
        ds.loadFromFile(quelle);
        ds.saveToFile(ziel, format);
        return testsupport::readAll(ziel);
    };
    for (const auto &f : faelle) {
        SCOPED_TRACE(f.datei);
        const QByteArray vorher = testsupport::readAll(ordner + f.datei);
        ASSERT_FALSE(vorher.isEmpty());
        const QByteArray einmal = rundweg(ordner + f.datei, vorher);
        if (f.wieVorher)
            EXPECT_EQ(einmal, vorher);
        else
            EXPECT_NE(einmal, vorher);
        EXPECT_EQ(rundweg(ziel, einmal), einmal);
    }
}
