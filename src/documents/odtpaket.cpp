/*
 * Builds OpenDocument text packages from XML text written as strings. The styles, manifest, meta
 * and namespace builders produce the parts. OdtPaketSchreiben strips characters XML cannot hold
 * from each part and checks it for well-formedness, then writes it into a private working folder
 * in the encoding chosen by OdtTextForm. It then zips "mimetype" stored first and the parts
 * deflated after it. ZipAddText takes the same clean-and-check route for a single entry, with a
 * working folder of its own. Each OdtArbeitsOrdner removes its folder when it goes out of scope,
 * so temporary files go on both success and failure.
 */
#include "odtpaket.h"

#include "briefsatz.h"

#include "basis/apperror.h"
#include "platform/clock.h"
#include "basis/dateischreiben.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// Opens every complete XML part built here; it declares UTF-8, which matches the bytes every
// writer below produces.
const QString kXmlDecl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// Working files hold the document's personal data and lie in the shared temporary
// folder: readable by the owner only, before the first byte is written.
void schreibeBytes(const QString &path, const QByteArray &bytes) { SchreibeDateiGanz(path, bytes); }

// Prepends the UTF-8 byte-order mark to the text's UTF-8 bytes; both BOM forms of OdtTextForm
// write through this.
QByteArray utf8MitBom(const QString &text) { return QByteArray("\xEF\xBB\xBF") + text.toUtf8(); }

// `absatz` and `text` are inserted verbatim as attribute lists, not escaped, so they must already
// be well-formed attributes. Each style is indented two blanks and ends with a newline, so
// concatenated styles stay one element a line.
QString absatzStil(const QString &name, const QString &absatz, const QString &text) {
    return QStringLiteral("  <style:style style:name=\"%1\" style:family=\"paragraph\">\n"
                          "    <style:paragraph-properties %2/>\n"
                          "    <style:text-properties %3/>\n"
                          "  </style:style>\n")
        .arg(name, absatz, text);
}

// Attributes of a shaded box paragraph; for BA_Info this gives fo:background-color="#E8F4FF"
// fo:padding="0.14cm" fo:margin-top="0.12cm" fo:margin-bottom="0.12cm".
QString kastenAbsatz(const QString &hintergrund, const QString &innen, const QString &oben, const QString &unten) {
    return QStringLiteral("fo:background-color=\"%1\" fo:padding=\"%2\" fo:margin-top=\"%3\" fo:margin-bottom=\"%4\"")
        .arg(hintergrund, innen, oben, unten);
}

// The size is always set; weight and colour are added only when asked for, so schrift("10pt",
// false) yields just fo:font-size="10pt".
QString schrift(const QString &groesse, bool fett, const QString &farbe = {}) {
    QString s = QStringLiteral("fo:font-size=\"%1\"").arg(groesse);
    if (fett)
        s += QStringLiteral(" fo:font-weight=\"bold\"");
    if (!farbe.isEmpty())
        s += QStringLiteral(" fo:color=\"%1\"").arg(farbe);
    return s;
}

} // namespace

// Returns only the style elements, with no enclosing section. The four coloured box styles share
// padding and margins and differ in background and font colour. BA_Sum has a narrower box and
// keeps the default font colour.
QString BA_AbsatzStile() {
    QString s;
    s += absatzStil(QStringLiteral("BA_Normal"),
                    QStringLiteral("fo:margin-top=\"0cm\" fo:margin-bottom=\"0.18cm\" fo:text-align=\"justify\""),
                    schrift(QStringLiteral("10.5pt"), false));
    s += absatzStil(QStringLiteral("BA_Small"), QStringLiteral("fo:margin-top=\"0cm\" fo:margin-bottom=\"0.08cm\""),
                    schrift(QStringLiteral("8pt"), false));
    s += absatzStil(QStringLiteral("BA_Right"),
                    QStringLiteral("fo:text-align=\"right\" fo:margin-top=\"0cm\" fo:margin-bottom=\"0.10cm\""),
                    schrift(QStringLiteral("10pt"), false));
    s += absatzStil(QStringLiteral("BA_Title"),
                    QStringLiteral("fo:text-align=\"center\" fo:margin-top=\"0.3cm\" fo:margin-bottom=\"0.35cm\""),
                    schrift(QStringLiteral("14pt"), true));
    s += absatzStil(QStringLiteral("BA_Heading"), QStringLiteral("fo:margin-top=\"0.35cm\" fo:margin-bottom=\"0.10cm\""),
                    schrift(QStringLiteral("11pt"), true));
    s += absatzStil(QStringLiteral("BA_Info"),
                    kastenAbsatz(QStringLiteral("#E8F4FF"), QStringLiteral("0.14cm"), QStringLiteral("0.12cm"), QStringLiteral("0.12cm")),
                    schrift(QStringLiteral("10.5pt"), false, QStringLiteral("#003B5C")));
    s += absatzStil(QStringLiteral("BA_Positive"),
                    kastenAbsatz(QStringLiteral("#EAF7EA"), QStringLiteral("0.14cm"), QStringLiteral("0.12cm"), QStringLiteral("0.12cm")),
                    schrift(QStringLiteral("10.5pt"), true, QStringLiteral("#1B5E20")));
    s += absatzStil(QStringLiteral("BA_Warn"),
                    kastenAbsatz(QStringLiteral("#FFF4CC"), QStringLiteral("0.14cm"), QStringLiteral("0.12cm"), QStringLiteral("0.12cm")),
                    schrift(QStringLiteral("10.5pt"), true, QStringLiteral("#7A4D00")));
    s += absatzStil(QStringLiteral("BA_Danger"),
                    kastenAbsatz(QStringLiteral("#FDEAEA"), QStringLiteral("0.14cm"), QStringLiteral("0.12cm"), QStringLiteral("0.12cm")),
                    schrift(QStringLiteral("10.5pt"), true, QStringLiteral("#8B0000")));
    s += absatzStil(QStringLiteral("BA_Sum"),
                    kastenAbsatz(QStringLiteral("#F2F2F2"), QStringLiteral("0.12cm"), QStringLiteral("0.08cm"), QStringLiteral("0.08cm")),
                    schrift(QStringLiteral("10.5pt"), true));
    return s;
}

namespace {

// The master page "Standard" refers to the layout "pmA4" by name, so both names must change
// together. The svg prefix is declared because svg:font-family uses it; an undeclared prefix would
// fail OdtTeilPruefen when the part goes through OdtPaketSchreiben.
QString arialStile() {
    QString s = kXmlDecl + QLatin1Char('\n');
    s += QStringLiteral("<office:document-styles%1 office:version=\"1.2\">\n")
             .arg(OdtNamespaces({QStringLiteral("office"), QStringLiteral("style"), QStringLiteral("text"),
                                 QStringLiteral("fo"), QStringLiteral("svg")}));
    s += QStringLiteral("<office:font-face-decls>\n"
                        "  <style:font-face style:name=\"Arial\" svg:font-family=\"Arial\"/>\n"
                        "</office:font-face-decls>\n"
                        "<office:styles>\n"
                        "  <style:default-style style:family=\"paragraph\">\n"
                        "    <style:text-properties style:font-name=\"Arial\" fo:font-size=\"10pt\"/>\n"
                        "  </style:default-style>\n"
                        "</office:styles>\n");
    s += QStringLiteral("<office:automatic-styles>\n"
                            "  <style:page-layout style:name=\"pmA4\">\n"
                            "    <style:page-layout-properties fo:page-width=\"21cm\" fo:page-height=\"29.7cm\""
                            " style:print-orientation=\"portrait\" fo:margin-top=\"2.0cm\" fo:margin-bottom=\"2.0cm\""
                            " fo:margin-left=\"2.5cm\" fo:margin-right=\"2.0cm\"/>\n"
                            "  </style:page-layout>\n"
                            "</office:automatic-styles>\n"
                            "<office:master-styles>\n"
                            "  <style:master-page style:name=\"Standard\" style:page-layout-name=\"pmA4\"/>\n"
                            "</office:master-styles>\n");
    s += QStringLiteral("</office:document-styles>\n");
    return s;
}

} // namespace

// ---------------------------------------------------------------- text files

QString OdtZeilenendenCrLf(const QString &text) {
    QString out;
    // A capacity hint only: about one extra character per twenty, plus room for a final line end.
    out.reserve(text.size() + text.size() / 20 + 2);
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        // A CR directly followed by LF is consumed as one pair, so it yields a single CR LF rather
        // than two; a lone CR also becomes CR LF. For example "a\r\nb\rc\n" becomes
        // "a\r\nb\r\nc\r\n".
        if (c == QLatin1Char('\r')) {
            out += QLatin1String("\r\n");
            i += (i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ? 2 : 1;
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\r\n");
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    // Adds the final line end only to non-empty text that lacks one, so "x" becomes "x\r\n" and ""
    // stays "".
    if (!out.isEmpty() && !out.endsWith(QLatin1String("\r\n")))
        out += QLatin1String("\r\n");
    return out;
}

// Line ends are converted before the byte-order mark is added, so the mark itself is never touched
// by the conversion.
void BA_SaveUtf8(const QString &path, const QString &text) { schreibeBytes(path, utf8MitBom(OdtZeilenendenCrLf(text))); }
void OdtSaveUtf8MitBom(const QString &path, const QString &text) { schreibeBytes(path, utf8MitBom(text)); }
void ODT_SaveUtf8OhneBOM(const QString &path, const QString &text) { schreibeBytes(path, text.toUtf8()); }

// ---------------------------------------------------------------- archive helpers

void BA_ZipAdd(ZipWriter &archive, const QString &folder, const QString &relativePath, const QString &entryName) {
    // The entry name can differ from the relative path on disk. Every entry added here is
    // deflated, so "mimetype", which must be stored, is added directly in OdtPaketSchreiben
    // instead.
    archive.addFile(entryName, QDir(folder).filePath(relativePath), ZipMethod::Deflated);
}

// The slash is replaced as well, so "META-INF/manifest.xml" becomes the single file
// "META-INF_manifest.xml" and no sub-folder is needed.
QString ODT_MakeSafeTempName(const QString &name) {
    QString s = name;
    for (const QChar c : QStringLiteral("/\\:*?\"<>|"))
        s.replace(c, QLatin1Char('_'));
    return s;
}

void OdtTeilPruefen(const QString &eintrag, const QString &text) {
    // Only parts ending in ".xml" are checked; "mimetype" and any other entry pass unread.
    if (!eintrag.endsWith(QStringLiteral(".xml")))
        return;
    QXmlStreamReader r(text);
    // With namespace processing on, a prefix used without a declaration counts as an error, not
    // just malformed markup.
    r.setNamespaceProcessing(true);
    while (!r.atEnd())
        r.readNext();
    // Only the first error found is reported, with the line number the reader reached.
    if (r.hasError())
        throw AppError(QStringLiteral("Das Dokument wurde nicht geschrieben: sein Teil „%1“ ist kein gültiges XML "
                                      "(Zeile %2: %3). Bitte den Fehler melden.")
                           .arg(eintrag)
                           .arg(r.lineNumber())
                           .arg(r.errorString()));
}

void ZipAddText(ZipWriter &archive, const QString &entryName, const QString &text, bool stored) {
    // The check runs before any folder is created, so a malformed part throws without touching the
    // file system. It checks the cleaned text, which is exactly what gets written.
    OdtTeilPruefen(entryName, OdtXmlZeichenBereinigt(text));
    // The entry's file lives in a private folder of its own, gone when this returns.
    const OdtArbeitsOrdner ordner(QStringLiteral("DBGrid5_ODT_") + OdtStempel17(clockNow()));
    const QString temp = QDir(ordner.path()).filePath(ODT_MakeSafeTempName(entryName));
    ODT_SaveUtf8OhneBOM(temp, OdtXmlZeichenBereinigt(text));
    // `stored` chooses between no compression and deflate for this entry only.
    archive.addFile(entryName, temp, stored ? ZipMethod::Stored : ZipMethod::Deflated);
}

// ---------------------------------------------------------------- working folders

OdtArbeitsOrdner::OdtArbeitsOrdner(const QString &name)
    : m_dir(std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(name + QStringLiteral("_XXXXXX")))) {
    // The message names the folder without the random suffix, because no actual path exists when
    // creation fails.
    if (!m_dir->isValid())
        throw AppError(QStringLiteral("Der Arbeitsordner %1 konnte nicht angelegt werden.")
                           .arg(QDir::toNativeSeparators(QDir(QDir::tempPath()).filePath(name))));
}

OdtArbeitsOrdner::~OdtArbeitsOrdner() = default; // QTemporaryDir removes the folder with its contents

// The full path, random suffix included.
QString OdtArbeitsOrdner::path() const { return m_dir->path(); }

// ---------------------------------------------------------------- characters

QString OdtXmlZeichenBereinigt(const QString &text) {
    QString s;
    s.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        // A high half followed by a low half is copied as a pair, and the index skips the low
        // half; a high half with no low half after it is dropped.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                s.append(text.at(i));
                s.append(text.at(++i));
            }
            continue; // a lone half of a pair is no character
        }
        // A low half reached here had no high half before it and is dropped.
        if (QChar::isLowSurrogate(c))
            continue;
        // C0 control characters other than tab, LF and CR are dropped, so "a\x01b" becomes "ab";
        // everything from U+0020 upward passes except the two below.
        if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D)
            continue;
        if (c == 0xFFFE || c == 0xFFFF)
            continue;
        s.append(QChar(c));
    }
    return s;
}

// ---------------------------------------------------------------- XML pieces

QString OdtNamespaces(const QStringList &prefixes) {
    // Built once on first use. The output follows this table's order, not the argument's, so
    // {"fo", "office"} yields office before fo; unknown prefixes are ignored and duplicates have
    // no effect.
    static const QList<QPair<QString, QString>> all = {
        {QStringLiteral("office"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0")},
        {QStringLiteral("style"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0")},
        {QStringLiteral("text"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0")},
        {QStringLiteral("table"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0")},
        {QStringLiteral("fo"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")},
        {QStringLiteral("svg"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")},
        {QStringLiteral("meta"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:meta:1.0")},
        {QStringLiteral("manifest"), QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0")},
    };
    QString s;
    for (const auto &[prefix, uri] : all)
        if (prefixes.contains(prefix))
            s += QStringLiteral(" xmlns:%1=\"%2\"").arg(prefix, uri);
    return s;
}

QString OdtManifestXml(ManifestForm form, bool mitMeta) {
    QStringList zeilen;
    zeilen << kXmlDecl
           << QStringLiteral("<manifest:manifest%1 manifest:version=\"1.2\">").arg(OdtNamespaces({QStringLiteral("manifest")}));
    // Only the indented form indents, and only the file entries, not the root element.
    const QString einzug = form == ManifestForm::Eingerueckt ? QStringLiteral("  ") : QString();
    const auto eintrag = [&](const QString &pfad, const QString &typ) {
        zeilen << einzug + QStringLiteral("<manifest:file-entry manifest:full-path=\"%1\" manifest:media-type=\"%2\"/>").arg(pfad, typ);
    };
    // The root entry "/" carries the package's mimetype; the manifest does not list itself.
    eintrag(QStringLiteral("/"), kOdtMimetype);
    eintrag(QStringLiteral("content.xml"), QStringLiteral("text/xml"));
    eintrag(QStringLiteral("styles.xml"), QStringLiteral("text/xml"));
    // meta.xml is listed only when the caller's package has that part.
    if (mitMeta)
        eintrag(QStringLiteral("meta.xml"), QStringLiteral("text/xml"));
    zeilen << QStringLiteral("</manifest:manifest>");
    // The one-line form has no separators and no final newline; the other forms end every line
    // with a newline.
    if (form == ManifestForm::EineZeile)
        return zeilen.join(QString());
    return zeilen.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString BA_StylesXml() { return arialStile(); }

QString BA_ContentXml(const QString &body) { return brief::berichtInhalt(body); }

// Unlike BA_StylesXml, this uses layout "pm1" with a 2.2 cm left margin and an 11 pt Standard
// paragraph. No svg prefix is declared because no svg attribute occurs.
QString BuildStylesXml() {
    QStringList z;
    z << kXmlDecl
      << QStringLiteral("<office:document-styles%1 office:version=\"1.2\">")
             .arg(OdtNamespaces({QStringLiteral("office"), QStringLiteral("style"), QStringLiteral("text"), QStringLiteral("fo")}))
      << QStringLiteral("<office:styles>")
      << QStringLiteral("<style:style style:name=\"Standard\" style:family=\"paragraph\">")
      << QStringLiteral("<style:text-properties fo:font-size=\"11pt\"/>")
      << QStringLiteral("</style:style>")
      << QStringLiteral("</office:styles>")
      << QStringLiteral("<office:automatic-styles>")
      << QStringLiteral("<style:page-layout style:name=\"pm1\">")
      << QStringLiteral("<style:page-layout-properties fo:page-width=\"21cm\" fo:page-height=\"29.7cm\" fo:margin-left=\"2.2cm\""
                        " fo:margin-right=\"2.0cm\" fo:margin-top=\"1.8cm\" fo:margin-bottom=\"1.8cm\"/>")
      << QStringLiteral("</style:page-layout>")
      << QStringLiteral("</office:automatic-styles>")
      << QStringLiteral("<office:master-styles>")
      << QStringLiteral("<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/>")
      << QStringLiteral("</office:master-styles>")
      << QStringLiteral("</office:document-styles>");
    return z.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Holds only the generator name.
QString BuildMetaXml() {
    QStringList z;
    z << kXmlDecl
      << QStringLiteral("<office:document-meta%1 office:version=\"1.2\">")
             .arg(OdtNamespaces({QStringLiteral("office"), QStringLiteral("meta")}))
      << QStringLiteral("<office:meta>") << QStringLiteral("<meta:generator>Kuravio</meta:generator>")
      << QStringLiteral("</office:meta>") << QStringLiteral("</office:document-meta>");
    return z.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// With meta.xml, to match BuildMetaXml.
QString BuildManifestXml() { return OdtManifestXml(ManifestForm::Zeilen, true); }

// ---------------------------------------------------------------- writing a package

QString OdtStempel17(const QDateTime &zeit) { return zeit.toString(QStringLiteral("yyyyMMddHHmmsszzz")); }
// Same fields as OdtStempel17 (4+2+2+2+2+2+3 = 17 digits), with underscores between date, time and
// milliseconds.
QString OdtStempelMitTrennern(const QDateTime &zeit) { return zeit.toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")); }

void OdtPaketSchreiben(const QString &ziel, const QString &arbeitsOrdnerName, const QList<OdtTeil> &teile,
                       OdtTextForm form) {
    const OdtArbeitsOrdner ordner(arbeitsOrdnerName);
    const QDir dir(ordner.path());

    // Plain Latin-1 bytes, with no byte-order mark and no newline, which is the exact mimetype
    // text.
    schreibeBytes(dir.filePath(QStringLiteral("mimetype")), kOdtMimetype.toLatin1());
    for (const OdtTeil &teil : teile) {
        const QString datei = dir.filePath(teil.eintrag);
        // An entry name with a slash maps to a sub-folder, which must exist before the part is
        // written. If creating it fails, the throw also removes the working folder.
        const QString eltern = QFileInfo(datei).absolutePath();
        if (!QDir().mkpath(eltern))
            throw AppError(QStringLiteral("Der Ordner %1 konnte nicht angelegt werden.").arg(QDir::toNativeSeparators(eltern)));
        // A character XML cannot hold would make the whole document unreadable.
        const QString text = OdtXmlZeichenBereinigt(teil.text);
        // A failing part throws here, before the archive is opened, so the target file is left
        // untouched.
        OdtTeilPruefen(teil.eintrag, text);
        switch (form) {
        case OdtTextForm::Utf8MitBomCrLf: BA_SaveUtf8(datei, text); break;
        case OdtTextForm::Utf8MitBom: OdtSaveUtf8MitBom(datei, text); break;
        case OdtTextForm::Utf8OhneBom: ODT_SaveUtf8OhneBOM(datei, text); break;
        }
    }

    // The new archive replaces an existing target only once it is complete, so a
    // failure leaves the previous document as it was.
    ZipWriter archiv(ziel);
    // ODF readers expect "mimetype" as the first entry, uncompressed.
    archiv.addFile(QStringLiteral("mimetype"), dir.filePath(QStringLiteral("mimetype")), ZipMethod::Stored);
    // The parts follow in the order of `teile`, each under its own name.
    for (const OdtTeil &teil : teile)
        BA_ZipAdd(archiv, ordner.path(), teil.eintrag, teil.eintrag);
    archiv.close();
}

// The manifest has no meta entry because the package has no meta.xml. Parts are written with BOM
// and CR LF line ends.
void BA_CreateOdtA4(const QString &path, const QString &body) {
    OdtPaketSchreiben(path, QStringLiteral("BERICHT_ODT_") + OdtStempel17(clockNow()),
                      {{QStringLiteral("META-INF/manifest.xml"), OdtManifestXml(ManifestForm::Eingerueckt, false)},
                       {QStringLiteral("styles.xml"), BA_StylesXml()},
                       {QStringLiteral("content.xml"), BA_ContentXml(body)}},
                      OdtTextForm::Utf8MitBomCrLf);
}
