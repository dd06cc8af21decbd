// A real office program opens our packages: both writer styles are converted to PDF
// by LibreOffice in a private profile, and the texts are found in the PDF.
#include "documents/briefsatz.h"
#include "documents/berichtbauer.h"
#include "documents/odtpaket.h"
#include "documents/office.h"

#include "platform/clock.h"
#include "testsupport.h"

#include "qstringprint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Report body: one paragraph in each of the ten report styles, then an empty paragraph, a line
// broken by CRLF, XML special characters, umlauts, and a note whose control characters, tab and
// blank run the PDF text is later checked for.
QString reportBody() {
    QString body;
    for (const char *style : {"BA_Title", "BA_Heading", "BA_Normal", "BA_Small", "BA_Right", "BA_Info", "BA_Positive",
                              "BA_Warn", "BA_Danger", "BA_Sum"})
        body += BA_OdtAbsatz(QStringLiteral("Absatz im Stil %1").arg(QLatin1String(style)), QLatin1String(style));
    body += BA_OdtAbsatz({}, "BA_Normal");
    // Left-aligned: a justified line that ends in a manual break is stretched to full width.
    body += BA_OdtAbsatz("Erste Zeile\r\nZweite Zeile", "BA_Small");
    body += BA_OdtAbsatz("Müller & Söhne <GmbH> \"Zitat\" 'Apostroph'", "BA_Normal");
    body += BA_OdtAbsatz("Größe Übermaß ÄÖÜ äöü ß", "BA_Info");
    // A note with characters XML cannot hold, a tab and a run of blanks.
    body += BA_OdtAbsatz(QString("Kontrolle:\v\f\x1b") + QChar(0) + QChar(0xFFFE) + "Ende\tSpalte   Drei", "BA_Normal");
    return body;
}

// Builds a whole content.xml by hand for an asset statement. It holds automatic paragraph, cell
// and column styles, a title, a three-column table with a header, a data row and a total row, and
// a closing line. Every text goes through brief::xmlText, so the "&" in "Sparkasse Köln & Umland"
// arrives escaped.
QString assetContent() {
    const auto p = [](const QString &style, const QString &text) {
        return QStringLiteral("<text:p text:style-name=\"%1\">%2</text:p>\n").arg(style, brief::xmlText(text));
    };
    const auto cell = [](const QString &text, const QString &cellStyle, const QString &pStyle) {
        return QStringLiteral("<table:table-cell table:style-name=\"%1\" office:value-type=\"string\">"
                              "<text:p text:style-name=\"%2\">%3</text:p></table:table-cell>\n")
            .arg(cellStyle, pStyle, brief::xmlText(text));
    };
    // head selects the bold paragraph style and the grey-backed cell style; the header row and the
    // total row both use it.
    const auto row = [&](const QString &a, const QString &b, const QString &c, bool head) {
        const QString cs = head ? "CellHead" : "CellNormal", ps = head ? "TableHead" : "TableText";
        return "<table:table-row>\n" + cell(a, cs, ps) + cell(b, cs, ps) + cell(c, cs, ps) + "</table:table-row>\n";
    };
    // Declares the five prefixes the styles and the table use. The package writer refuses a part
    // that uses a prefix without declaring it.
    QString s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content"
                + OdtNamespaces({"office", "style", "text", "table", "fo"}) + " office:version=\"1.2\">\n";
    s += "<office:automatic-styles>\n"
         "<style:style style:name=\"PTitle\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"16pt\" fo:font-weight=\"bold\"/></style:style>\n"
         "<style:style style:name=\"PNormal\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"11pt\"/></style:style>\n"
         "<style:style style:name=\"TableText\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"10pt\"/></style:style>\n"
         "<style:style style:name=\"TableHead\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"10pt\" fo:font-weight=\"bold\"/></style:style>\n"
         "<style:style style:name=\"CellNormal\" style:family=\"table-cell\"><style:table-cell-properties fo:border=\"0.5pt solid #999999\" fo:padding=\"0.08cm\"/></style:style>\n"
         "<style:style style:name=\"CellHead\" style:family=\"table-cell\"><style:table-cell-properties fo:border=\"0.5pt solid #666666\" fo:padding=\"0.08cm\" fo:background-color=\"#eeeeee\"/></style:style>\n"
         "<style:style style:name=\"ColArt\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"4.5cm\"/></style:style>\n"
         "<style:style style:name=\"ColBez\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"7.8cm\"/></style:style>\n"
         "<style:style style:name=\"ColBetrag\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"4.0cm\"/></style:style>\n"
         "</office:automatic-styles>\n<office:body><office:text>\n";
    s += p("PTitle", "Vermögensaufstellung");
    s += p("PNormal", "in der Betreuungssache für Anna Müller");
    s += "<table:table table:name=\"Vermoegensuebersicht\">\n"
         "<table:table-column table:style-name=\"ColArt\"/>\n<table:table-column table:style-name=\"ColBez\"/>\n"
         "<table:table-column table:style-name=\"ColBetrag\"/>\n";
    s += row("Art", "Bezeichnung", "Betrag", true);
    s += row("Girokonto", "Sparkasse Köln & Umland", "1.234,50 €", false);
    s += row("Gesamtvermögen", "", "1.234,50 €", true);
    s += "</table:table>\n";
    s += p("PNormal", "Hochachtungsvoll");
    s += "</office:text></office:body>\n</office:document-content>\n";
    return s;
}

} // namespace

// Skips when no LibreOffice is found, but fails if the poppler tools are missing once it is found.
// Both packages go through one headless conversion with a private profile. The checks then cover
// the PDFs' text, page size and fonts.
TEST(LibreOffice, ConvertsOurPackagesToPdf) {
    const QString office = BA_FindLibreOfficeExe();
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) ist nicht installiert: der Umwandlungstest entfällt.";
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    const QString pdffonts = QStandardPaths::findExecutable("pdffonts");
    ASSERT_FALSE(pdftotext.isEmpty() || pdfinfo.isEmpty() || pdffonts.isEmpty()) << "poppler-utils fehlt";

    const QString dir = testsupport::freshDir("lo");
    // The report's file name contains a blank and an umlaut. The PDF is expected under the same
    // base name in the "pdf" subfolder.
    const QString report = dir + "/Bericht Müller.odt";
    const QString asset = dir + "/Vermoegensaufstellung.odt";
    BA_CreateOdtA4(report, reportBody());
    // The asset statement takes the other writer: ready-made parts packed with a byte-order mark
    // and LF line ends. The working folder is prefixed "Kuravio_odt_" plus the current time.
    OdtPaketSchreiben(asset, "Kuravio_odt_" + OdtStempelMitTrennern(clockNow()),
                      {{"content.xml", assetContent()}, {"styles.xml", BuildStylesXml()}, {"meta.xml", BuildMetaXml()},
                       {"META-INF/manifest.xml", BuildManifestXml()}},
                      OdtTextForm::Utf8MitBom);

    // A fresh profile's first start takes a while; one start converts both files.
    const QString profile = QUrl::fromLocalFile(dir + "/profil").toString();
    // Both files go into a single call, so the new profile is set up only once. --norestore and
    // --nolockcheck keep LibreOffice from attempting document recovery and lock-file checks.
    testsupport::ausgabeVon(office,
        {"-env:UserInstallation=" + profile, "--headless", "--norestore", "--nolockcheck", "--convert-to", "pdf",
         "--outdir", dir + "/pdf", report, asset},
        300000);

    const QString reportPdf = dir + "/pdf/Bericht Müller.pdf";
    const QString assetPdf = dir + "/pdf/Vermoegensaufstellung.pdf";
    ASSERT_TRUE(QFile::exists(reportPdf));
    ASSERT_TRUE(QFile::exists(assetPdf));

    // The trailing "-" makes pdftotext write the UTF-8 text to standard output, which ausgabeVon
    // returns.
    const QString text = testsupport::ausgabeVon(pdftotext, {"-enc", "UTF-8", reportPdf, "-"});
    for (const char *style : {"BA_Title", "BA_Heading", "BA_Normal", "BA_Small", "BA_Right", "BA_Info", "BA_Positive",
                              "BA_Warn", "BA_Danger", "BA_Sum"})
        EXPECT_TRUE(text.contains(QStringLiteral("Absatz im Stil %1").arg(QLatin1String(style)))) << style;
    EXPECT_TRUE(text.contains("Müller & Söhne <GmbH> \"Zitat\" 'Apostroph'")) << text.toStdString();
    EXPECT_TRUE(text.contains("Größe Übermaß ÄÖÜ äöü ß"));
    // The control characters were dropped, so the two words meet with no gap between them.
    EXPECT_TRUE(text.contains("Kontrolle:Ende")) << text.toStdString();
    // The tab and the run of blanks may come out as any whitespace in the extracted text, so only
    // whitespace is required between the two words.
    EXPECT_TRUE(text.contains(QRegularExpression("Spalte\\s+Drei"))) << text.toStdString();
    const qsizetype first = text.indexOf("Erste Zeile"), second = text.indexOf("Zweite Zeile");
    ASSERT_GE(first, 0) << text.toStdString();
    ASSERT_GT(second, first);
    // 11 is the length of "Erste Zeile". The text between the end of the first line and the start
    // of the second must be whitespace only.
    EXPECT_EQ(text.mid(first + 11, second - first - 11).trimmed(), "") << "the line break separates the two lines";
    EXPECT_TRUE(text.mid(first, second - first).contains('\n'));
    EXPECT_TRUE(testsupport::ausgabeVon(pdfinfo, {reportPdf}).contains("(A4)"));
    // A bold font embedded in the PDF shows that the bold paragraph styles were applied.
    EXPECT_TRUE(testsupport::ausgabeVon(pdffonts, {reportPdf}).contains("Bold")) << "the bold paragraph styles took effect";

    const QString assetText = testsupport::ausgabeVon(pdftotext, {"-enc", "UTF-8", assetPdf, "-"});
    // Every paragraph and cell text must appear, including the escaped ampersand and the euro
    // sign.
    for (const char *t : {"Vermögensaufstellung", "in der Betreuungssache für Anna Müller", "Art", "Bezeichnung", "Betrag",
                          "Girokonto", "Sparkasse Köln & Umland", "1.234,50 €", "Gesamtvermögen", "Hochachtungsvoll"})
        EXPECT_TRUE(assetText.contains(QString::fromUtf8(t))) << t << "\n" << assetText.toStdString();
    EXPECT_TRUE(testsupport::ausgabeVon(pdfinfo, {assetPdf}).contains("(A4)"));
}
