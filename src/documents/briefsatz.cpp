/*
 * Builds the XML of ODF text documents as strings and writes them out as a package. xmlText is the
 * escape under every other builder. absatz, zelle, zeile and tabelle nest into one another, and
 * inhalt (or berichtInhalt) wraps a finished body with its namespaces and automatic styles into
 * content.xml. schreiben then chooses the package's parts by Form, writes them, and restricts the
 * file to its owner. The usual order is to build the body, pass it through inhalt, then hand the
 * result to schreiben.
 */
#include "briefsatz.h"

#include "documents/dokumentablage.h"
#include "documents/odtpaket.h"
#include "platform/clock.h"

namespace brief {

QString xmlText(const QString &text) {
    QString s = OdtXmlZeichenBereinigt(text);
    // The ampersand goes first; replaced later, it would turn the "&lt;" made here into
    // "&amp;lt;".
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    s.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return s;
}

QString absatz(const QString &stil, const QString &text, const QString &zeichenStil) {
    QString s = QStringLiteral("<text:p text:style-name=\"") + stil + QStringLiteral("\">");
    // With empty text no span is written either, so the result is an open and close tag with
    // nothing between, not the self-closing form leererAbsatz gives.
    if (!text.isEmpty()) {
        if (zeichenStil.isEmpty())
            s += xmlText(text);
        else
            s += QStringLiteral("<text:span text:style-name=\"") + zeichenStil + QStringLiteral("\">") + xmlText(text)
                 + QStringLiteral("</text:span>");
    }
    return s + QStringLiteral("</text:p>\n");
}

QString leererAbsatz(const QString &stil) { return QStringLiteral("<text:p text:style-name=\"%1\"/>\n").arg(stil); }

QString zelle(const QString &zellStil, const QString &absatzStil, const QString &text) {
    return QStringLiteral("<table:table-cell table:style-name=\"") + zellStil
           + QStringLiteral("\" office:value-type=\"string\"><text:p text:style-name=\"") + absatzStil
           + QStringLiteral("\">") + xmlText(text) + QStringLiteral("</text:p></table:table-cell>");
}

// A line feed follows each cell, since zelle writes none of its own, so every cell ends up on its
// own line.
QString zeile(const QStringList &zellen) {
    QString s = QStringLiteral("<table:table-row>\n");
    for (const QString &z : zellen)
        s += z + QLatin1Char('\n');
    return s + QStringLiteral("</table:table-row>\n");
}

// All column elements come before the rows, one per entry of spaltenStile, so the number of styles
// passed sets the table's column count.
QString tabelle(const QString &name, const QStringList &spaltenStile, const QString &zeilen) {
    QString s = QStringLiteral("<table:table table:name=\"%1\">\n").arg(name);
    for (const QString &stil : spaltenStile)
        s += QStringLiteral("<table:table-column table:style-name=\"%1\"/>\n").arg(stil);
    return s + zeilen + QStringLiteral("</table:table>\n");
}

QString inhalt(Form form, const QStringList &praefixe, const QString &stile, const QString &koerper) {
    // The two forms differ only in layout: Brief puts office:body and office:text on lines of
    // their own, while Aufstellung keeps each pair on one line.
    const bool brief = form == Form::Brief;
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content")
           + OdtNamespaces(praefixe) + QStringLiteral(" office:version=\"1.2\">\n<office:automatic-styles>\n") + stile
           + QStringLiteral("</office:automatic-styles>\n")
           + (brief ? QStringLiteral("<office:body>\n<office:text>\n") : QStringLiteral("<office:body><office:text>\n"))
           + koerper
           + (brief ? QStringLiteral("</office:text>\n</office:body>\n") : QStringLiteral("</office:text></office:body>\n"))
           + QStringLiteral("</office:document-content>\n");
}

// Declares only these five namespace prefixes, so the body passed in may use no others.
QString berichtInhalt(const QString &koerper) {
    return inhalt(Form::Brief,
                  {QStringLiteral("office"), QStringLiteral("style"), QStringLiteral("text"), QStringLiteral("table"),
                   QStringLiteral("fo")},
                  BA_AbsatzStile(), koerper);
}

// Brief writes manifest, styles (the given stileXml or BA_StylesXml) and content with CR LF line
// ends. Aufstellung ignores stileXml and adds meta.xml.
void schreiben(Form form, const QString &ziel, const QString &inhaltXml, const QString &stileXml) {
    const QDateTime jetzt = clockNow();
    if (form == Form::Brief)
        OdtPaketSchreiben(ziel, QStringLiteral("Brief_ODT_") + OdtStempel17(jetzt),
                          {{QStringLiteral("META-INF/manifest.xml"), OdtManifestXml(ManifestForm::Eingerueckt, false)},
                           // An explicit A4 page: left to the office program, a desktop
                           // with an English locale would print the letter on Letter paper.
                           {QStringLiteral("styles.xml"), stileXml.isEmpty() ? BA_StylesXml() : stileXml},
                           {QStringLiteral("content.xml"), inhaltXml}},
                          OdtTextForm::Utf8MitBomCrLf);
    else
        OdtPaketSchreiben(ziel, QStringLiteral("Kuravio_odt_") + OdtStempelMitTrennern(jetzt),
                          {{QStringLiteral("content.xml"), inhaltXml},
                           {QStringLiteral("styles.xml"), BuildStylesXml()},
                           {QStringLiteral("meta.xml"), BuildMetaXml()},
                           {QStringLiteral("META-INF/manifest.xml"), BuildManifestXml()}},
                          OdtTextForm::Utf8MitBom);
    // Permissions are set once the package exists. A failure here throws AppError from
    // DateiNurFuerBesitzer.
    DateiNurFuerBesitzer(ziel);
}

} // namespace brief
