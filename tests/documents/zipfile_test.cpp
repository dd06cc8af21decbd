/*
 * Writes archives with ZipWriter and reads them back with ZipReader, zipEntryCount and
 * zipExtractAll, and in one place checks the raw bytes of a local header. The writer gathers
 * entries, and only close() puts a finished archive at the target path. discard(), or destruction
 * without close(), leaves a file already there as it was. Failures surface as AppError: bad input
 * when an entry is added, a bad target on close, a bad archive or missing name when reading. Entry
 * names that lead outside the target folder are refused both by extraction and by the limit check
 * for archives from outside.
 */
#include "documents/zipfile.h"

#include "dataset/apperror.h"
#include "testsupport.h"

#include "qstringprint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using testsupport::freshDir;
using testsupport::readAll;
using testsupport::writeAll;

namespace {

// Collects the entry names in archive order, so a whole listing can be compared in one
// expectation.
QStringList names(const QList<ZipEntryInfo> &entries) {
    QStringList r;
    for (const auto &e : entries)
        r << e.name;
    return r;
}

// Reads an unsigned little-endian 16-bit value at byte offset `at`; the caller keeps `at + 1`
// inside the array.
quint16 le16(const QByteArray &b, int at) { return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8)); }

} // namespace

TEST(ZipFile, EntriesKeepOrderMethodAndContent) {
    const QString dir = freshDir("zip");
    writeAll(dir + "/quelle.txt", "Datei mit Umlauten: äöü\n");
    const QString zip = dir + "/a.zip";
    {
        ZipWriter w(zip);
        w.addText("erst.txt", "gespeichert", ZipMethod::Stored);
        w.addFile("ordner/quelle.txt", dir + "/quelle.txt", ZipMethod::Deflated);
        w.addBytes("Übersicht.xml", QByteArray(5000, 'x'), ZipMethod::Deflated);
        EXPECT_EQ(w.entryCount(), 3);
        w.close();
    }
    ZipReader r(zip);
    const auto entries = r.entries();
    EXPECT_EQ(names(entries), QStringList({"erst.txt", "ordner/quelle.txt", "Übersicht.xml"}));
    // The raw method numbers are the ZIP format's codes: 0 for stored, 8 for deflated.
    EXPECT_EQ(entries[0].rawMethod, 0);
    EXPECT_EQ(entries[1].rawMethod, 8);
    EXPECT_EQ(entries[2].rawMethod, 8);
    // 5000 equal bytes shrink a lot when deflated, so a smaller stored size shows compression was
    // applied.
    EXPECT_LT(entries[2].compressedSize, 5000);
    // An entry can be read by its index in archive order or by its name.
    EXPECT_EQ(r.read(0), QByteArray("gespeichert"));
    EXPECT_EQ(r.read("ordner/quelle.txt"), readAll(dir + "/quelle.txt"));
    EXPECT_EQ(r.read("Übersicht.xml"), QByteArray(5000, 'x'));
    EXPECT_EQ(zipEntryCount(zip), 3);
}

TEST(ZipFile, EntriesCarryNoExtraFields) {
    const QString dir = freshDir("zip");
    writeAll(dir + "/f", "abc");
    const QString zip = dir + "/a.zip";
    ZipWriter w(zip);
    w.addFile("f", dir + "/f", ZipMethod::Stored);
    w.close();
    const QByteArray b = readAll(zip);
    // In a ZIP local file header, the two bytes at offset 28 hold the length of the extra field.
    ASSERT_TRUE(b.startsWith("PK\x03\x04"));
    EXPECT_EQ(le16(b, 28), 0) << "extra field in the local header";
}

TEST(ZipFile, ExtractAllCreatesSubfolders) {
    const QString dir = freshDir("zip");
    const QString zip = dir + "/a.zip";
    ZipWriter w(zip);
    w.addText("Login.xml", "<a/>", ZipMethod::Deflated);
    w.addText("DATA/Unter/Betreute.xml", "<b/>", ZipMethod::Deflated);
    w.close();
    // The target folder and the "DATA/Unter" folders named in the entry path are created as
    // needed.
    zipExtractAll(zip, dir + "/aus");
    EXPECT_EQ(readAll(dir + "/aus/Login.xml"), QByteArray("<a/>"));
    EXPECT_EQ(readAll(dir + "/aus/DATA/Unter/Betreute.xml"), QByteArray("<b/>"));
}

TEST(ZipFile, ExtractRefusesEntriesLeadingOutside) {
    // Four ways out of the target: a parent step, an absolute path, a deeper path that climbs two
    // levels, and a backslash separator. The writer accepts these names; extraction must refuse
    // them.
    for (const QString bad : {"../boese.txt", "/abs.txt", "a/../../boese.txt", "..\\boese.txt"}) {
        SCOPED_TRACE(bad.toStdString());
        const QString dir = freshDir("zip");
        const QString zip = dir + "/a.zip";
        ZipWriter w(zip);
        w.addText("gut.txt", "gut", ZipMethod::Stored);
        w.addText(bad, "boese", ZipMethod::Stored);
        w.close();
        // The target is two levels deep, so "../" and "a/../../" would land in "aus" or in the
        // test folder, both checked below.
        EXPECT_THROW(zipExtractAll(zip, dir + "/aus/innen"), AppError);
        // The valid entry comes first, so its absence shows every name is checked before any file
        // is written.
        EXPECT_FALSE(QFile::exists(dir + "/aus/innen/gut.txt")) << "nothing is written before the check";
        EXPECT_FALSE(QFile::exists(dir + "/aus/boese.txt"));
        EXPECT_FALSE(QFile::exists(dir + "/boese.txt"));
    }
}

TEST(ZipFile, EmptyArchiveIsWrittenAndReadable) {
    const QString zip = freshDir("zip") + "/leer.zip";
    ZipWriter w(zip);
    w.close();
    ASSERT_TRUE(QFile::exists(zip));
    EXPECT_EQ(zipEntryCount(zip), 0);
}

TEST(ZipFile, ExistingTargetReplacedOnlyByCompleteArchive) {
    const QString dir = freshDir("zip");
    const QString zip = dir + "/a.zip";
    writeAll(zip, "alter Inhalt");
    {
        ZipWriter w(zip);
        w.addText("x", "1", ZipMethod::Stored);
        // While the writer is open, the target still holds its old bytes, so the entries are being
        // written somewhere else until close().
        EXPECT_EQ(readAll(zip), QByteArray("alter Inhalt")) << "untouched before close";
        w.discard();
    }
    EXPECT_EQ(readAll(zip), QByteArray("alter Inhalt"));
    {
        ZipWriter w(zip);
        w.addText("x", "1", ZipMethod::Stored);
    } // destroyed without close: discarded
    EXPECT_EQ(readAll(zip), QByteArray("alter Inhalt"));

    ZipWriter w(zip);
    w.addText("neu", "2", ZipMethod::Stored);
    w.close();
    EXPECT_EQ(ZipReader(zip).read("neu"), QByteArray("2"));
    // Hidden files are listed too, so a leftover temporary file with a dotted name would also be
    // caught.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"a.zip"})) << "no temporary file left";
}

TEST(ZipFile, FailuresAreReported) {
    const QString dir = freshDir("zip");
    {
        ZipWriter w(dir + "/a.zip");
        // A missing source file, a name already used and an empty name each throw at the add call;
        // the first "doppelt" entry stays.
        EXPECT_THROW(w.addFile("x", dir + "/fehlt.txt", ZipMethod::Deflated), AppError);
        w.addText("doppelt", "1", ZipMethod::Stored);
        EXPECT_THROW(w.addText("doppelt", "2", ZipMethod::Stored), AppError);
        EXPECT_THROW(w.addText("", "2", ZipMethod::Stored), AppError);
    }
    {
        // A missing target folder is only reported at close(), with a message that begins with
        // "Das ZIP-Archiv ".
        ZipWriter w(dir + "/fehlender/Ordner/a.zip");
        w.addText("x", "1", ZipMethod::Stored);
        try {
            w.close();
            FAIL() << "closing into a missing folder must fail";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().startsWith("Das ZIP-Archiv ")) << e.text().toStdString();
        }
    }
    writeAll(dir + "/kein.zip", "kein ZIP");
    // Opening bytes that are no ZIP archive, or a file that does not exist, throws in the
    // constructor.
    EXPECT_THROW(ZipReader(dir + "/kein.zip"), AppError);
    EXPECT_THROW(ZipReader(dir + "/fehlt.zip"), AppError);
    writeAll(dir + "/f", "1");
    ZipWriter w(dir + "/b.zip");
    w.addFile("f", dir + "/f", ZipMethod::Stored);
    w.close();
    // Reading a name that is not in the archive throws instead of returning empty bytes.
    EXPECT_THROW(ZipReader(dir + "/b.zip").read("nicht da"), AppError);
}

TEST(ZipFile, UntrustedArchiveRulesAndReadLimit) {
    const QString dir = testsupport::freshDir("zip_untrusted");
    {
        ZipWriter w(dir + "/gut.zip");
        w.addBytes("a/b.xml", QByteArray(2000, 'x'), ZipMethod::Deflated);
        w.close();
    }
    ZipReader gut(dir + "/gut.zip");
    // The first argument bounds the number of entries and the second the unpacked size. One entry
    // of 2000 bytes passes at exactly 1 and 2000, and fails when either bound is one lower, so
    // both bounds are inclusive.
    EXPECT_NO_THROW(gut.checkUntrusted(1, 2000));
    EXPECT_THROW(gut.checkUntrusted(0, 2000), AppError);    // too many entries
    EXPECT_THROW(gut.checkUntrusted(1, 1999), AppError);    // too large unpacked
    EXPECT_EQ(gut.read(0, 2000).size(), 2000);
    // The same bound is applied while unpacking, not only against the sizes the archive claims.
    EXPECT_THROW(gut.read(0, 1999), AppError);               // the limit holds while unpacking

    // Each name is refused by the archive check, and zipSafeRelativePath returns an empty string
    // for it: a parent step, a Unix absolute path, a Windows drive path, and backslashes that
    // climb out.
    for (const char *name : {"../b.xml", "/etc/b.xml", "C:/b.xml", "a\\..\\..\\b.xml"}) {
        ZipWriter w(dir + "/boese.zip");
        w.addBytes(QString::fromLatin1(name), "x", ZipMethod::Stored);
        w.close();
        EXPECT_THROW(ZipReader(dir + "/boese.zip").checkUntrusted(10, 10), AppError) << name;
        EXPECT_TRUE(zipSafeRelativePath(QString::fromLatin1(name)).isEmpty()) << name;
    }
    EXPECT_TRUE(zipSafeRelativePath("a\x01.xml").isEmpty()); // libzip itself refuses to write such a name
    // A backslash inside an otherwise harmless name is turned into a forward slash.
    EXPECT_EQ(zipSafeRelativePath("a\\b.xml"), "a/b.xml");
}
