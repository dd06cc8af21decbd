// The expense allowance application: values, data file, letter and the command.
#include "aufwandspauschale.h"

#include "basis/apperror.h"
#include "dataset/dataset.h"
#include "documents/berichtbauer.h"
#include "documents/briefsatz.h"
#include "documents/dateiname.h"
#include "documents/dokumentablage.h"
#include "documents/office.h"
#include "documents/vermoegensaufstellung.h"
#include "store/verguetungsdaten.h"
#include "textrand.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Formats as "dd.MM.yyyy" (the fifth of March of a year 2024 gives "05.03.2024"); an invalid QDate
// yields "", which is how missing dates from the letterhead end up as empty values.
QString datumText(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// Builds one ODF paragraph style; with an empty `ausrichtung` no text-align attribute is written,
// so the paragraph keeps the default alignment. Every style gets the same margins and a 10pt font.
QString absatzStil(const QString &name, const QString &ausrichtung) {
    QString absatz;
    if (!ausrichtung.isEmpty())
        absatz = QStringLiteral("fo:text-align=\"%1\" ").arg(ausrichtung);
    absatz += QStringLiteral("fo:margin-top=\"0cm\" fo:margin-bottom=\"0.12cm\"");
    return QStringLiteral("  <style:style style:name=\"%1\" style:family=\"paragraph\">\n"
                          "    <style:paragraph-properties %2/>\n"
                          "    <style:text-properties fo:font-size=\"10pt\"/>\n"
                          "  </style:style>\n")
        .arg(name, absatz);
}

// A missing sender name or street shows on paper, so that a missing profile is seen.
void platzhalterEinsetzen(AP_Werte &w) {
    // Only first name, last name and street get placeholders; postcode, place, phone and fax stay
    // empty and are simply left out by the blocks that print them.
    if (w.absenderVorname.isEmpty())
        w.absenderVorname = kApPlatzhalterVorname;
    if (w.absenderNachname.isEmpty())
        w.absenderNachname = kApPlatzhalterNachname;
    if (w.absenderStrasse.isEmpty())
        w.absenderStrasse = kApPlatzhalterStrasse;
}

// `eigenschaften` is pasted verbatim as attribute text, so it must already be well-formed XML
// attributes.
QString zeichenStil(const QString &name, const QString &eigenschaften) {
    return QStringLiteral("  <style:style style:name=\"%1\" style:family=\"text\">\n"
                          "    <style:text-properties %2/>\n"
                          "  </style:style>\n")
        .arg(name, eigenschaften);
}

} // namespace

// ---------------------------------------------------------------- values

QString AP_Werte::absenderName() const { return (absenderVorname + QLatin1Char(' ') + absenderNachname).trimmed(); }
// Trimming after joining means a missing first or last name leaves no stray blank, and two empty
// parts give "", which AufwandspauschaleHindernis reports as a missing ward name.
QString AP_Werte::betreuteName() const { return (betreuteVorname + QLatin1Char(' ') + betreuteNachname).trimmed(); }

// Goes through the report builder's lookup, so a resolver installed for tests applies here as
// well.
Dataset *AP_FindeCDS(const QString &componentName) { return BA_FindeCDS(componentName); }

QString AP_FeldText(const Field *field) {
    if (!field)
        return {};
    // Any exception while reading the field or its dataset yields "" rather than reaching the
    // caller.
    try {
        const Dataset *ds = field->dataset();
        if (!ds || !ds->isActive() || ds->isEmpty() || field->isNull())
            return {};
        // Date and DateTime fields both go through asDate and datumText, so only the day is
        // printed.
        if (field->dataType() == FieldType::Date || field->dataType() == FieldType::DateTime)
            return datumText(field->asDate());
        return trimmeRand(field->asString());
    } catch (...) {
        return {};
    }
}

QString AP_FeldCDS(const QString &datasetName, const QString &name1, const QString &name2, const QString &name3) {
    Dataset *ds = AP_FindeCDS(datasetName);
    if (!ds)
        return {};
    // A dataset that cannot be opened reads as "" for every name asked.
    if (!ds->isActive()) {
        try {
            ds->open();
        } catch (...) {
            return {};
        }
    }
    // Names are tried in order; the first one that exists as a field decides, so later names are
    // never consulted even when that field's value is empty.
    for (const QString &name : {name1, name2, name3}) {
        if (name.isEmpty())
            continue;
        if (const Field *f = ds->findField(name))
            return OhneGeschuetztenWert(AP_FeldText(f));
    }
    return {};
}

// Copies the letterhead with every text trimmed and dates as "dd.MM.yyyy"; invalid dates become
// "".
AP_Werte BriefWerte(const akte::Briefkopf &kopf) {
    const akte::Betreuerangaben &b = kopf.betreuer;
    const akte::Gerichtsakte &g = kopf.gericht;
    AP_Werte w;
    w.betreuteVorname = trimmeRand(kopf.betreute.vorname);
    w.betreuteNachname = trimmeRand(kopf.betreute.nachname);
    w.betreuteGeburtstag = datumText(kopf.betreute.geburtstag);
    w.geschaeftsnummer = trimmeRand(g.nzs);
    w.berichtVon = datumText(g.berichtVon);
    w.berichtBis = datumText(g.berichtBis);
    w.gerichtName = trimmeRand(g.name);
    w.gerichtStrasse = trimmeRand(g.strasse);
    w.gerichtPlz = trimmeRand(g.plz);
    w.gerichtOrt = trimmeRand(g.ort);
    w.absenderVorname = trimmeRand(b.vorname);
    w.absenderNachname = trimmeRand(b.nachname);
    w.absenderStrasse = trimmeRand(b.strasse);
    w.absenderPlz = trimmeRand(b.plz);
    w.absenderOrt = trimmeRand(b.ort);
    w.absenderTelefon = trimmeRand(b.telefon);
    w.absenderFax = trimmeRand(b.fax);
    w.bank = trimmeRand(b.bank);
    w.iban = trimmeRand(b.iban);
    w.bic = trimmeRand(b.bic);
    w.steuerNummer = trimmeRand(b.steuerNummer);
    w.steuerId = trimmeRand(b.steuerId);
    // Kept as a QDate, not text, because AP_PauschaleText computes due dates from it.
    w.bestellt = g.betreuungSeit;
    // Runs after trimming, so a sender name or street made only of blanks also gets its
    // placeholder; the placeholders then appear in the letter and in the data file alike.
    platzhalterEinsetzen(w);
    return w;
}

// ---------------------------------------------------------------- data file

void AP_XmlAdd(QStringList &zeilen, const QString &element, const QString &wert) {
    // The value is escaped through brief::xmlText, so characters such as "&" or "<" in a name
    // cannot break the data file.
    zeilen << QStringLiteral("  <%1>%2</%1>").arg(element, brief::xmlText(wert));
}

// Every element is written even when its value is empty, in a fixed order; the caller joins the
// lines with '\n'.
QStringList AP_DatenZeilen(const AP_Werte &w, const QDate &datum) {
    QStringList z;
    z << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") << QStringLiteral("<Aufwandspauschale>");
    AP_XmlAdd(z, QStringLiteral("DokumentTyp"), QStringLiteral("Antrag auf Aufwandspauschale"));
    AP_XmlAdd(z, QStringLiteral("DokumentDatum"), datumText(datum));
    AP_XmlAdd(z, QStringLiteral("SteuerNummer"), w.steuerNummer);
    AP_XmlAdd(z, QStringLiteral("SteuerID"), w.steuerId);
    AP_XmlAdd(z, QStringLiteral("AbsenderVorname"), w.absenderVorname);
    AP_XmlAdd(z, QStringLiteral("AbsenderNachname"), w.absenderNachname);
    AP_XmlAdd(z, QStringLiteral("AbsenderStrasse"), w.absenderStrasse);
    AP_XmlAdd(z, QStringLiteral("AbsenderPLZ"), w.absenderPlz);
    AP_XmlAdd(z, QStringLiteral("AbsenderOrt"), w.absenderOrt);
    AP_XmlAdd(z, QStringLiteral("AbsenderTelefon"), w.absenderTelefon);
    AP_XmlAdd(z, QStringLiteral("AbsenderFax"), w.absenderFax);
    AP_XmlAdd(z, QStringLiteral("AmtsgerichtName"), w.gerichtName);
    AP_XmlAdd(z, QStringLiteral("AmtsgerichtStrasse"), w.gerichtStrasse);
    AP_XmlAdd(z, QStringLiteral("AmtsgerichtPLZ"), w.gerichtPlz);
    AP_XmlAdd(z, QStringLiteral("AmtsgerichtOrt"), w.gerichtOrt);
    AP_XmlAdd(z, QStringLiteral("Geschaeftsnummer"), w.geschaeftsnummer);
    AP_XmlAdd(z, QStringLiteral("BetreuteVorname"), w.betreuteVorname);
    AP_XmlAdd(z, QStringLiteral("BetreuteNachname"), w.betreuteNachname);
    AP_XmlAdd(z, QStringLiteral("BetreuteGeburtstag"), w.betreuteGeburtstag);
    AP_XmlAdd(z, QStringLiteral("BerichtVon"), w.berichtVon);
    AP_XmlAdd(z, QStringLiteral("BerichtBis"), w.berichtBis);
    AP_XmlAdd(z, QStringLiteral("Kreditinstitut"), w.bank);
    AP_XmlAdd(z, QStringLiteral("IBAN"), w.iban);
    AP_XmlAdd(z, QStringLiteral("BIC"), w.bic);
    z << QStringLiteral("</Aufwandspauschale>");
    return z;
}

// ---------------------------------------------------------------- letter

QString AP_OdtTextStyle(bool fett, int groesse) {
    // A bold run of 14pt or more gets the title style and any other bold run gets AP_Bold; a plain
    // run of 8pt or less gets AP_Small. All other cases get no character style and print at the
    // paragraph's 10pt, so (false, 12) returns "" just as (false, 10) does.
    if (fett && groesse >= 14)
        return QStringLiteral("AP_BoldTitle");
    if (fett)
        return QStringLiteral("AP_Bold");
    if (groesse <= 8)
        return QStringLiteral("AP_Small");
    return {};
}

QString AP_OdtAbsatz(const QString &text, bool fett, int groesse, const QString &ausrichtung) {
    // The comparison is exact and case-sensitive: "Center" or "left" both fall to AP_Normal.
    const QString stil = ausrichtung == QLatin1String("center") ? QStringLiteral("AP_Center")
                         : ausrichtung == QLatin1String("right") ? QStringLiteral("AP_Right")
                                                                  : QStringLiteral("AP_Normal");
    return brief::absatz(stil, text, AP_OdtTextStyle(fett, groesse));
}

QString AP_AbsenderAbsaetze(const AP_Werte &w) {
    const QString links = QStringLiteral("left");
    // The heading and the name are always printed; the name is never empty here when the values
    // came from BriefWerte, because of the placeholders.
    QString s = AP_OdtAbsatz(QStringLiteral("Absender:"), true, 10, links) + AP_OdtAbsatz(w.absenderName(), false, 10, links);
    // Trimmed so a missing postcode leaves no leading blank ("" plus "Köln" gives "Köln"); both
    // missing gives "", and the line is skipped.
    const QString absenderOrt = (w.absenderPlz + QLatin1Char(' ') + w.absenderOrt).trimmed();
    for (const QString &z : {w.absenderStrasse, absenderOrt})
        if (!z.isEmpty())
            s += AP_OdtAbsatz(z, false, 10, links);
    return s;
}

QString AP_GerichtAbsaetze(const AP_Werte &w) {
    const QString links = QStringLiteral("left");
    QString s = AP_OdtAbsatz(QStringLiteral("An das"), false, 10, links);
    // The department has a line of its own: a court named with it would show it twice.
    const QString gericht = GerichtOhneBetreuungsgericht(w.gerichtName);
    // Falls back to "Amtsgericht" when nothing is left of the court name.
    s += AP_OdtAbsatz(gericht.isEmpty() ? QStringLiteral("Amtsgericht") : gericht, true, 10, links);
    s += AP_OdtAbsatz(QStringLiteral("- Betreuungsgericht -"), false, 10, links);
    const QString gerichtOrt = (w.gerichtPlz + QLatin1Char(' ') + w.gerichtOrt).trimmed();
    for (const QString &z : {w.gerichtStrasse, gerichtOrt})
        if (!z.isEmpty())
            s += AP_OdtAbsatz(z, false, 10, links);
    return s;
}

QString AP_PauschaleText(const QDate &datum, const QDate &bestellt) {
    akte::VerguetungsTabellen tabellen;
    try {
        // When the stored tables cannot be loaded, the tables shipped with the program are used,
        // so the letter still carries an amount.
        tabellen = VerguetungsTabellenLaden();
    } catch (const AppError &) {
        tabellen = akte::VerguetungsTabellen::mitgeliefert(); // the letter still names the law's amount
    }
    const QDate faellig = akte::aufwandspauschaleFaellig(bestellt, datum);
    const QDate erstmals = bestellt.isValid() ? bestellt.addYears(1) : QDate();
    // The reference day is the last due date if there is one, else the first anniversary of the
    // appointment, else the letter's date. By the header's rule, an appointment on 15.03.2023 and
    // a letter dated 01.02.2024 give no due date yet, so the reference day is 15.03.2024.
    const QDate stichtag = faellig.isValid() ? faellig : erstmals.isValid() ? erstmals : datum;
    const akte::Aufwandspauschale *p = tabellen.aufwandspauschaleAm(stichtag);
    // With no table entry for that day, the paragraph says so instead of naming an amount; the
    // letter is still written.
    if (!p)
        return QStringLiteral("Die Höhe der Aufwandspauschale am %1 ist im Programm nicht hinterlegt.")
            .arg(datumText(stichtag));
    // Without a surcharge only the yearly amount is named; with one, the yearly amount, the
    // surcharge and their sum.
    const QString betrag = p->zuschlag.istNull()
                               ? p->jeJahr.textMitEuro()
                               : QStringLiteral("%1 zuzüglich %2 Zuschlag, zusammen %3")
                                     .arg(p->jeJahr.textMitEuro(), p->zuschlag.textMitEuro(), p->summe().textMitEuro());
    // The year named is the one ending the day before the due date: a due date of 15.03.2024 gives
    // "15.03.2023 bis 14.03.2024".
    if (faellig.isValid())
        return QStringLiteral("Die Aufwandspauschale für das Betreuungsjahr vom %1 bis %2 ist am %3 fällig geworden "
                              "(§ 1878 Abs. 3 BGB) und beträgt %4 (%5).")
            .arg(datumText(faellig.addYears(-1)), datumText(faellig.addDays(-1)), datumText(faellig), betrag, p->quelle);
    if (erstmals.isValid())
        return QStringLiteral("Die Aufwandspauschale wird erstmals am %1 fällig, ein Jahr nach der Bestellung "
                              "(§ 1878 Abs. 3 BGB); sie beträgt dann %2 (%3).")
            .arg(datumText(erstmals), betrag, p->quelle);
    // Reached only without an appointment date; the amount is then the one in force on the
    // letter's date, named by its year.
    return QStringLiteral("Die Aufwandspauschale beträgt im Jahr %1 %2 (%3).").arg(datum.year()).arg(betrag, p->quelle);
}

// The lambdas append to `s`, so the order of calls below is the order on the page.
QString AP_BriefKoerper(const AP_Werte &w, const QDate &datum, const QString &datenDateiName) {
    const QString links = QStringLiteral("left");
    QString s;
    const auto zeile = [&](const QString &text) { s += AP_OdtAbsatz(text, false, 10, links); };
    const auto fett = [&](const QString &text) { s += AP_OdtAbsatz(text, true, 10, links); };
    const auto leer = [&] { s += AP_OdtAbsatz({}, false, 10, links); };

    fett(QStringLiteral("Steuernummer: ") + w.steuerNummer);
    fett(QStringLiteral("Steuer-ID: ") + w.steuerId);
    leer();
    s += AP_AbsenderAbsaetze(w);
    leer();
    // Phone and fax lines are dropped when empty, while the bank, IBAN and BIC lines further down
    // are printed with their labels even when empty.
    if (!w.absenderTelefon.isEmpty())
        zeile(QStringLiteral("Telefon: ") + w.absenderTelefon);
    if (!w.absenderFax.isEmpty())
        zeile(QStringLiteral("Telefax: ") + w.absenderFax);
    zeile(QStringLiteral("Datum: ") + datumText(datum));
    leer();
    s += AP_GerichtAbsaetze(w);
    leer();
    zeile(QStringLiteral("Geschäftszeichen bitte stets angeben:"));
    fett(w.geschaeftsnummer);
    leer();
    s += AP_OdtAbsatz(QStringLiteral("Antrag auf Aufwandsentschädigung"), true, 14, QStringLiteral("center"));
    leer();
    fett(QStringLiteral("In der Betreuungssache"));
    zeile(QStringLiteral("für: ") + w.betreuteName());
    if (!w.betreuteGeburtstag.isEmpty())
        zeile(QStringLiteral("geboren am: ") + w.betreuteGeburtstag);
    // The period line is printed when either end is known; a missing end leaves its side blank, as
    // in "Berichtszeitraum:  bis 31.12.2024".
    if (!w.berichtVon.isEmpty() || !w.berichtBis.isEmpty())
        zeile(QStringLiteral("Berichtszeitraum: ") + w.berichtVon + QStringLiteral(" bis ") + w.berichtBis);
    leer();
    zeile(QStringLiteral("Hiermit beantrage ich die Festsetzung und Anweisung meiner Aufwendungen gemäß §§ 1877, 1878 BGB "
                         "wie folgt:"));
    leer();
    // Only the flat-rate choice and the waiver of notice come pre-ticked; the other boxes are left
    // for the guardian to tick on paper.
    fett(QStringLiteral("[X] Ich wähle und beantrage die Aufwandspauschale nach § 1878 BGB ohne Einzelnachweis."));
    zeile(AP_PauschaleText(datum, w.bestellt));
    zeile(QStringLiteral("[ ] Ich wähle und beantrage Aufwendungsersatz nach § 1877 BGB gemäß anliegender "
                         "Aufstellung und Begründung."));
    leer();
    zeile(QStringLiteral("[ ] Die betroffene Person ist im Sinne von § 1880 BGB mittellos. Ich beantrage daher die "
                         "Festsetzung aus der Staatskasse gemäß §§ 1879, 1880 Abs. 1 BGB."));
    zeile(QStringLiteral("[ ] Für den Fall, dass die betroffene Person zum maßgeblichen Zeitpunkt nicht mittellos sein "
                         "sollte, wird hilfsweise die Festsetzung aus dem Vermögen beantragt."));
    zeile(QStringLiteral("[ ] Die betroffene Person ist nicht mittellos im Sinne von § 1880 BGB. Ich "
                         "beantrage daher die Festsetzung aus dem Vermögen."));
    leer();
    zeile(QStringLiteral("[X] Für den Fall der antragsgemäßen Festsetzung und Anweisung des Betrages verzichte ich auf "
                         "Nachricht."));
    leer();
    fett(QStringLiteral("Ich bitte um Überweisung auf folgendes Konto:"));
    zeile(QStringLiteral("Kreditinstitut: ") + w.bank);
    zeile(QStringLiteral("IBAN: ") + w.iban);
    zeile(QStringLiteral("BIC: ") + w.bic);
    leer();
    zeile(QStringLiteral("[ ] Der geforderte Bericht ist beigefügt."));
    zeile(QStringLiteral("[ ] Der geforderte Bericht wird nachgereicht."));
    leer();
    leer();
    // An empty line of 40 underscores for the handwritten signature.
    zeile(QString(40, QLatin1Char('_')));
    zeile(w.absenderName());
    zeile(QStringLiteral("Unterschrift der Antragstellerin / des Antragstellers"));
    leer();
    // Size 8 without bold maps to AP_Small, so the data file's name prints small.
    s += AP_OdtAbsatz(QStringLiteral("XML-Datendatei: ") + datenDateiName, false, 8, links);
    return s;
}

// The style names defined here must match those returned by AP_OdtAbsatz and AP_OdtTextStyle;
// renaming one side leaves the paragraphs without their formatting.
QString AP_ContentXml(const QString &body) {
    QString s = absatzStil(QStringLiteral("AP_Normal"), {});
    s += absatzStil(QStringLiteral("AP_Center"), QStringLiteral("center"));
    s += absatzStil(QStringLiteral("AP_Right"), QStringLiteral("right"));
    s += zeichenStil(QStringLiteral("AP_Bold"), QStringLiteral("fo:font-weight=\"bold\""));
    s += zeichenStil(QStringLiteral("AP_BoldTitle"), QStringLiteral("fo:font-weight=\"bold\" fo:font-size=\"14pt\""));
    s += zeichenStil(QStringLiteral("AP_Small"), QStringLiteral("fo:font-size=\"8pt\""));
    return brief::inhalt(brief::Form::Brief,
                         {QStringLiteral("office"), QStringLiteral("style"), QStringLiteral("text"), QStringLiteral("fo")}, s,
                         body);
}

// ---------------------------------------------------------------- files and command

QString AP_BasisName(const AP_Werte &w, const QDateTime &zeit) {
    // The timestamp runs to the second, so two applications for the same ward get different names
    // unless written within the same second.
    return QStringLiteral("Aufwandspauschale_")
           + AP_DateiNameSicher(w.betreuteNachname + QLatin1Char('_') + w.betreuteVorname) + QLatin1Char('_')
           + zeit.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString AP_MeldungOfficeFehlt() {
    // Lists the searched places one per line below the request to install or check the path.
    return QStringLiteral("LibreOffice wurde nicht gefunden.\n\nBitte installieren Sie LibreOffice oder prüfen Sie "
                          "den Installationspfad:\n\n")
           + OfficeSuchorteBeschreibung().join(QLatin1Char('\n'));
}

QString AufwandspauschaleHindernis(const akte::Briefkopf &kopf) {
    // Placeholders fill only the sender's fields, so these checks see the ward's name and the file
    // number as the letterhead really has them; the name is checked first.
    const AP_Werte w = BriefWerte(kopf);
    if (w.betreuteName().isEmpty())
        return QStringLiteral("Es fehlt der Name der betreuten Person aus cdsBetreute.");
    if (w.geschaeftsnummer.isEmpty())
        return QStringLiteral("Es fehlt das Geschäftszeichen des Amtsgerichts.");
    return {};
}

AufwandspauschaleErgebnis AufwandspauschaleSchreiben(const akte::Briefkopf &kopf, const QString &ordner,
                                                     const QDateTime &zeit) {
    AufwandspauschaleErgebnis e;
    e.hindernis = AufwandspauschaleHindernis(kopf);
    // With an obstacle, both paths stay empty and no file is written.
    if (!e.hindernis.isEmpty())
        return e;
    const AP_Werte w = BriefWerte(kopf);
    // Letter and data file share one base name and differ only in the extension, so they sit side
    // by side as a pair.
    const QString basis = QDir(ordner).filePath(AP_BasisName(w, zeit));
    e.briefPfad = basis + QStringLiteral(".odt");
    e.datenPfad = basis + QStringLiteral(".xml");
    // The data file is written first, and its name is printed in the letter. If writing it throws
    // AppError, the letter is not written at all.
    TextDateiNurFuerBesitzerSchreiben(e.datenPfad, AP_DatenZeilen(w, zeit.date()).join(QLatin1Char('\n')));
    // Both files are dated with the day of `zeit`, the same moment that names them.
    brief::schreiben(brief::Form::Brief, e.briefPfad,
                     AP_ContentXml(AP_BriefKoerper(w, zeit.date(), QFileInfo(e.datenPfad).fileName())));
    return e;
}
