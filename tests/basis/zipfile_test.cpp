#include "basis/zipfile.h"

#include "basis/apperror.h"
#include "testsupport.h"

#include "qstringprint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

using testsupport::freshDir;
using testsupport::readAll;
using testsupport::writeAll;

namespace {

QStringList names(const QList<ZipEntryInfo> &entries) {
    QStringList r;
    for (const auto &e : entries)
        r << e.name;
    return r;
}

quint16 le16(const QByteArray &b, int at) { return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8)); }

} // namespace

TEST(ZipFile, EntriesKeepOrderMethodAndContent) {
    const QString dir = freshDir("zip");
    writeAll(dir + "/quelle.txt", "Datei mit Umlauten: äöü\n");
    const QString zip = dir + "/a.zip";
    {
        ZipWriter w(zip);
        w.addBytes("erst.txt", "gespeichert", ZipMethod::Stored);
        w.addFile("ordner/quelle.txt", dir + "/quelle.txt", ZipMethod::Deflated);
        w.addBytes("Übersicht.xml", QByteArray(5000, 'x'), ZipMethod::Deflated);
        EXPECT_EQ(w.entryCount(), 3);
        w.close();
    }
    ZipReader r(zip);
    const auto entries = r.entries();
    EXPECT_EQ(names(entries), QStringList({"erst.txt", "ordner/quelle.txt", "Übersicht.xml"}));
    EXPECT_EQ(entries[0].rawMethod, 0);
    EXPECT_EQ(entries[1].rawMethod, 8);
    EXPECT_EQ(entries[2].rawMethod, 8);
    EXPECT_LT(entries[2].compressedSize, 5000);
    EXPECT_EQ(r.read(0), QByteArray("gespeichert"));
    EXPECT_EQ(r.read("ordner/quelle.txt"), readAll(dir + "/quelle.txt"));
    EXPECT_EQ(r.read("Übersicht.xml"), QByteArray(5000, 'x'));
    EXPECT_EQ(ZipReader(zip).entryCount(), 3);
}

TEST(ZipFile, EntriesCarryNoExtraFields) {
    const QString dir = freshDir("zip");
    writeAll(dir + "/f", "abc");
    const QString zip = dir + "/a.zip";
    ZipWriter w(zip);
    w.addFile("f", dir + "/f", ZipMethod::Stored);
    w.close();
    const QByteArray b = readAll(zip);
    ASSERT_TRUE(b.startsWith("PK\x03\x04"));
    EXPECT_EQ(le16(b, 28), 0) << "extra field in the local header";
}

TEST(ZipFile, ExtractAllCreatesSubfolders) {
    const QString dir = freshDir("zip");
    const QString zip = dir + "/a.zip";
    ZipWriter w(zip);
    w.addBytes("Login.xml", "<a/>", ZipMethod::Deflated);
    w.addBytes("DATA/Unter/Betreute.xml", "<b/>", ZipMethod::Deflated);
    w.close();
    ZipReader(zip).extractAll(dir + "/aus");
    EXPECT_EQ(readAll(dir + "/aus/Login.xml"), QByteArray("<a/>"));
    EXPECT_EQ(readAll(dir + "/aus/DATA/Unter/Betreute.xml"), QByteArray("<b/>"));
}

TEST(ZipFile, ExtractRefusesEntriesLeadingOutside) {
    for (const QString bad : {"../boese.txt", "/abs.txt", "a/../../boese.txt", "..\\boese.txt", "C:/boese.txt",
                              "a/C:boese.txt"}) {
        SCOPED_TRACE(bad.toStdString());
        const QString dir = freshDir("zip");
        const QString zip = dir + "/a.zip";
        ZipWriter w(zip);
        w.addBytes("gut.txt", "gut", ZipMethod::Stored);
        w.addBytes(bad, "boese", ZipMethod::Stored);
        w.close();
        EXPECT_THROW(ZipReader(zip).extractAll(dir + "/aus/innen"), AppError);
        EXPECT_FALSE(QFile::exists(dir + "/aus/innen/gut.txt")) << "nothing is written before the check";
        EXPECT_FALSE(QFile::exists(dir + "/aus/boese.txt"));
        EXPECT_FALSE(QFile::exists(dir + "/boese.txt"));
    }
}

TEST(ZipFile, SafeRelativePath) {
    const struct {
        const char *name;
        const char *relativ;
    } faelle[] = {{"a.xml", "a.xml"},       {"ordner/a.xml", "ordner/a.xml"}, {"ordner\\a.xml", "ordner/a.xml"},
                  {"./a.xml", "./a.xml"},   {"", ""},                         {"/etc/x.xml", ""},
                  {"\\\\server\\x", ""},  {"C:\\x.xml", ""},                 {"../x.xml", ""},
                  {"a/../../x.xml", ""},    {"a/..", ""}};
    for (const auto &f : faelle)
        EXPECT_EQ(zipSafeRelativePath(f.name), QString(f.relativ)) << f.name;
}

// A symbolic link recorded by a Unix archiver is reported and never extracted;
// extracted files and folders are owner-only.
TEST(ZipFile, SymlinksAreRefusedAndExtractedFilesAreOwnerOnly) {
    const QString dir = freshDir("zip");
    const QString zip = dir + "/a.zip";
    {
        int code = 0;
        zip_t *za = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_NE(za, nullptr);
        static const char ziel[] = "/etc/passwd";
        const zip_int64_t i = zip_file_add(za, "link.xml", zip_source_buffer(za, ziel, sizeof ziel - 1, 0), 0);
        ASSERT_GE(i, 0);
        ASSERT_EQ(zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, 0120777u << 16), 0);
        ASSERT_GE(zip_dir_add(za, "ordner", 0), 0);
        ASSERT_EQ(zip_close(za), 0);
    }
    const auto entries = ZipReader(zip).entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].isSymlink);
    EXPECT_FALSE(entries[0].isDirectory);
    EXPECT_TRUE(entries[1].isDirectory);
    EXPECT_FALSE(entries[1].isSymlink);
    EXPECT_THROW(ZipReader(zip).extractAll(dir + "/aus"), AppError);
    EXPECT_FALSE(QFileInfo(dir + "/aus/link.xml").exists() || QFileInfo(dir + "/aus/link.xml").isSymLink());

    ZipWriter w(dir + "/b.zip");
    w.addBytes("unter/datei.xml", "<a/>", ZipMethod::Deflated);
    w.close();
    ZipReader(dir + "/b.zip").extractAll(dir + "/neu");
    const auto nurBesitzer = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    EXPECT_EQ(QFileInfo(dir + "/neu/unter/datei.xml").permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              nurBesitzer);
    EXPECT_EQ(QFileInfo(dir + "/neu/unter").permissions() &
                  ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              nurBesitzer | QFileDevice::ExeOwner);
}

// An entry that unpacks to more than its recorded size is not read past that size.
TEST(ZipFile, EntryLongerThanRecordedFailsToRead) {
    const QString zip = freshDir("zip") + "/a.zip";
    ZipWriter w(zip);
    w.addBytes("gross.xml", QByteArray(100000, 'x'), ZipMethod::Deflated);
    w.close();
    QByteArray b = readAll(zip);
    // The recorded size in the local header and the central directory: 1000 bytes.
    for (const char *sig : {"PK\x03\x04", "PK\x01\x02"}) {
        const int at = b.indexOf(sig);
        ASSERT_GE(at, 0);
        const int feld = QByteArray(sig) == "PK\x03\x04" ? 22 : 24;
        b[at + feld] = char(0xE8), b[at + feld + 1] = char(0x03), b[at + feld + 2] = 0, b[at + feld + 3] = 0;
    }
    writeAll(zip, b);
    ZipReader r(zip);
    EXPECT_EQ(r.entries()[0].size, 1000);
    EXPECT_THROW(r.read(0), AppError);
}

TEST(ZipFile, EmptyArchiveIsWrittenAndReadable) {
    const QString zip = freshDir("zip") + "/leer.zip";
    ZipWriter w(zip);
    w.close();
    ASSERT_TRUE(QFile::exists(zip));
    EXPECT_EQ(ZipReader(zip).entryCount(), 0);
}

TEST(ZipFile, ExistingTargetReplacedOnlyByCompleteArchive) {
    const QString dir = freshDir("zip");
    const QString zip = dir + "/a.zip";
    writeAll(zip, "alter Inhalt");
    {
        ZipWriter w(zip);
        w.addBytes("x", "1", ZipMethod::Stored);
        EXPECT_EQ(readAll(zip), QByteArray("alter Inhalt")) << "untouched before close";
        w.discard();
    }
    EXPECT_EQ(readAll(zip), QByteArray("alter Inhalt"));
    {
        ZipWriter w(zip);
        w.addBytes("x", "1", ZipMethod::Stored);
    } // destroyed without close: discarded
    EXPECT_EQ(readAll(zip), QByteArray("alter Inhalt"));

    ZipWriter w(zip);
    w.addBytes("neu", "2", ZipMethod::Stored);
    w.close();
    EXPECT_EQ(ZipReader(zip).read("neu"), QByteArray("2"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList({"a.zip"})) << "no temporary file left";
}

TEST(ZipFile, FailuresAreReported) {
    const QString dir = freshDir("zip");
    {
        ZipWriter w(dir + "/a.zip");
        EXPECT_THROW(w.addFile("x", dir + "/fehlt.txt", ZipMethod::Deflated), AppError);
        w.addBytes("doppelt", "1", ZipMethod::Stored);
        EXPECT_THROW(w.addBytes("doppelt", "2", ZipMethod::Stored), AppError);
        EXPECT_THROW(w.addBytes("", "2", ZipMethod::Stored), AppError);
    }
    {
        ZipWriter w(dir + "/fehlender/Ordner/a.zip");
        w.addBytes("x", "1", ZipMethod::Stored);
        try {
            w.close();
            FAIL() << "closing into a missing folder must fail";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().startsWith("Das ZIP-Archiv ")) << e.text().toStdString();
        }
    }
    writeAll(dir + "/kein.zip", "kein ZIP");
    EXPECT_THROW(ZipReader(dir + "/kein.zip"), AppError);
    EXPECT_THROW(ZipReader(dir + "/fehlt.zip"), AppError);
    writeAll(dir + "/f", "1");
    ZipWriter w(dir + "/b.zip");
    w.addFile("f", dir + "/f", ZipMethod::Stored);
    w.close();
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
    EXPECT_NO_THROW(gut.checkUntrusted(1, 2000));
    EXPECT_THROW(gut.checkUntrusted(0, 2000), AppError);    // too many entries
    EXPECT_THROW(gut.checkUntrusted(1, 1999), AppError);    // too large unpacked
    EXPECT_EQ(gut.read(0).size(), 2000);

    for (const char *name : {"../b.xml", "/etc/b.xml", "C:/b.xml", "a\\..\\..\\b.xml"}) {
        ZipWriter w(dir + "/boese.zip");
        w.addBytes(QString::fromLatin1(name), "x", ZipMethod::Stored);
        w.close();
        EXPECT_THROW(ZipReader(dir + "/boese.zip").checkUntrusted(10, 10), AppError) << name;
        EXPECT_TRUE(zipSafeRelativePath(QString::fromLatin1(name)).isEmpty()) << name;
    }
    EXPECT_TRUE(zipSafeRelativePath("a\x01.xml").isEmpty()); // libzip itself refuses to write such a name
    EXPECT_EQ(zipSafeRelativePath("a\\b.xml"), "a/b.xml");
}
