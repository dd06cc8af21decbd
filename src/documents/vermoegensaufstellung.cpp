// The asset statement: values, the asset table, the document and the command.
#include "vermoegensaufstellung.h"

#include "basis/apperror.h"
#include "dataset/dataset.h"
#include "documents/dateiname.h"
#include "documents/dokumentablage.h"
#include "documents/odtpaket.h"
#include "documents/pdfexport.h"
#include "platform/clock.h"
#include "akte/vermoegen.h"
#include "store/aktenlesen.h"
#include "store/betreutesync.h"
#include "store/cdshelfer.h"
#include "store/datafiles.h"
#include "store/datamodule.h"
#include "dienste/services.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// A dataset counts as readable only when it exists, is open and holds at least one record. Every
// reader below checks this first, so a closed or empty dataset yields empty text or zero instead
// of a read on no record.
bool offenMitSaetzen(const Dataset *ds) { return ds && ds->isActive() && !ds->isEmpty(); }

// Text is added only when it is non-empty and not yet in the list, ignoring case, so "Sparbuch"
// and "sparbuch" give one remark. The order of first appearance is kept.
void anhaengenWennNeu(QStringList &liste, const QString &text) {
    if (!text.isEmpty() && !liste.contains(text, Qt::CaseInsensitive))
        liste << text;
}

// Keeps table cells and facility lines from staying blank.
QString keineAngabeWennLeer(const QString &text) { return text.isEmpty() ? QStringLiteral("Keine Angabe") : text; }

// Fills all three cells of the single row written when the table would otherwise have no data
// rows.
const QString kKeineGespeichertenAngaben = QStringLiteral("Keine gespeicherten Angaben");

} // namespace

// ---------------------------------------------------------------- reading

QString FieldTextAny(Dataset *dataset, const QStringList &names) {
    // Empty text comes back for a closed or empty dataset, an absent or null field, or any
    // exception while reading. Dates become "dd.MM.yyyy", and a date-time loses its time of day.
    // Other values go through CleanText.
    if (!offenMitSaetzen(dataset))
        return {};
    try {
        const Field *f = FindFieldAny(dataset, names);
        if (!f || f->isNull())
            return {};
        if (f->dataType() == FieldType::Date || f->dataType() == FieldType::DateTime)
            return f->asDate().toString(QStringLiteral("dd.MM.yyyy"));
        return CleanText(f->asString());
    } catch (...) {
        return {};
    }
}

// `found` lets callers tell a stored 0 from a missing value. A null field returns 0 with `found`
// false, and a stored 0 returns 0 with `found` true.
int FieldIntAny(Dataset *dataset, const QStringList &names, bool &found) {
    found = false;
    if (!offenMitSaetzen(dataset))
        return 0;
    try {
        const Field *f = FindFieldAny(dataset, names);
        if (!f || f->isNull())
            return 0;
        // `found` is set only after the conversion returned, so an exception from asInteger leaves
        // it false.
        const int wert = f->asInteger();
        found = true;
        return wert;
    } catch (...) {
        return 0;
    }
}

// Same contract as FieldIntAny, for floating-point values.
double FieldFloatAny(Dataset *dataset, const QStringList &names, bool &found) {
    found = false;
    if (!offenMitSaetzen(dataset))
        return 0;
    try {
        const Field *f = FindFieldAny(dataset, names);
        if (!f || f->isNull())
            return 0;
        const double wert = f->asFloat();
        found = true;
        return wert;
    } catch (...) {
        return 0;
    }
}

// Both parts are trimmed, and the separator appears only when both are non-empty: ("Anna", "
// Müller ", " ") gives "Anna Müller", ("", "Müller", " ") gives "Müller", and two blanks give "".
QString JoinNonEmpty(const QString &a, const QString &b, const QString &separator) {
    const QString x = a.trimmed(), y = b.trimmed();
    if (x.isEmpty())
        return y;
    if (y.isEmpty())
        return x;
    return x + separator + y;
}

// An amount that akte::Geld::ausFliesskomma cannot turn into money falls back to a
// default-constructed Geld rather than failing.
QString EuroText(double amount) {
    return akte::Geld::ausFliesskomma(amount).value_or(akte::Geld()).textMitEuro();
}

// ---------------------------------------------------------------- XML

QString XmlEscape(const QString &text) {
    // Characters not allowed in XML are dropped first. Then "&" is replaced before the other
    // characters, so the ampersands of the new entities are not escaped twice: "<a&b>" becomes
    // "&lt;a&amp;b&gt;". Apostrophes are left as they are.
    QString s = OhneUnzulaessigeXmlZeichen(text);
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return s;
}

// Writes one string-typed cell holding one paragraph. Only the text is escaped, so both style
// names must be plain literals that are defined in BuildContentXml.
QString OdtCell(const QString &text, const QString &cellStyle, const QString &paragraphStyle) {
    return QStringLiteral("<table:table-cell table:style-name=\"%1\" office:value-type=\"string\">"
                          "<text:p text:style-name=\"%2\">%3</text:p></table:table-cell>\n")
        .arg(cellStyle, paragraphStyle, XmlEscape(text));
}

// Blank or whitespace-only text gives an empty paragraph element. With style PGap this is the
// spacer line between the letter's blocks.
QString OdtP(const QString &style, const QString &text) {
    if (text.trimmed().isEmpty())
        return QStringLiteral("<text:p text:style-name=\"%1\"/>\n").arg(style);
    return QStringLiteral("<text:p text:style-name=\"%1\">%2</text:p>\n").arg(style, XmlEscape(text));
}

// `head` selects the grey header cell style and the bold paragraph style. It is used for the
// column titles and for the total row.
QString OdtRow3(const QString &first, const QString &second, const QString &third, bool head) {
    const QString zelle = head ? QStringLiteral("CellHead") : QStringLiteral("CellNormal");
    const QString absatz = head ? QStringLiteral("TableHead") : QStringLiteral("TableText");
    return QStringLiteral("<table:table-row>\n") + OdtCell(first, zelle, absatz) + OdtCell(second, zelle, absatz)
           + OdtCell(third, zelle, absatz) + QStringLiteral("</table:table-row>\n");
}

// ---------------------------------------------------------------- document

QString BuildContentXml(const VA_Werte &w, const QString &tableRows, const QString &grandTotalText,
                        const QString &assessment) {
    // The automatic styles are written before the body. Every style name used by OdtP and OdtRow3
    // below must be defined here, or the text falls back to default formatting.
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    s += QStringLiteral("<office:document-content%1 office:version=\"1.2\">\n")
             .arg(OdtNamespaces({QStringLiteral("office"), QStringLiteral("style"), QStringLiteral("text"),
                                 QStringLiteral("table"), QStringLiteral("fo")}));
    // Builds a paragraph style with a font size and optional bold weight, for the seven paragraph
    // styles that follow.
    const auto absatzStil = [](const char *name, const char *groesse, bool fett) {
        return QStringLiteral("<style:style style:name=\"%1\" style:family=\"paragraph\"><style:text-properties "
                              "fo:font-size=\"%2\"%3/></style:style>\n")
            .arg(QLatin1String(name), QLatin1String(groesse),
                 fett ? QStringLiteral(" fo:font-weight=\"bold\"") : QString());
    };
    s += QStringLiteral("<office:automatic-styles>\n");
    s += absatzStil("PTitle", "16pt", true);
    s += absatzStil("PSub", "12pt", true);
    s += absatzStil("PNormal", "11pt", false);
    s += absatzStil("PSmall", "9pt", false);
    s += absatzStil("PGap", "6pt", false);
    s += absatzStil("TableText", "10pt", false);
    s += absatzStil("TableHead", "10pt", true);
    s += QStringLiteral("<style:style style:name=\"CellNormal\" style:family=\"table-cell\"><style:table-cell-properties "
                        "fo:border=\"0.5pt solid #999999\" fo:padding=\"0.08cm\"/></style:style>\n");
    s += QStringLiteral("<style:style style:name=\"CellHead\" style:family=\"table-cell\"><style:table-cell-properties "
                        "fo:border=\"0.5pt solid #666666\" fo:padding=\"0.08cm\" fo:background-color=\"#eeeeee\"/>"
                        "</style:style>\n");
    // Three column widths, 4.5 + 7.8 + 4.0 = 16.3 cm, in the same order as the three cells of each
    // row.
    for (const auto &[name, breite] : {std::pair{"ColArt", "4.5cm"}, std::pair{"ColBez", "7.8cm"}, std::pair{"ColBetrag", "4.0cm"}})
        s += QStringLiteral("<style:style style:name=\"%1\" style:family=\"table-column\"><style:table-column-properties "
                            "style:column-width=\"%2\"/></style:style>\n")
                 .arg(QLatin1String(name), QLatin1String(breite));
    s += QStringLiteral("</office:automatic-styles>\n");
    s += QStringLiteral("<office:body><office:text>\n");

    const QString gap = QStringLiteral("PGap"), normal = QStringLiteral("PNormal"), sub = QStringLiteral("PSub");
    // The sender block in small print: name, street and place on one line, then the phone numbers.
    s += OdtP(QStringLiteral("PSmall"), w.absenderName + QStringLiteral(", ") + w.absenderStrasse + QStringLiteral(", ")
                                            + w.absenderPlzOrt);
    s += OdtP(QStringLiteral("PSmall"),
              QStringLiteral("Telefon: ") + w.absenderTelefon + QStringLiteral("    Mobil: ") + w.absenderMobil);
    // The court files the statement under the guardian's tax number, as the expense
    // allowance application does.
    s += OdtP(QStringLiteral("PSmall"), QStringLiteral("Steuernummer: ") + w.steuerNummer);
    s += OdtP(gap, {});
    s += OdtP(normal, w.gerichtName);
    s += OdtP(normal, QStringLiteral("- Betreuungsgericht -"));
    s += OdtP(normal, w.gerichtStrasse);
    s += OdtP(normal, w.gerichtPlzOrt);
    s += OdtP(gap, {});
    // The letter date is read from the clock here, while erstelle reads the Stichtag separately.
    // Both use the same format.
    s += OdtP(normal, QStringLiteral("Datum: ") + clockToday().toString(QStringLiteral("dd.MM.yyyy")));
    s += OdtP(normal, QStringLiteral("Geschäftszeichen: ") + w.geschaeftsnummer);
    s += OdtP(gap, {});
    s += OdtP(QStringLiteral("PTitle"), QStringLiteral("Vermögensaufstellung"));
    s += OdtP(normal, QStringLiteral("in der Betreuungssache für ") + w.betreuteName);
    // The Stichtag and birth-date lines are left out when empty. The birth date then appears both
    // under the title and in the ward section.
    if (!w.stichtag.isEmpty())
        s += OdtP(normal, QStringLiteral("Stichtag: ") + w.stichtag);
    const bool mitGeburt = !w.geburtsdatum.trimmed().isEmpty();
    if (mitGeburt)
        s += OdtP(normal, QStringLiteral("Geburtsdatum: ") + w.geburtsdatum);
    s += OdtP(gap, {});
    s += OdtP(sub, QStringLiteral("Betreute Person"));
    s += OdtP(normal, QStringLiteral("Name: ") + w.betreuteName);
    if (mitGeburt)
        s += OdtP(normal, QStringLiteral("Geburtsdatum: ") + w.geburtsdatum);
    s += OdtP(gap, {});
    s += OdtP(sub, QStringLiteral("Einrichtung"));
    s += OdtP(normal, QStringLiteral("Name: ") + w.einrichtungName);
    s += OdtP(normal, QStringLiteral("Typ: ") + w.einrichtungTyp);
    s += OdtP(gap, {});
    s += OdtP(sub, QStringLiteral("Vermögensübersicht"));

    // The table is the header row, then the prepared rows passed in, then the total in header
    // style with an empty middle cell.
    s += QStringLiteral("<table:table table:name=\"Vermoegensuebersicht\">\n");
    s += QStringLiteral("<table:table-column table:style-name=\"ColArt\"/>\n");
    s += QStringLiteral("<table:table-column table:style-name=\"ColBez\"/>\n");
    s += QStringLiteral("<table:table-column table:style-name=\"ColBetrag\"/>\n");
    s += OdtRow3(QStringLiteral("Art"), QStringLiteral("Bezeichnung"), QStringLiteral("Betrag"), true);
    s += tableRows;
    s += OdtRow3(QStringLiteral("Gesamtvermögen"), {}, grandTotalText, true);
    s += QStringLiteral("</table:table>\n");
    // This line appears only when erstelle found items counted as accounts.
    if (!w.alsKontoHinweis.isEmpty())
        s += OdtP(normal, w.alsKontoHinweis);
    // The explanations section is written only when at least one remark was collected.
    if (!w.erlaeuterungen.isEmpty()) {
        s += OdtP(gap, {});
        s += OdtP(sub, QStringLiteral("Erläuterungen"));
        s += OdtP(normal, w.erlaeuterungen);
    }

    s += OdtP(gap, {});
    s += OdtP(sub, QStringLiteral("Abschließende Bewertung"));
    s += OdtP(normal, assessment);
    s += OdtP(gap, {});
    s += OdtP(normal, QStringLiteral("Hochachtungsvoll"));
    s += OdtP(gap, {});
    s += OdtP(normal, w.absenderName);
    s += QStringLiteral("</office:text></office:body>\n</office:document-content>\n");
    return s;
}

// Remarks are cleaned and empty ones skipped. A remark follows a space when the text so far ends
// in ".", "!", "?" or ";", and otherwise follows "; ". A final period is added unless the text
// already ends a sentence. {"Sparbuch", "Girokonto."} gives "Sparbuch; Girokonto." and {"Bar.",
// "Depot"} gives "Bar. Depot.".
QString BemerkungenAlsSatz(const QStringList &bemerkungen) {
    const auto satzEnde = [](const QString &text) {
        return text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('!')) || text.endsWith(QLatin1Char('?'));
    };
    QString satz;
    for (const QString &roh : bemerkungen) {
        const QString b = CleanText(roh);
        if (b.isEmpty())
            continue;
        if (!satz.isEmpty())
            satz += satzEnde(satz) || satz.endsWith(QLatin1Char(';')) ? QStringLiteral(" ") : QStringLiteral("; ");
        satz += b;
    }
    if (!satz.isEmpty() && !satzEnde(satz))
        satz += QLatin1Char('.');
    return satz;
}

// ---------------------------------------------------------------- command

QString GerichtOhneBetreuungsgericht(const QString &name) {
    // "Amtsgericht Köln – Betreuungsgericht", "… - Betreuungsgericht -", "… (Betreuungsgericht)",
    // "… / Betreuungsgericht": the separator before the word is required, so a court
    // named only "Betreuungsgericht" keeps its name.
    static const QRegularExpression zusatz(
        QStringLiteral(R"([\s,]*[-–—/(]\s*Betreuungsgericht\s*[-–—)]?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // Only the matched trailing suffix is removed, then the rest is trimmed: "Amtsgericht Köln
    // (Betreuungsgericht)" becomes "Amtsgericht Köln". The pattern is compiled once because it is
    // static.
    QString n = name;
    n.remove(zusatz);
    return n.trimmed();
}

// Returned instead of writing when neither a first nor a last name of the guardian is stored.
const QString kVermoegenOhneProfil =
    QStringLiteral("Bitte legen Sie zuerst Ihr Profil mit Namen und Anschrift an: Die Vermögensaufstellung braucht "
                   "einen Absender und eine Unterschrift.");

namespace {

// Holds the table rows as ODF XML, the count of rows written, and the distinct texts that become
// the explanations.
struct Tabelle {
    QString zeilen;
    int anzahl = 0;
    QStringList bemerkungen;
};

// The rows of the table from the one computation of the ward's assets.
void tabelleAufnehmen(const akte::Vermoegen &v, Tabelle &t) {
    // One row per asset item. A missing amount shows "Keine Angabe", and the item's description
    // becomes a remark.
    for (const akte::VermoegensPosten &p : v.posten) {
        const akte::Vermoegenswert &w = p.wert;
        QString betrag = w.betrag ? w.betrag->textMitEuro() : QStringLiteral("Keine Angabe");
        // Shown, but its money is the account's below.
        if (p.alsKonto)
            betrag = QStringLiteral("als Konto gezählt (") + betrag + QLatin1Char(')');
        t.zeilen += OdtRow3(keineAngabeWennLeer(CleanText(w.art)), keineAngabeWennLeer(CleanText(w.bezeichnung)), betrag,
                            false);
        ++t.anzahl;
        anhaengenWennNeu(t.bemerkungen, CleanText(w.beschreibung));
    }
    // The accounts get one summed row only when the total's istNull() is false. Each account line
    // is still kept as its own remark.
    if (!v.konten.summe.istNull()) {
        t.zeilen += OdtRow3(QStringLiteral("Konten"), QStringLiteral("Summe der gespeicherten Finanzkonten"),
                            v.konten.summe.textMitEuro(), false);
        ++t.anzahl;
        // One remark per account, so that the accounts read as separate items.
        for (const QString &zeile : v.konten.zeilen)
            anhaengenWennNeu(t.bemerkungen, zeile);
    }
    // The facility's custody account gets a row only when an amount is present. When its IBAN is
    // empty after OhneGeschuetztenWert, the description carries no IBAN part.
    if (v.verwahrkonto) {
        const QString iban = OhneGeschuetztenWert(CleanText(v.verwahrIban));
        t.zeilen += OdtRow3(QStringLiteral("Verwahrkonto"),
                            JoinNonEmpty(QStringLiteral("Verwahrkonto der Einrichtung"),
                                         iban.isEmpty() ? QString() : QStringLiteral("IBAN ") + iban, QStringLiteral(", ")),
                            v.verwahrkonto->textMitEuro(), false);
        ++t.anzahl;
    }
    // Without any data row the table still gets one row saying nothing is stored, so it never
    // shows only the header and the total.
    if (t.anzahl == 0)
        t.zeilen += OdtRow3(kKeineGespeichertenAngaben, kKeineGespeichertenAngaben, kKeineGespeichertenAngaben, false);
}

// Reads all letter values from the data module's current records and builds the table, the
// explanations and the assessment. It then asks for a target path, writes the ODT package, tries
// to open it and hands the message to the PDF step. It dereferences DataModule3, which its caller
// has already checked.
void erstelle(const std::function<void()> &geschrieben) {
    TDataModule3 &m = *DataModule3;
    Dataset *betreute = m.cdsBetreute;
    VA_Werte w;
    // Each lookup passes alternative field names for the same value.
    w.absenderName = JoinNonEmpty(FieldTextAny(m.cdsUserDat, {QStringLiteral("Vorname"), QStringLiteral("cdsUserDatVorname")}),
                                  FieldTextAny(m.cdsUserDat, {QStringLiteral("Nachname"), QStringLiteral("cdsUserDatNachname")}),
                                  QStringLiteral(" "));
    w.absenderStrasse = FieldTextAny(m.cdsUserDat, {QStringLiteral("Strasse"), QStringLiteral("Straße"), QStringLiteral("cdsUserDatStrasse")});
    w.absenderPlzOrt = JoinNonEmpty(FieldTextAny(m.cdsUserDat, {QStringLiteral("PLZ"), QStringLiteral("cdsUserDatPLZ")}),
                                    FieldTextAny(m.cdsUserDat, {QStringLiteral("Ort"), QStringLiteral("cdsUserDatOrt")}),
                                    QStringLiteral(" "));
    w.absenderTelefon = FieldTextAny(m.cdsUserDat, {QStringLiteral("Telefon"), QStringLiteral("cdsUserDatTelefon")});
    w.absenderMobil = FieldTextAny(m.cdsUserDat, {QStringLiteral("Mobil"), QStringLiteral("Handy"), QStringLiteral("cdsUserDatMobil")});
    // A number that could not be unprotected stays off the paper.
    w.steuerNummer = OhneGeschuetztenWert(
        FieldTextAny(m.cdsLogin, {QStringLiteral("SteuerNR"), QStringLiteral("cdsLoginSteuerNR")}));
    const QString vorname = FieldTextAny(betreute, {QStringLiteral("Vorname"), QStringLiteral("cdsBetreuteVorname")});
    const QString nachname = FieldTextAny(betreute, {QStringLiteral("Nachname"), QStringLiteral("cdsBetreuteNachname")});
    w.betreuteName = JoinNonEmpty(vorname, nachname, QStringLiteral(" "));
    w.geburtsdatum = FieldTextAny(betreute, {QStringLiteral("Geburtstag"), QStringLiteral("Geburtsdatum"),
                                             QStringLiteral("cdsBetreuteGeburtstag")});
    // `mitSchluessel` records whether the ward's ID field held a value. Only then are the ward's
    // records read.
    bool mitSchluessel = false;
    const int betreuteId =
        FieldIntAny(betreute, {QStringLiteral("BetreuteID"), QStringLiteral("cdsBetreuteBetreuteID")}, mitSchluessel);
    w.einrichtungName = keineAngabeWennLeer(FieldTextAny(
        m.cdsEinrichtung, {QStringLiteral("Name"), QStringLiteral("EinrichtungName"), QStringLiteral("cdsEinrichtungName")}));
    w.einrichtungTyp = keineAngabeWennLeer(FieldTextAny(
        m.cdsEinrichtung, {QStringLiteral("Typ"), QStringLiteral("EinrichtungTyp"), QStringLiteral("cdsEinrichtungTyp")}));
    w.gerichtName = GerichtOhneBetreuungsgericht(
        FieldTextAny(m.cdsAmtsgericht, {QStringLiteral("Name"), QStringLiteral("cdsAmtsgerichtName")}));
    // A court name that is empty after removing the suffix becomes plain "Amtsgericht".
    if (w.gerichtName.isEmpty())
        w.gerichtName = QStringLiteral("Amtsgericht");
    w.geschaeftsnummer = FieldTextAny(m.cdsAmtsgericht, {QStringLiteral("NZS"), QStringLiteral("Geschaeftsnummer"),
                                                         QStringLiteral("Geschäftsnummer"), QStringLiteral("cdsAmtsgerichtNZS")});
    w.gerichtStrasse = FieldTextAny(m.cdsAmtsgericht, {QStringLiteral("Strasse"), QStringLiteral("Straße"),
                                                       QStringLiteral("cdsAmtsgerichtStrasse")});
    w.gerichtPlzOrt = JoinNonEmpty(FieldTextAny(m.cdsAmtsgericht, {QStringLiteral("PLZ"), QStringLiteral("cdsAmtsgerichtPLZ")}),
                                   FieldTextAny(m.cdsAmtsgericht, {QStringLiteral("Ort"), QStringLiteral("cdsAmtsgerichtOrt")}),
                                   QStringLiteral(" "));

    // Detail records belong to a ward through its key: a ward without one has none, and
    // the statement must never list the assets or accounts of other wards.
    const akte::Bestand akte = mitSchluessel ? AkteLesen(m, betreuteId) : akte::Bestand();
    // With no key, this computes from an empty Bestand and betreuteId 0.
    const akte::Vermoegen vermoegen = akte::vermoegenBerechnen(akte.vermoegen, akte.konten, akte.wohnorte, betreuteId);
    Tabelle t;
    tabelleAufnehmen(vermoegen, t);
    // The note names the items that the total contains only once, and ends with a period.
    if (const QString alsKonto = CleanText(vermoegen.alsKontoGezaehlt()); !alsKonto.isEmpty())
        w.alsKontoHinweis = QStringLiteral("Als Konto gezählt und nur einmal im Gesamtvermögen enthalten: ") + alsKonto
                            + QLatin1Char('.');
    w.erlaeuterungen = BemerkungenAlsSatz(t.bemerkungen);
    w.stichtag = clockToday().toString(QStringLiteral("dd.MM.yyyy"));

    // The guardian's own assessment of the finances, from the notes for the report.
    QString bewertung;
    // Takes the first report note of this ward whose cleaned finance text is non-empty. Later
    // notes are passed over once a text is found.
    for (const akte::Berichtsnotiz &b : akte.berichte)
        if (b.betreuteId == betreuteId && bewertung.isEmpty())
            bewertung = CleanText(b.finanzen);
    // Without such a note, a fixed statement says that no further assessment is possible.
    if (bewertung.isEmpty())
        bewertung = QStringLiteral("Die Vermögenswerte wurden anhand der vorliegenden gespeicherten Angaben "
                                   "zusammengestellt. Eine weitergehende Bewertung ist anhand der derzeit gespeicherten "
                                   "Angaben nicht möglich.");

    const QString content = BuildContentXml(w, t.zeilen, vermoegen.summe.textMitEuro(), bewertung);
    // The dialog starts in the ward's folder of the documents folder.
    const QString ordner = BetreutenAblage();
    const QDateTime jetzt = clockNow();
    // The proposed name is "Vermoegensaufstellung_", then SafeFilePart of "Nachname_Vorname", then
    // "_" and the time as yyyyMMdd_HHmmss, then ".odt". The same clockNow value also stamps the
    // package below.
    const QString ziel = OdtZielErfragen(QStringLiteral("Vermögensaufstellung als ODT speichern"),
                                         QStringLiteral("Vermoegensaufstellung_")
                                             + SafeFilePart(nachname + QLatin1Char('_') + vorname) + QLatin1Char('_')
                                             + jetzt.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".odt"),
                                         ordner);
    // An empty path means the dialog was cancelled: nothing is written, no message is shown and
    // `geschrieben` is not called.
    if (ziel.isEmpty())
        return;
    // content.xml is the only part built from the ward's data here. Every part is written as UTF-8
    // with a byte order mark.
    OdtPaketSchreiben(ziel, QStringLiteral("Kuravio_odt_") + OdtStempelMitTrennern(jetzt),
                      {{QStringLiteral("content.xml"), content},
                       {QStringLiteral("styles.xml"), BuildStylesXml()},
                       {QStringLiteral("meta.xml"), BuildMetaXml()},
                       {QStringLiteral("META-INF/manifest.xml"), BuildManifestXml()}},
                      OdtTextForm::Utf8MitBom);
    DateiNurFuerBesitzer(ziel);

    // Native separators are used only in the text shown to the user; `ziel` itself is used for
    // opening the file and for the PDF.
    const QString pfad = QDir::toNativeSeparators(ziel);
    // The message depends on whether the document could be opened.
    const QString text =
        DokumentOeffnen(ziel)
            ? QStringLiteral("Vermögensaufstellung wurde erstellt:\n\n") + pfad
            : QStringLiteral("Die ODT-Datei wurde erstellt, konnte aber nicht automatisch geöffnet werden:\n\n") + pfad
                  + QStringLiteral("\n\nBitte prüfen, ob LibreOffice installiert oder mit .odt verknüpft ist.");
    // The final message waits for the PDF; the window stays usable meanwhile.
    PdfBeilegen(ziel, [text, geschrieben](const QString &zusatz) {
        // The callback runs after erstelle has returned, so it captures the text by value;
        // `zusatz` carries the outcome of the PDF step. `geschrieben` runs after the message, and
        // only when it is set.
        messages().showMessage(text + zusatz);
        if (geschrieben)
            geschrieben();
    });
}

} // namespace

// Returns German text when the data module is missing, no ward is current, or the profile has no
// name. Otherwise it returns an empty string, also after a cancelled dialog or a caught exception,
// which is shown as a message instead.
QString VermoegensaufstellungErstellen(const std::function<void()> &geschrieben) {
    if (!DataModule3)
        return QStringLiteral("DataModule3 ist nicht verfügbar.");
    Dataset *betreute = DataModule3->cdsBetreute;
    if (!offenMitSaetzen(betreute))
        return QStringLiteral("Es ist kein aktueller Betreuter ausgewählt.");
    try {
        TDataModule3 &m = *DataModule3;
        // The eight datasets the statement reads. Each goes through PostIfNeeded before any value
        // is taken, so the letter shows what is stored.
        const QList<Dataset *> datasets = {m.cdsUserDat, m.cdsBetreute,  m.cdsEinrichtung, m.cdsAmtsgericht,
                                           m.cdsFinanzen, m.cdsKonten,   m.cdsRechLegung,  m.cdsVermoegen};
        for (Dataset *ds : datasets)
            PostIfNeeded(ds);
        // Without the guardian's name the statement would carry no sender and no signature.
        if (FieldTextAny(m.cdsUserDat, {QStringLiteral("Vorname"), QStringLiteral("cdsUserDatVorname")}).isEmpty()
            && FieldTextAny(m.cdsUserDat, {QStringLiteral("Nachname"), QStringLiteral("cdsUserDatNachname")}).isEmpty())
            return kVermoegenOhneProfil;
        // Putting the details on the ward again moves them to their first record; the
        // row the user stands on in the grids is kept where it still belongs.
        QList<Bookmark> positionen;
        // A bookmark is taken only of open, non-empty datasets. The others get a null bookmark and
        // are skipped when restoring.
        for (Dataset *ds : datasets)
            positionen << (offenMitSaetzen(ds) ? ds->getBookmark() : Bookmark());
        SyncAllDetailsToCurrentBetreute();
        // Lists are paired by index, so `positions` must keep the order of `datasets`. A position
        // is restored only when its bookmark is not null, the dataset is still active and the
        // bookmark is still valid after the sync.
        for (qsizetype i = 0; i < datasets.size(); ++i)
            if (Dataset *ds = datasets[i]; !positionen[i].isNull() && ds->isActive() && ds->bookmarkValid(positionen[i]))
                ds->gotoBookmark(positionen[i]);
        erstelle(geschrieben);
    } catch (const std::exception &e) {
        // Only std::exception and its subclasses are caught here. The error is shown, and the
        // function still returns an empty string.
        messages().showMessage(QStringLiteral("Fehler beim Erstellen der Vermögensaufstellung:\n\n") + failureText(e));
    }
    return {};
}
