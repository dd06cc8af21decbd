/*
 * Tests the ODT package writers: the report builder, the generic package writer for ready-made
 * parts, and the zip helpers used for the grid export. Each package is read back with ZipReader
 * and checked byte by byte. The checks cover a stored "mimetype" entry first with deflated entries
 * after it, each XML part's text form (byte-order mark, CRLF or LF), and well-formedness. Further
 * tests cover the temporary working folders (private, unique, removed on every path) and the rule
 * that a failed write leaves the previous file in place. The helpers for stamps, line ends,
 * characters XML cannot hold and saved text files are tested as well.
 */
#include "documents/briefsatz.h"
#include "documents/odtpaket.h"
#include "xmlpruefung.h"

#include "basis/apperror.h"
#include "documents/berichtbauer.h"
#include "platform/clock.h"
#include "testsupport.h"

#include "qstringprint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using testsupport::freshDir;
using testsupport::readAll;
using testsupport::writeAll;

namespace {

// The UTF-8 byte-order mark that the "MitBom" forms put in front of the XML declaration.
const QByteArray kBom("\xEF\xBB\xBF");

// Reads zip header fields, which are little-endian: bytes 0x27 0x00 give 39. le32 joins two such
// halves, the lower one first.
quint16 le16(const QByteArray &b, int at) { return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8)); }
quint32 le32(const QByteArray &b, int at) { return quint32(le16(b, at)) | (quint32(le16(b, at + 2)) << 16); }

// Entry names in the order the archive stores them, so tests can check the order as well as the
// names.
QStringList entryNames(const QString &zip) {
    QStringList r;
    for (const auto &e : ZipReader(zip).entries())
        r << e.name;
    return r;
}

// The first local header of a document package, byte by byte: readers find the
// media type at offset 38 without unpacking anything.
void expectMimetypeFirstAndStored(const QString &zip) {
    const QByteArray b = readAll(zip);
    // The checks read up to the end of the media type: a 30-byte header plus an 8-byte name plus
    // 39 bytes of text, which is 77 bytes.
    ASSERT_GT(b.size(), 77);
    EXPECT_EQ(b.left(4), QByteArray("PK\x03\x04"));
    // Bit 3 of the flags would move the sizes behind the data. Readers that look at offset 38 need
    // the sizes in the header itself.
    EXPECT_EQ(le16(b, 6) & 0x0008, 0) << "no data descriptor";
    EXPECT_EQ(le16(b, 8), 0) << "method stored";
    // Offsets 18 and 22 hold the compressed and uncompressed sizes. Both must be 39, the length of
    // the media type, because the entry is stored and not compressed.
    EXPECT_EQ(le32(b, 18), 39u) << "compressed size";
    EXPECT_EQ(le32(b, 22), 39u) << "size";
    EXPECT_EQ(le16(b, 26), 8) << "name length";
    EXPECT_EQ(le16(b, 28), 0) << "extra field length";
    EXPECT_EQ(b.mid(30, 8), QByteArray("mimetype"));
    EXPECT_EQ(b.mid(38, 39), QByteArray("application/vnd.oasis.opendocument.text"));

    ZipReader r(zip);
    const auto first = r.entries().value(0);
    EXPECT_EQ(first.name, "mimetype");
    EXPECT_EQ(first.rawMethod, 0);
    EXPECT_EQ(first.size, 39);
    EXPECT_EQ(r.read(0), QByteArray("application/vnd.oasis.opendocument.text"));
    // Every entry after the first must use method 8, deflate.
    for (const auto &e : r.entries().mid(1))
        EXPECT_EQ(e.rawMethod, 8) << e.name.toStdString() << " deflated";
}

// xmlFehler returns an empty text for well-formed XML and a message otherwise.
void expectWellFormed(const QByteArray &xml, const char *what) {
    EXPECT_EQ(testsupport::xmlFehler(xml, QString::fromUtf8(what)), "");
}

// Lists the temporary folder's entries that start with the prefix; a non-empty result means a
// working folder or file was left behind.
QStringList workFolders(const QString &prefix) {
    return QDir(QDir::tempPath()).entryList({prefix + "*"}, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
}

// True when any LF lacks a CR before it or any CR lacks an LF after it. For example, "a\r\n" gives
// false, while "a\n" and "a\rb" give true.
bool hasLoneLineFeed(const QByteArray &b) {
    for (int i = 0; i < b.size(); ++i)
        if ((b[i] == '\n' && (i == 0 || b[i - 1] != '\r')) || (b[i] == '\r' && (i + 1 == b.size() || b[i + 1] != '\n')))
            return true;
    return false;
}

// Points TMPDIR at the given value for one scope and puts back the earlier value on exit, so the
// temporary folder can be redirected for a single test.
class ScopedTmpDir {
public:
    explicit ScopedTmpDir(const QByteArray &value) : m_old(qgetenv("TMPDIR")) { qputenv("TMPDIR", value); }
    ~ScopedTmpDir() { qputenv("TMPDIR", m_old); }

private:
    QByteArray m_old;
};

} // namespace

// The report builder must write exactly four entries in a fixed order. Each XML part must be in
// CRLF form with a byte-order mark.
TEST(OdtPaket, ReportBuilderPackageEntriesAndEncodings) {
    const QString path = freshDir("odt") + "/Bericht.odt";
    // The "\n" in the paragraph text must become a text:line-break element, as the content check
    // below shows.
    BA_CreateOdtA4(path, BA_OdtAbsatz("Hallo\nWelt", "BA_Normal"));

    EXPECT_EQ(entryNames(path), QStringList({"mimetype", "META-INF/manifest.xml", "styles.xml", "content.xml"}));
    expectMimetypeFirstAndStored(path);

    ZipReader r(path);
    for (const char *part : {"META-INF/manifest.xml", "styles.xml", "content.xml"}) {
        SCOPED_TRACE(part);
        const QByteArray b = r.read(part);
        EXPECT_TRUE(b.startsWith(kBom + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
        EXPECT_TRUE(b.endsWith("\r\n"));
        // A part ends with exactly one CRLF, never an empty line.
        EXPECT_FALSE(b.endsWith("\r\n\r\n"));
        EXPECT_FALSE(hasLoneLineFeed(b));
        // mid(3) skips the byte-order mark, so the checker receives the XML alone.
        expectWellFormed(b.mid(3), part);
    }
    const QByteArray content = r.read("content.xml");
    EXPECT_TRUE(content.contains("<office:text>\r\n<text:p text:style-name=\"BA_Normal\">Hallo<text:line-break/>Welt</text:p>\r\n"
                                 "</office:text>\r\n</office:body>\r\n</office:document-content>\r\n"));
    EXPECT_TRUE(content.contains(
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\">"));
    EXPECT_EQ(r.read("META-INF/manifest.xml"),
              kBom + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                     "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">\r\n"
                     "  <manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>\r\n"
                     "  <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\r\n"
                     "  <manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\r\n"
                     "</manifest:manifest>\r\n");
    const QByteArray styles = r.read("styles.xml");
    // A4 is 21 × 29.7 cm in portrait, with the report's margins of 2.0 cm, except 2.5 cm on the
    // left.
    EXPECT_TRUE(styles.contains("<style:page-layout-properties fo:page-width=\"21cm\" fo:page-height=\"29.7cm\""
                                " style:print-orientation=\"portrait\" fo:margin-top=\"2.0cm\" fo:margin-bottom=\"2.0cm\""
                                " fo:margin-left=\"2.5cm\" fo:margin-right=\"2.0cm\"/>"));
    EXPECT_TRUE(styles.contains("<style:master-page style:name=\"Standard\" style:page-layout-name=\"pmA4\"/>"));
    EXPECT_TRUE(styles.contains("<style:text-properties style:font-name=\"Arial\" fo:font-size=\"10pt\"/>"));
    EXPECT_TRUE(styles.contains("<style:font-face style:name=\"Arial\" svg:font-family=\"Arial\"/>"));
}

// An empty body still gives all four entries and an office:text element with only a line end in
// it.
TEST(OdtPaket, EmptyBodyGivesEmptyText) {
    const QString path = freshDir("odt") + "/leer.odt";
    BA_CreateOdtA4(path, {});
    EXPECT_TRUE(ZipReader(path).read("content.xml").contains("<office:text>\r\n</office:text>\r\n"));
    EXPECT_EQ(ZipReader(path).entryCount(), 4);
}

// Each of the ten paragraph styles must appear in content.xml exactly as tabled, including
// indentation and line ends, and in table order. No other style may be present.
TEST(OdtPaket, TenParagraphStylesAsTabled) {
    struct Case {
        const char *name, *paragraph, *text;
    };
    const Case cases[] = {
        {"BA_Normal", "fo:margin-top=\"0cm\" fo:margin-bottom=\"0.18cm\" fo:text-align=\"justify\"", "fo:font-size=\"10.5pt\""},
        {"BA_Small", "fo:margin-top=\"0cm\" fo:margin-bottom=\"0.08cm\"", "fo:font-size=\"8pt\""},
        {"BA_Right", "fo:text-align=\"right\" fo:margin-top=\"0cm\" fo:margin-bottom=\"0.10cm\"", "fo:font-size=\"10pt\""},
        {"BA_Title", "fo:text-align=\"center\" fo:margin-top=\"0.3cm\" fo:margin-bottom=\"0.35cm\"",
         "fo:font-size=\"14pt\" fo:font-weight=\"bold\""},
        {"BA_Heading", "fo:margin-top=\"0.35cm\" fo:margin-bottom=\"0.10cm\"", "fo:font-size=\"11pt\" fo:font-weight=\"bold\""},
        {"BA_Info", "fo:background-color=\"#E8F4FF\" fo:padding=\"0.14cm\" fo:margin-top=\"0.12cm\" fo:margin-bottom=\"0.12cm\"",
         "fo:font-size=\"10.5pt\" fo:color=\"#003B5C\""},
        {"BA_Positive", "fo:background-color=\"#EAF7EA\" fo:padding=\"0.14cm\" fo:margin-top=\"0.12cm\" fo:margin-bottom=\"0.12cm\"",
         "fo:font-size=\"10.5pt\" fo:font-weight=\"bold\" fo:color=\"#1B5E20\""},
        {"BA_Warn", "fo:background-color=\"#FFF4CC\" fo:padding=\"0.14cm\" fo:margin-top=\"0.12cm\" fo:margin-bottom=\"0.12cm\"",
         "fo:font-size=\"10.5pt\" fo:font-weight=\"bold\" fo:color=\"#7A4D00\""},
        {"BA_Danger", "fo:background-color=\"#FDEAEA\" fo:padding=\"0.14cm\" fo:margin-top=\"0.12cm\" fo:margin-bottom=\"0.12cm\"",
         "fo:font-size=\"10.5pt\" fo:font-weight=\"bold\" fo:color=\"#8B0000\""},
        {"BA_Sum", "fo:background-color=\"#F2F2F2\" fo:padding=\"0.12cm\" fo:margin-top=\"0.08cm\" fo:margin-bottom=\"0.08cm\"",
         "fo:font-size=\"10.5pt\" fo:font-weight=\"bold\""},
    };
    const QString content = BA_ContentXml({});
    qsizetype last = -1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString block = QStringLiteral("  <style:style style:name=\"%1\" style:family=\"paragraph\">\n"
                                             "    <style:paragraph-properties %2/>\n"
                                             "    <style:text-properties %3/>\n"
                                             "  </style:style>\n")
                                  .arg(c.name, c.paragraph, c.text);
        const qsizetype at = content.indexOf(block);
        // A style that is missing gives -1 and fails against last. Each style found must begin
        // after the previous one.
        EXPECT_GT(at, last) << "present and in table order";
        last = at;
    }
    EXPECT_EQ(content.count("<style:style "), 10);
}

// The generic writer with the Utf8MitBom form places mimetype first and keeps the other parts in
// the order given. It writes each text unchanged with its LF line ends and adds only the
// byte-order mark.
TEST(OdtPaket, AssetStatementPackage) {
    const QString path = freshDir("odt") + "/Vermoegen.odt";
    const QString content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content"
                            + OdtNamespaces({"office", "style", "text", "table", "fo"})
                            + " office:version=\"1.2\"><office:body><office:text>\n<text:p>Ä</text:p>\n"
                              "</office:text></office:body>\n</office:document-content>\n";
    OdtPaketSchreiben(path, "Kuravio_odt_" + OdtStempelMitTrennern(clockNow()),
                      {{"content.xml", content}, {"styles.xml", BuildStylesXml()}, {"meta.xml", BuildMetaXml()},
                       {"META-INF/manifest.xml", BuildManifestXml()}},
                      OdtTextForm::Utf8MitBom);
    EXPECT_EQ(entryNames(path), QStringList({"mimetype", "content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml"}));
    expectMimetypeFirstAndStored(path);
    ZipReader r(path);
    EXPECT_EQ(r.read("content.xml"), kBom + content.toUtf8()) << "text unchanged, line feeds kept";
    EXPECT_EQ(r.read("meta.xml"), kBom + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
                                         " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" office:version=\"1.2\">\n"
                                         "<office:meta>\n<meta:generator>Kuravio</meta:generator>\n</office:meta>\n"
                                         "</office:document-meta>\n");
    const QByteArray manifest = r.read("META-INF/manifest.xml");
    EXPECT_TRUE(manifest.contains("\n<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>\n"));
    // The asset statement's margins differ from those of the report builder.
    EXPECT_TRUE(r.read("styles.xml").contains("<style:page-layout-properties fo:page-width=\"21cm\" fo:page-height=\"29.7cm\""
                                              " fo:margin-left=\"2.2cm\" fo:margin-right=\"2.0cm\" fo:margin-top=\"1.8cm\""
                                              " fo:margin-bottom=\"1.8cm\"/>"));
    for (const char *part : {"content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml"})
        expectWellFormed(r.read(part).mid(3), part);
    // The working folder named with the given prefix must be gone once the package is written.
    EXPECT_TRUE(workFolders("Kuravio_odt_").isEmpty());
}

// Builds a package directly with ZipAddText, as the grid export does. Only the mimetype call
// passes true, and only that entry comes out stored.
TEST(OdtPaket, GridExportEntriesThroughTemporaryFiles) {
    const QString path = freshDir("odt") + "/Liste.odt";
    {
        ZipWriter w(path);
        ZipAddText(w, "mimetype", kOdtMimetype, true);
        ZipAddText(w, "content.xml", "<x>ä</x>", false);
        ZipAddText(w, "styles.xml", "<y/>", false);
        // The one-line manifest form contains no line feed at all.
        ZipAddText(w, "META-INF/manifest.xml", OdtManifestXml(ManifestForm::EineZeile, false), false);
        w.close();
    }
    EXPECT_EQ(entryNames(path), QStringList({"mimetype", "content.xml", "styles.xml", "META-INF/manifest.xml"}));
    expectMimetypeFirstAndStored(path);
    ZipReader r(path);
    EXPECT_EQ(r.read("content.xml"), QString("<x>ä</x>").toUtf8()) << "no byte-order mark";
    EXPECT_FALSE(r.read("META-INF/manifest.xml").contains('\n'));
    // The entries pass through temporary files under the "DBGrid5_ODT_" prefix, and none of them
    // may remain.
    EXPECT_TRUE(workFolders("DBGrid5_ODT_").isEmpty()) << "temporary entry files deleted";
    // Slashes become underscores, so a nested entry path gives a flat temporary file name.
    EXPECT_EQ(ODT_MakeSafeTempName("META-INF/manifest.xml"), "META-INF_manifest.xml");
}

// A target that is not an archive at all is replaced. A second write replaces the first
// completely.
TEST(OdtPaket, ExistingTargetIsReplaced) {
    const QString path = freshDir("odt") + "/Bericht.odt";
    writeAll(path, "alte Datei");
    BA_CreateOdtA4(path, BA_OdtAbsatz("eins", "BA_Normal"));
    BA_CreateOdtA4(path, BA_OdtAbsatz("zwei", "BA_Normal"));
    const QByteArray content = ZipReader(path).read("content.xml");
    EXPECT_TRUE(content.contains(">zwei<"));
    EXPECT_FALSE(content.contains(">eins<"));
}

// Checks three outcomes: success, a missing parent folder, and a folder standing where the file
// should go. After each one no "BERICHT_ODT_" entry remains, and the folder in the way is left
// untouched.
TEST(OdtPaket, WorkingFolderRemovedOnEveryPath) {
    const QString dir = freshDir("odt");
    BA_CreateOdtA4(dir + "/gut.odt", {});
    EXPECT_TRUE(workFolders("BERICHT_ODT_").isEmpty()) << "after success";

    EXPECT_THROW(BA_CreateOdtA4(dir + "/fehlt/gut.odt", {}), AppError);
    EXPECT_TRUE(workFolders("BERICHT_ODT_").isEmpty()) << "after a failure to write the archive";

    QDir().mkpath(dir + "/ordner.odt");
    EXPECT_THROW(BA_CreateOdtA4(dir + "/ordner.odt", {}), AppError);
    EXPECT_TRUE(workFolders("BERICHT_ODT_").isEmpty()) << "after a failure on a folder in the way";
    EXPECT_TRUE(QFileInfo(dir + "/ordner.odt").isDir());
}

// TMPDIR points at a plain file, so no working folder can be made. The error must start with "Der
// Arbeitsordner ", and the previous document must keep its bytes.
TEST(OdtPaket, FailureKeepsThePreviousDocument) {
    const QString dir = freshDir("odt");
    const QString path = dir + "/Bericht.odt";
    writeAll(path, "bisheriges Dokument");
    writeAll(dir + "/keinOrdner", "");
    {
        const ScopedTmpDir tmp((dir + "/keinOrdner").toLocal8Bit()); // the temporary folder is a file
        try {
            BA_CreateOdtA4(path, {});
            FAIL() << "a working folder cannot be made inside a file";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().startsWith("Der Arbeitsordner ")) << e.text().toStdString();
        }
    }
    EXPECT_EQ(readAll(path), QByteArray("bisheriges Dokument"));
}

// The clock is fixed, so both writes get the 17-digit stamp 20240131142501007, which matches a
// folder that is already there. The writer must neither reuse nor empty that folder, and must
// leave no folder of its own after either write.
TEST(OdtPaket, SameMillisecondGetsItsOwnWorkingFolder) {
    const QDateTime fixed(QDate(2024, 1, 31), QTime(14, 25, 1, 7), Qt::UTC);
    setClockForTesting(fixed);
    const QString stale = QDir(QDir::tempPath()).filePath("BERICHT_ODT_20240131142501007");
    QDir().mkpath(stale);
    writeAll(stale + "/fremd.txt", "nicht unseres");
    const QString dir = freshDir("odt");
    BA_CreateOdtA4(dir + "/a.odt", BA_OdtAbsatz("a", "BA_Normal"));
    BA_CreateOdtA4(dir + "/b.odt", BA_OdtAbsatz("b", "BA_Normal"));
    EXPECT_EQ(readAll(stale + "/fremd.txt"), QByteArray("nicht unseres")) << "a folder already there is not ours";
    EXPECT_EQ(workFolders("BERICHT_ODT_"), QStringList({"BERICHT_ODT_20240131142501007"}));
    QDir(stale).removeRecursively();
    EXPECT_TRUE(ZipReader(dir + "/b.odt").read("content.xml").contains(">b<"));
}

// Two working folders with the same prefix get different paths, each the prefix plus "_" and a
// suffix. Only the owner may read, write and enter them. A throw while a folder object is in scope
// still removes the folder with its file.
TEST(OdtPaket, WorkingFolderIsPrivateRandomAndGoneAfterAFailure) {
    QString pfad;
    try {
        const OdtArbeitsOrdner a("BERICHT_ODT_20240131142501007");
        const OdtArbeitsOrdner b("BERICHT_ODT_20240131142501007");
        pfad = a.path();
        EXPECT_NE(a.path(), b.path());
        EXPECT_TRUE(QFileInfo(a.path()).fileName().startsWith("BERICHT_ODT_20240131142501007_"));
        const auto rechte = QFile::permissions(a.path());
        EXPECT_TRUE(rechte.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // 0x0077 covers the group and other read, write and execute bits of
        // QFileDevice::Permissions.
        EXPECT_EQ(int(rechte & 0x0077), 0) << "nothing for group and others";
        writeAll(a.path() + "/content.xml", "x");
        throw AppError("Abbruch");
    } catch (const AppError &) {
    }
    EXPECT_FALSE(pfad.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(pfad));
}

// The note holds vertical tab, form feed, ESC, NUL, U+FFFE, U+FFFF, and two surrogates that are
// not next to each other, so neither is paired. It ends with a valid surrogate pair that must
// survive.
TEST(OdtPaket, CharactersXmlCannotHoldAreLeftOutTabsAndBlankRunsAreKept) {
    const QString notiz = QString("a\vb\fc\x1b") + QChar(0) + "d" + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xD800) + "e" +
                          QChar(0xDC00) + "\tf  g   h i" + QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(OdtXmlZeichenBereinigt(notiz), "abcde\tf  g   h i" + QString::fromUtf8("\xF0\x9F\x98\x80"));
    // A tab becomes text:tab and a run of two or more blanks becomes text:s with its count, so "f
    // g   h i" gives counts 2 and 3. The single blank stays as it is.
    EXPECT_EQ(BA_OdtText(notiz), "abcde<text:tab/>f<text:s text:c=\"2\"/>g<text:s text:c=\"3\"/>h i" +
                                     QString::fromUtf8("\xF0\x9F\x98\x80"));
    // The helper that escapes < and > also drops \x01.
    EXPECT_EQ(brief::xmlText(QString("<\x01>")), "&lt;&gt;");

    // A part handed over with such characters still gives a well-formed document.
    const QString path = freshDir("odt") + "/Notiz.odt";
    // The paragraph is passed in raw, without cleaning, yet the written content.xml must still be
    // well-formed and free of the vertical tab.
    BA_CreateOdtA4(path, "<text:p text:style-name=\"BA_Normal\">" + notiz + "</text:p>\n");
    const QByteArray content = ZipReader(path).read("content.xml");
    expectWellFormed(content, "content.xml");
    EXPECT_FALSE(content.contains('\x0b'));

    // An uncaught AppError would fail this test, so ZipAddText must accept a part that contains
    // these characters.
    ZipWriter w(freshDir("odt") + "/Liste.odt");
    ZipAddText(w, "content.xml", "<x>" + notiz + "</x>", false);
    w.close();
}

// The 17-digit stamp is date, time and milliseconds run together. The second form puts underscores
// between those three groups.
TEST(OdtPaket, Stamps) {
    const QDateTime t(QDate(2024, 1, 31), QTime(14, 25, 1, 7), Qt::UTC);
    EXPECT_EQ(OdtStempel17(t), "20240131142501007");
    EXPECT_EQ(OdtStempelMitTrennern(t), "20240131_142501_007");
}

// Each CR, LF or CRLF becomes one CRLF, a non-empty text without a final line end gains one, and
// an empty text stays empty. "a\n\rb" is LF followed by CR, so it counts as two line ends.
TEST(OdtPaket, CrLfRule) {
    struct Case {
        const char *in, *out;
    };
    const Case cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\n", "a\r\n"},
        {"a\r\n", "a\r\n"},
        {"a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
        {"a\n\n", "a\r\n\r\n"},
        {"\r\n", "\r\n"},
        {"a\n\rb", "a\r\n\r\nb\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OdtZeilenendenCrLf(c.in), QString(c.out)) << QByteArray(c.in).toPercentEncoding().constData();
}

// BA_SaveUtf8 writes a byte-order mark and CRLF line ends with a final one, and it replaces an
// existing file. ODT_SaveUtf8OhneBOM writes the text as it is. OdtSaveUtf8MitBom adds only the
// mark. A missing folder throws.
TEST(OdtPaket, SaveFunctionsWriteTheirEncodings) {
    const QString dir = freshDir("odt");
    BA_SaveUtf8(dir + "/a.txt", "Größe\nx");
    EXPECT_EQ(readAll(dir + "/a.txt"), kBom + QString("Größe\r\nx\r\n").toUtf8());
    BA_SaveUtf8(dir + "/a.txt", "neu");
    EXPECT_EQ(readAll(dir + "/a.txt"), kBom + "neu\r\n") << "replaces the existing file";
    ODT_SaveUtf8OhneBOM(dir + "/b.txt", "ä\n");
    EXPECT_EQ(readAll(dir + "/b.txt"), QString("ä\n").toUtf8());
    OdtSaveUtf8MitBom(dir + "/c.txt", "ä\n");
    EXPECT_EQ(readAll(dir + "/c.txt"), kBom + QString("ä\n").toUtf8());
    EXPECT_THROW(BA_SaveUtf8(dir + "/fehlt/a.txt", "x"), AppError);
}

// BA_ZipAdd reads the file at the folder plus the relative path and stores it under the entry name
// given, so one file can appear under two names.
TEST(OdtPaket, ZipAddUsesFolderAndRelativePath) {
    const QString dir = freshDir("odt");
    QDir().mkpath(dir + "/w/META-INF");
    writeAll(dir + "/w/META-INF/manifest.xml", "m");
    const QString path = dir + "/a.zip";
    ZipWriter w(path);
    BA_ZipAdd(w, dir + "/w", "META-INF/manifest.xml", "META-INF/manifest.xml");
    BA_ZipAdd(w, dir + "/w", "META-INF/manifest.xml", "kopie.xml");
    w.close();
    ZipReader r(path);
    EXPECT_EQ(r.read("kopie.xml"), QByteArray("m"));
    // The entry is stored deflated.
    EXPECT_EQ(r.entries().value(0).rawMethod, 8);
}

// A part that another program would refuse (a prefix without its declaration, a tag
// not closed) stops the document before anything is written: the previous file stays.
TEST(OdtPaket, AnXmlPartThatIsNotWellFormedIsNeverWritten) {
    const QString dir = freshDir("odt");
    const QString ziel = dir + "/Bericht.odt";
    writeAll(ziel, "vorher");
    // The first part uses the office and table prefixes without declaring them. The second closes
    // its tags in the wrong order.
    for (const QString &inhalt : {QString("<office:document-content><table:table/></office:document-content>"),
                                  QString("<a><b></a>")}) {
        SCOPED_TRACE(inhalt.toStdString());
        try {
            // The error quotes the part's name, and nothing replaces the target.
            OdtPaketSchreiben(ziel, "BERICHT_ODT_X", {{"content.xml", inhalt}}, OdtTextForm::Utf8MitBomCrLf);
            ADD_FAILURE() << "geschrieben";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().contains("„content.xml“ ist kein gültiges XML")) << e.text().toStdString();
        }
        ZipWriter w(dir + "/Liste.odt");
        // ZipAddText applies the same check and throws before adding the part.
        EXPECT_THROW(ZipAddText(w, "content.xml", inhalt, false), AppError);
        EXPECT_EQ(readAll(ziel), "vorher");
    }
    // Text outside XML parts is not looked at.
    EXPECT_NO_THROW(OdtTeilPruefen("mimetype", kOdtMimetype));
}
