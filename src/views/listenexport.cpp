/*
 * Builds the printable overview list as an OpenDocument text package. HoleDBGridSpalten picks the
 * columns from the grid's description and its dataset. ListeContentXml writes the heading, the
 * creation stamp and one table row per shown record. ListeStylesXml supplies the landscape page.
 * ErstelleDBGridAlsODT checks the grid, then zips these parts with the manifest. ListeAusdrucken
 * chooses a fresh path, writes the list, tries to open it and turns every outcome into a message
 * for the window.
 */
#include "listenexport.h"

#include "basis/apperror.h"
#include "documents/briefsatz.h"
#include "documents/odtpaket.h"
#include "documents/office.h"
#include "basis/zipfile.h"
#include "platform/clock.h"
#include "store/datafiles.h"
#include "documents/dokumentablage.h"
#include "dienste/services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Placed in front of both XML parts; neither part has a line break after it, so each stays one
// line.
const QString kXmlDecl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// A list shows each value on one line.
QString einzeilig(QString s) {
    // CR LF is replaced first so a Windows line break becomes one blank rather than two: "a\r\nb"
    // gives "a b", while a lone "\n" or "\r" also gives one blank.
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s;
}

// Flattens the cell text to one line before handing it to brief::zelle together with the cell
// style and the paragraph style names.
QString zelle(const QString &zellStil, const QString &absatzStil, const QString &text) {
    return brief::zelle(zellStil, absatzStil, einzeilig(text));
}

// The properties are inserted unescaped as attribute text, so callers pass ready-made attributes
// such as fo:font-size="8pt".
QString absatzStil(const QString &name, const QString &eigenschaften) {
    return QStringLiteral("<style:style style:name=\"%1\" style:family=\"paragraph\">"
                          "<style:text-properties %2/></style:style>")
        .arg(name, eigenschaften);
}

} // namespace

QString ListenXmlText(const QString &text) { return brief::xmlText(einzeilig(text)); }

// Returns an empty list when the grid has no data source or the source has no dataset.
QList<TODTSpalte> HoleDBGridSpalten(const ListenGrid &grid) {
    QList<TODTSpalte> r;
    Dataset *ds = grid.quelle ? grid.quelle->dataSet() : nullptr;
    if (!ds)
        return r;
    for (const GridSpalte &s : grid.spalten) {
        if (!s.sichtbar)
            continue;
        // A visible column whose field name the dataset does not know is dropped without notice.
        Field *f = ds->findField(s.feldName);
        if (!f)
            continue;
        // Blankness is tested on the trimmed caption, but a caption that is not blank is used
        // untrimmed, leading and trailing blanks included.
        r.append({s.titel.trimmed().isEmpty() ? f->displayLabel() : s.titel, f});
    }
    // The fallback also applies when the grid defines columns but all of them are hidden or
    // unbound.
    if (r.isEmpty())
        for (Field *f : ds->fields())
            if (f->isVisible())
                r.append({f->displayLabel(), f});
    return r;
}

// The page is 29.7 by 21 cm in landscape with 1 cm margins, bound through the master page
// "Standard"; body text defaults to 8pt Arial.
QString ListeStylesXml() {
    return kXmlDecl +
           QStringLiteral("<office:document-styles%1 office:version=\"1.2\">")
               .arg(OdtNamespaces({QStringLiteral("office"), QStringLiteral("style"), QStringLiteral("text"),
                                   QStringLiteral("fo")})) +
           QStringLiteral("<office:styles><style:default-style style:family=\"paragraph\">"
                          "<style:text-properties fo:font-family=\"Arial\" fo:font-size=\"8pt\"/>"
                          "</style:default-style></office:styles>"
                          "<office:automatic-styles><style:page-layout style:name=\"Querformat\">"
                          "<style:page-layout-properties fo:page-width=\"29.7cm\" fo:page-height=\"21cm\""
                          " style:print-orientation=\"landscape\" fo:margin-top=\"1cm\" fo:margin-bottom=\"1cm\""
                          " fo:margin-left=\"1cm\" fo:margin-right=\"1cm\"/></style:page-layout>"
                          "</office:automatic-styles>"
                          "<office:master-styles><style:master-page style:name=\"Standard\""
                          " style:page-layout-name=\"Querformat\"/></office:master-styles>"
                          "</office:document-styles>");
}

QString ListeContentXml(Dataset *dataset, const QList<TODTSpalte> &spalten, const QString &titel,
                        const QDateTime &erstellt) {
    // The 27 cm table width is split evenly: 4 columns give "6.75" cm, 7 columns give 27/7 =
    // 3.857, written as "3.86". qMax keeps an empty column list from dividing by zero.
    const QString breite = QString::number(27.0 / double(qMax<qsizetype>(1, spalten.size())), 'f', 2);
    QString s = kXmlDecl;
    s += QStringLiteral("<office:document-content%1 office:version=\"1.2\">")
             .arg(OdtNamespaces({QStringLiteral("office"), QStringLiteral("style"), QStringLiteral("text"),
                                 QStringLiteral("table"), QStringLiteral("fo"), QStringLiteral("svg")}));
    s += QStringLiteral("<office:automatic-styles>");
    s += absatzStil(QStringLiteral("Ueberschrift"), QStringLiteral("fo:font-size=\"14pt\" fo:font-weight=\"bold\""));
    s += absatzStil(QStringLiteral("Info"), QStringLiteral("fo:font-size=\"8pt\""));
    s += absatzStil(QStringLiteral("TabellenText"), QStringLiteral("fo:font-size=\"8pt\""));
    s += absatzStil(QStringLiteral("TabellenKopfText"), QStringLiteral("fo:font-size=\"8pt\" fo:font-weight=\"bold\""));
    s += QStringLiteral("<style:style style:name=\"Tabelle1\" style:family=\"table\">"
                        "<style:table-properties table:align=\"margins\" style:width=\"27cm\"/></style:style>");
    s += QStringLiteral("<style:style style:name=\"Spalte\" style:family=\"table-column\">"
                        "<style:table-column-properties style:column-width=\"%1cm\"/></style:style>")
             .arg(breite);
    s += QStringLiteral("<style:style style:name=\"KopfZelle\" style:family=\"table-cell\">"
                        "<style:table-cell-properties fo:border=\"0.05pt solid #000000\" fo:padding=\"0.05cm\""
                        " fo:background-color=\"#DDDDDD\"/></style:style>");
    s += QStringLiteral("<style:style style:name=\"Zelle\" style:family=\"table-cell\">"
                        "<style:table-cell-properties fo:border=\"0.05pt solid #000000\" fo:padding=\"0.05cm\"/>"
                        "</style:style>");
    s += QStringLiteral("</office:automatic-styles><office:body><office:text>");
    s += QStringLiteral("<text:h text:style-name=\"Ueberschrift\" text:outline-level=\"1\">%1</text:h>")
             .arg(ListenXmlText(titel));
    s += QStringLiteral("<text:p text:style-name=\"Info\">%1</text:p>")
             .arg(ListenXmlText(QStringLiteral("Erstellt am ") + erstellt.toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
    // One column element per exported column, all sharing the style "Spalte", so every column gets
    // the same width.
    s += QStringLiteral("<table:table table:name=\"DBGrid5\" table:style-name=\"Tabelle1\">");
    for (qsizetype i = 0; i < spalten.size(); ++i)
        s += QStringLiteral("<table:table-column table:style-name=\"Spalte\"/>");
    s += QStringLiteral("<table:table-row>");
    // The header row uses each column's title, in grey cells with bold text.
    for (const TODTSpalte &sp : spalten)
        s += zelle(QStringLiteral("KopfZelle"), QStringLiteral("TabellenKopfText"), sp.Titel);
    s += QStringLiteral("</table:table-row>");
    // The rows are read where they stand: the dataset's cursor does not move, so the
    // grid keeps its current record and no scroll event fires.
    if (dataset && dataset->isActive()) {
        // Rows are addressed by index up to shownCount. Each cell is the field's formatValue, so
        // it shows the display text rather than the raw value. A column without a field gives an
        // empty cell. With a null or inactive dataset only the header row is written.
        const int anzahl = dataset->shownCount();
        for (int row = 0; row < anzahl; ++row) {
            s += QStringLiteral("<table:table-row>");
            for (const TODTSpalte &sp : spalten)
                s += zelle(QStringLiteral("Zelle"), QStringLiteral("TabellenText"),
                           sp.Feld ? sp.Feld->formatValue(dataset->valueAt(row, sp.Feld)) : QString());
            s += QStringLiteral("</table:table-row>");
        }
    }
    s += QStringLiteral("</table:table></office:text></office:body></office:document-content>");
    return s;
}

// The checks run in this order and each throws before anything is written: no grid, no data source
// or dataset, dataset not open, no column.
void ErstelleDBGridAlsODT(const ListenGrid *grid, const QString &path, const QString &title) {
    if (!grid)
        throw AppError(QStringLiteral("DBGrid wurde nicht gefunden."));
    Dataset *ds = grid->quelle ? grid->quelle->dataSet() : nullptr;
    if (!ds)
        throw AppError(QStringLiteral("DBGrid hat keine DataSource oder kein DataSet."));
    if (!ds->isActive())
        throw AppError(QStringLiteral("Das DataSet von DBGrid5 ist nicht geöffnet."));
    // An empty result can only mean that neither the grid nor the dataset has a visible, bound
    // column, because HoleDBGridSpalten falls back to the dataset's fields.
    const QList<TODTSpalte> spalten = HoleDBGridSpalten(*grid);
    if (spalten.isEmpty())
        throw AppError(QStringLiteral("DBGrid5 enthält keine sichtbaren Spalten."));

    // The content is built completely before the archive is opened, so a failure while reading the
    // rows leaves the target untouched.
    const QString content = ListeContentXml(ds, spalten, title, clockNow());

    // The archive replaces an existing file only once it is complete; until close()
    // nothing at `path` is touched.
    ZipWriter archiv(path);
    // The mimetype entry goes in first, as OpenDocument packages require; it is the only entry
    // passed true.
    ZipAddText(archiv, QStringLiteral("mimetype"), kOdtMimetype, true);
    ZipAddText(archiv, QStringLiteral("content.xml"), content, false);
    ZipAddText(archiv, QStringLiteral("styles.xml"), ListeStylesXml(), false);
    ZipAddText(archiv, QStringLiteral("META-INF/manifest.xml"), OdtManifestXml(ManifestForm::EineZeile, false), false);
    archiv.close();
    // The list names wards and courts: for the owner only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The file name carries the time to the second; FreierDokumentPfad is given the folder from
// DokumentAblageAngelegt and this base name.
QString NeuerListenPfad(const QDateTime &zeit) {
    // The list names every ward: it lies in the documents folder itself.
    return FreierDokumentPfad(DokumentAblageAngelegt(),
                              QStringLiteral("Uebersicht_Betreute_") + zeit.toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

ListenErgebnis ListeAusdrucken(const ListenGrid *grid) {
    if (!grid)
        return {{}, QStringLiteral("Die Übersicht der Betreuten wurde nicht gefunden.")};
    QString pfad;
    bool geoeffnet = false;
    try {
        // The path is taken first, then the file is written. LibreOffice is tried before the
        // desktop's handler, which is asked only when AP_OpenOdtMitLibreOffice returns false.
        pfad = NeuerListenPfad(clockNow());
        ErstelleDBGridAlsODT(grid, pfad, QStringLiteral("Übersicht der Betreuten"));
        geoeffnet = AP_OpenOdtMitLibreOffice(pfad) || shell().openFile(pfad);
    } catch (const std::exception &e) {
        return {{}, QStringLiteral("Fehler beim Erstellen der Übersicht der Betreuten:\n\n") + failureText(e)};
    }
    // Native separators are used only for the text shown; the returned path keeps Qt's form.
    const QString anzeige = QDir::toNativeSeparators(pfad);
    // The path is returned even when opening failed, since the file was written all the same.
    return {pfad,
            geoeffnet ? QStringLiteral("Die Übersicht der Betreuten wurde als LibreOffice-Dokument im Querformat erstellt "
                                       "und geöffnet:\n\n") +
                            anzeige
                      : QStringLiteral("Die Übersicht der Betreuten wurde im Querformat erstellt, konnte aber nicht "
                                       "automatisch geöffnet werden:\n\n") +
                            anzeige + QStringLiteral("\n\nBitte prüfen, ob LibreOffice installiert oder mit .odt verknüpft ist.")};
}
