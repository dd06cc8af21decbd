#pragma once
// The letter kit of the court documents: the one XML escape of every document and
// data file, paragraphs, tables, the content part's frame and the package, in the two
// forms the documents are written in.
#include <QString>
#include <QStringList>

namespace brief {

// & < > " ' escaped, characters XML 1.0 cannot hold left out. Line breaks and tabs
// stay as they are: how they show is the paragraph's business.
QString xmlText(const QString &text);

// <text:p text:style-name="STIL">TEXT</text:p> and a line feed, the text inside a span
// of `zeichenStil` when one is given; no text gives the paragraph without content.
QString absatz(const QString &stil, const QString &text, const QString &zeichenStil = {});
// <text:p text:style-name="STIL"/> and a line feed.
QString leererAbsatz(const QString &stil);

// A table cell holding one paragraph (no line feed after it).
QString zelle(const QString &zellStil, const QString &absatzStil, const QString &text);
// A table row: each cell on a line of its own.
QString zeile(const QStringList &zellen);
// A table with a column of each style and the rows.
QString tabelle(const QString &name, const QStringList &spaltenStile, const QString &zeilen);

enum class Form {
    Brief,       // the court letters: the A4 styles, CR LF line ends
    Aufstellung, // the asset statement: its own styles and meta data
};

// content.xml: declaration, the namespaces of `praefixe`, the automatic styles and the body.
QString inhalt(Form form, const QStringList &praefixe, const QString &stile, const QString &koerper);
// content.xml of a report in the letters' form: the report builder's ten paragraph
// styles (BA_AbsatzStile) and a body of BA_OdtAbsatz paragraphs, tables allowed.
QString berichtInhalt(const QString &koerper);
// Writes the package with this content to `ziel` in one step, readable by the owner
// only (the letters carry personal, bank and tax data). AppError on failure. A letter
// filled from the guardian's own template keeps that template's `stileXml` (styles.xml;
// empty: the A4 styles of the kit).
void schreiben(Form form, const QString &ziel, const QString &inhaltXml, const QString &stileXml = {});

} // namespace brief
