#pragma once
// OpenDocument text packages as the program writes them: the fixed entries
// ("mimetype" first and stored, then the XML parts deflated), the manifest, the
// namespaces, the text encodings of the working files, the working folders in the
// temporary folder and the report builder's A4 package.
//
// Every failure is an AppError with a German text; the working folder or the
// temporary files are gone before a failure leaves a writer.
#include "basis/zipfile.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

inline const QString kOdtMimetype = QStringLiteral("application/vnd.oasis.opendocument.text");

// ---- working folders and characters

// A private working folder in the temporary folder: name + "_" + random letters,
// owner-only (0700), removed with its contents when the object goes, also after a
// failure. AppError "Der Arbeitsordner ... konnte nicht angelegt werden." otherwise.
class OdtArbeitsOrdner {
public:
    explicit OdtArbeitsOrdner(const QString &name);
    ~OdtArbeitsOrdner();
    OdtArbeitsOrdner(const OdtArbeitsOrdner &) = delete;
    OdtArbeitsOrdner &operator=(const OdtArbeitsOrdner &) = delete;
    QString path() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The text without the characters XML 1.0 cannot hold: control characters other than
// tab, line feed and carriage return, U+FFFE, U+FFFF and lone surrogate halves.
QString OdtXmlZeichenBereinigt(const QString &text);

// ---- text files

// Splits at every CR LF, lone LF and lone CR and ends every line with CR LF, the last
// one included (an empty text stays empty).
QString OdtZeilenendenCrLf(const QString &text);
// UTF-8 with byte-order mark and CR LF line ends; an existing file is replaced.
void BA_SaveUtf8(const QString &path, const QString &text);
// UTF-8 with byte-order mark, the text unchanged.
void OdtSaveUtf8MitBom(const QString &path, const QString &text);
// The UTF-8 bytes of the text, nothing else.
void ODT_SaveUtf8OhneBOM(const QString &path, const QString &text);

// ---- archive helpers

// Adds the file at folder + "/" + relativePath under `entryName`, deflated.
void BA_ZipAdd(ZipWriter &archive, const QString &folder, const QString &relativePath, const QString &entryName);
// The grid export's way: the text goes to a file named after the safe entry name in
// a private working folder "DBGrid5_ODT_" + stamp + "_XXXXXX", which is added and
// removed again (also when adding fails).
void ZipAddText(ZipWriter &archive, const QString &entryName, const QString &text, bool stored);
// The entry name with / \ : * ? " < > | replaced by "_".
QString ODT_MakeSafeTempName(const QString &name);

// ---- XML pieces

// The namespace declarations for the given prefixes (office, style, text, table, fo,
// svg, meta, manifest), always in that fixed order, each preceded by a blank.
QString OdtNamespaces(const QStringList &prefixes);

enum class ManifestForm {
    Eingerueckt, // one element a line, entries indented by two blanks (report builder, expense allowance)
    Zeilen,      // one element a line, no indentation (asset statement)
    EineZeile,   // all on one line (grid export)
};
QString OdtManifestXml(ManifestForm form, bool mitMeta);

// styles.xml of the report builder and the letters (Arial 10 pt, A4 portrait page "pmA4").
QString BA_StylesXml();
// The report builder's ten paragraph styles (BA_Normal, BA_Small, BA_Right, BA_Title,
// BA_Heading, BA_Info, BA_Positive, BA_Warn, BA_Danger, BA_Sum), in their fixed order.
QString BA_AbsatzStile();
// content.xml of the report builder (brief::berichtInhalt).
QString BA_ContentXml(const QString &body);

// The asset statement's fixed parts.
QString BuildStylesXml();
QString BuildMetaXml();
QString BuildManifestXml();

// ---- writing a package

// AppError when an XML part (`eintrag` ending in ".xml") is not well-formed with every
// prefix declared: a document another program would refuse is never written.
void OdtTeilPruefen(const QString &eintrag, const QString &text);

enum class OdtTextForm {
    Utf8MitBomCrLf, // report builder, expense allowance
    Utf8MitBom,     // asset statement
    Utf8OhneBom,    // grid export
};

struct OdtTeil {
    QString eintrag; // entry name, e.g. "content.xml" or "META-INF/manifest.xml"
    QString text;
};

// Writes a package to `ziel`: creates the working folder `arbeitsOrdnerName` + "_" +
// random letters in the temporary folder (OdtArbeitsOrdner), writes "mimetype" and the
// parts into it (sub-folders as the entry names say; characters XML cannot hold
// left out), then builds the archive with
// "mimetype" stored first and the parts deflated in the given order, and puts it
// over `ziel` in one step. The working folder is removed on every path.
void OdtPaketSchreiben(const QString &ziel, const QString &arbeitsOrdnerName,
                       const QList<OdtTeil> &teile, OdtTextForm form);

// Time stamps of working folders: "yyyyMMddHHmmsszzz" and "yyyyMMdd_HHmmss_zzz".
QString OdtStempel17(const QDateTime &zeit);
QString OdtStempelMitTrennern(const QDateTime &zeit);

// The report builder's package: working folder "BERICHT_ODT_" + stamp, entries
// mimetype, META-INF/manifest.xml, styles.xml, content.xml. `body` goes inside
// office:text (paragraphs from BA_OdtAbsatz).
void BA_CreateOdtA4(const QString &path, const QString &body);
