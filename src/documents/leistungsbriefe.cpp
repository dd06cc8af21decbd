/*
 * Writes letters from a guardian to offices and agencies, either from one of the built-in
 * templates or from an ODT template the user supplies. Both kinds end up as a Vorlagentext whose
 * content and styles still hold "{{Name}}" placeholders. eigeneVorlage builds the built-in ones,
 * and vorlageLesen reads and checks a user file. ausfuellen replaces the placeholders with values
 * from Briefdaten through teilFuellen, and refuses a template with unknown or broken placeholders.
 * schreiben fills a template, then writes the letter and an optional copy of the appointment
 * certificate next to it.
 */
#include "leistungsbriefe.h"

#include "basis/apperror.h"
#include "basis/dateilesen.h"
#include "basis/dateischreiben.h"
#include "basis/zipfile.h"
#include "documents/briefsatz.h"
#include "documents/dateiname.h"
#include "documents/dokumentablage.h"
#include "documents/odtpaket.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace leistungsbrief {

namespace {

// A template is a small document: a letterhead picture at most.
constexpr qint64 kVorlageMaxBytes = 20 * 1024 * 1024;
// The most entries a template ODT may hold in the archive check.
constexpr int kVorlageMaxEintraege = 200;
// Limit for the appointment certificate copied beside the letter.
constexpr qint64 kUrkundeMaxBytes = 50 * 1024 * 1024;

// An invalid date yields an empty value, so the placeholder is filled with nothing.
QString datum(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); }

// Drops blank parts and trims the rest, so {"Hauptstr. 1", "  "} gives "Hauptstr. 1" with no empty
// line.
QString zeilen(const QStringList &teile) {
    QStringList voll;
    for (const QString &t : teile)
        if (!t.trimmed().isEmpty())
            voll << t.trimmed();
    return voll.join(QLatin1Char('\n'));
}

QString name(const QString &vorname, const QString &nachname) {
    // The outer trim removes the blank left when one part is missing, so only a surname gives just
    // the surname.
    return (vorname.trimmed() + QLatin1Char(' ') + nachname.trimmed()).trimmed();
}

QString plzOrt(const QString &plz, const QString &ort) { return (plz.trimmed() + QLatin1Char(' ') + ort.trimmed()).trimmed(); }

// The four paragraph styles the built-in letters use; their names must match the ones p, leer and
// eigeneVorlage pass to brief::absatz.
const QString kStile = QStringLiteral(
    "<style:style style:name=\"P\" style:family=\"paragraph\"><style:paragraph-properties fo:margin-top=\"0cm\" "
    "fo:margin-bottom=\"0.12cm\"/><style:text-properties fo:font-size=\"11pt\"/></style:style>\n"
    "<style:style style:name=\"Fett\" style:family=\"paragraph\"><style:paragraph-properties fo:margin-top=\"0cm\" "
    "fo:margin-bottom=\"0.12cm\"/><style:text-properties fo:font-size=\"11pt\" fo:font-weight=\"bold\"/></style:style>\n"
    "<style:style style:name=\"Rechts\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"end\" "
    "fo:margin-top=\"0cm\" fo:margin-bottom=\"0.12cm\"/><style:text-properties fo:font-size=\"11pt\"/></style:style>\n"
    "<style:style style:name=\"Klein\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"8pt\"/>"
    "</style:style>\n");

QString p(const QString &text) { return brief::absatz(QStringLiteral("P"), text); }
QString leer() { return brief::leererAbsatz(QStringLiteral("P")); }

// The body paragraphs of each built-in letter, still with placeholders. mitAnlage only adds a
// sentence to the Bestellungsanzeige; the lines of blanks are left for the guardian to fill by
// hand.
QStringList kern(Vorlage v, bool mitAnlage) {
    switch (v) {
    case Vorlage::Bestellungsanzeige:
        return {QStringLiteral("hiermit zeige ich an, dass ich mit Beschluss vom {{BestelltAm}} ({{Gericht}}, Aktenzeichen "
                               "{{AktenzeichenGericht}}) zur rechtlichen Betreuerin/zum rechtlichen Betreuer "
                               "von {{Betreuter}}, geboren am {{BetreuterGeburtstag}}, bestellt worden bin."),
                QStringLiteral("Die Betreuung umfasst die Aufgabenkreise:"), QStringLiteral("{{Aufgabenkreise}}"),
                QStringLiteral("Ich bitte Sie, den Schriftverkehr in allen Angelegenheiten dieser Aufgabenkreise künftig "
                               "an mich zu richten, mir Ihr Aktenzeichen mitzuteilen und mich über laufende Vorgänge zu "
                               "unterrichten.") +
                    (mitAnlage ? QStringLiteral(" Eine Kopie meiner Bestellungsurkunde füge ich bei.") : QString())};
    case Vorlage::Widerspruch:
        return {QStringLiteral("gegen Ihren Bescheid vom ____________ lege ich als rechtliche Betreuerin/rechtlicher "
                               "Betreuer im Namen von {{Betreuter}}, geboren am {{BetreuterGeburtstag}},"),
                QStringLiteral("Widerspruch"),
                QStringLiteral("ein. Begründung: ____________________________________________"),
                QStringLiteral("Sollte die Begründung nicht bis zum Ablauf der Frist vorliegen, reiche ich sie nach. Ich "
                               "bitte um Akteneinsicht und um Bestätigung des Eingangs.")};
    case Vorlage::Folgeantrag:
        return {QStringLiteral("für {{Betreuter}}, geboren am {{BetreuterGeburtstag}}, beantrage ich die Weiterbewilligung "
                               "der Leistungen für den nächsten Bewilligungszeitraum."),
                QStringLiteral("Die Verhältnisse haben sich gegenüber dem letzten Antrag nicht geändert / wie folgt "
                               "geändert: ____________________________________________"),
                QStringLiteral("Bitte senden Sie mir, falls nötig, die Antragsvordrucke zu.")};
    case Vorlage::Zuzahlungsbefreiung:
        return {QStringLiteral("für {{Betreuter}}, geboren am {{BetreuterGeburtstag}}, Versichertennummer ____________, "
                               "beantrage ich die Befreiung von den Zuzahlungen für das Jahr {{Jahr}} (§ 62 SGB V), "
                               "da die Belastungsgrenze erreicht ist."),
                QStringLiteral("Die Belege über die geleisteten Zuzahlungen und der Nachweis der Einnahmen liegen bei.")};
    case Vorlage::Adressaenderung:
        return {QStringLiteral("ich teile Ihnen mit, dass {{Betreuter}}, geboren am {{BetreuterGeburtstag}}, jetzt unter "
                               "folgender Anschrift wohnt:"),
                QStringLiteral("{{BetreuterAnschrift}}"),
                QStringLiteral("Bitte richten Sie Ihre Schreiben in allen Angelegenheiten meiner Aufgabenkreise weiterhin "
                               "an mich.")};
    }
    // Reached only for a value outside the enum; such a letter gets no body.
    return {};
}

QString ersterUnvollstaendiger(const QString &inhalt) {
    // A "{{" is looked for first; only when none is left does a lone "}}" count.
    qsizetype i = inhalt.indexOf(QLatin1String("{{"));
    if (i < 0)
        i = inhalt.indexOf(QLatin1String("}}"));
    if (i < 0)
        return {};
    // The place as the guardian sees it: the characters around it without the markup.
    QString umgebung = inhalt.mid(std::max<qsizetype>(0, i - 40), 100);
    // Removes whole tags and a tag cut off at the window's end.
    umgebung.remove(QRegularExpression(QStringLiteral("<[^>]*>?")));
    // Removes the tail of a tag cut off at the window's start: "ext:span>Sehr {{Na" becomes "Sehr
    // {{Na".
    umgebung.remove(QRegularExpression(QStringLiteral("^[^<]*>")));
    return umgebung.simplified();
}

} // namespace

// Only used to list the known names in the error text. Whether a name is known is decided by the
// keys of platzhalterWerte, which hold the same 15 names.
const QStringList &platzhalterNamen() {
    static const QStringList namen{
        QStringLiteral("Betreuter"),       QStringLiteral("BetreuterGeburtstag"),  QStringLiteral("BetreuterAnschrift"),
        QStringLiteral("Betreuer"),        QStringLiteral("BetreuerAnschrift"),    QStringLiteral("BetreuerTelefon"),
        QStringLiteral("Empfaenger"),      QStringLiteral("EmpfaengerAnschrift"),  QStringLiteral("AktenzeichenEmpfaenger"),
        QStringLiteral("Gericht"),         QStringLiteral("AktenzeichenGericht"),  QStringLiteral("BestelltAm"),
        QStringLiteral("Aufgabenkreise"),  QStringLiteral("Heute"),                QStringLiteral("Jahr")};
    return namen;
}

// Every key is always present, so a known placeholder with no data is filled with an empty string
// rather than reported.
QHash<QString, QString> platzhalterWerte(const Briefdaten &d) {
    const akte::Betreuter &w = d.kopf.betreute;
    const akte::Betreuerangaben &b = d.kopf.betreuer;
    const akte::Gerichtsakte &g = d.kopf.gericht;
    // A value still in its protected form never goes on paper.
    const auto o = [](const QString &s) { return OhneGeschuetztenWert(s).trimmed(); };
    // The ward's and guardian's fields pass through o; the recipient's fields are only trimmed.
    return {
        {QStringLiteral("Betreuter"), o(name(w.vorname, w.nachname))},
        {QStringLiteral("BetreuterGeburtstag"), datum(w.geburtstag)},
        {QStringLiteral("BetreuterAnschrift"), zeilen({o(w.strasse), plzOrt(o(w.plz), o(w.ort))})},
        {QStringLiteral("Betreuer"), o(name(b.vorname, b.nachname))},
        {QStringLiteral("BetreuerAnschrift"), zeilen({o(b.strasse), plzOrt(o(b.plz), o(b.ort))})},
        {QStringLiteral("BetreuerTelefon"), o(b.telefon)},
        {QStringLiteral("Empfaenger"), d.empfaenger.name.trimmed()},
        {QStringLiteral("EmpfaengerAnschrift"), zeilen(d.empfaenger.anschrift.split(QLatin1Char('\n')))},
        {QStringLiteral("AktenzeichenEmpfaenger"), d.empfaenger.aktenzeichen.trimmed()},
        {QStringLiteral("Gericht"), o(g.name)},
        {QStringLiteral("AktenzeichenGericht"), o(g.nzs)},
        {QStringLiteral("BestelltAm"), datum(g.betreuungSeit)},
        {QStringLiteral("Aufgabenkreise"), zeilen(d.aufgabenkreise)},
        {QStringLiteral("Heute"), datum(d.heute)},
        {QStringLiteral("Jahr"), d.heute.isValid() ? QString::number(d.heute.year()) : QString()},
    };
}

// Indexed with int(v) by eigeneVorlage, so the order must follow the Vorlage enum, which is also
// the order of kern's cases.
const QStringList &vorlagenTitel() {
    static const QStringList titel{QStringLiteral("Bestellungsanzeige"), QStringLiteral("Widerspruch"),
                                   QStringLiteral("Folgeantrag"), QStringLiteral("Antrag auf Zuzahlungsbefreiung"),
                                   QStringLiteral("Adressänderung")};
    return titel;
}

// The built-in letter is made with its placeholders in place, so it goes through the same
// ausfuellen checks as a user template. Its styles part is left empty.
Vorlagentext eigeneVorlage(Vorlage v, const QStringList &anlagen) {
    const QString titel = vorlagenTitel().at(int(v));
    QString k;
    k += p(QStringLiteral("{{Betreuer}}")) + p(QStringLiteral("{{BetreuerAnschrift}}"));
    k += brief::absatz(QStringLiteral("Klein"), QStringLiteral("Telefon: {{BetreuerTelefon}}"));
    // Two empty paragraphs of space between sender block and recipient.
    k += leer() + leer();
    k += p(QStringLiteral("{{Empfaenger}}")) + p(QStringLiteral("{{EmpfaengerAnschrift}}"));
    k += leer();
    k += brief::absatz(QStringLiteral("Rechts"), QStringLiteral("{{Heute}}"));
    k += leer();
    k += brief::absatz(QStringLiteral("Fett"), titel + QStringLiteral(": {{Betreuter}}, geb. {{BetreuterGeburtstag}}"));
    k += p(QStringLiteral("Ihr Zeichen: {{AktenzeichenEmpfaenger}}"));
    k += p(QStringLiteral("Betreuungsgericht: {{Gericht}}, Aktenzeichen {{AktenzeichenGericht}}"));
    k += leer();
    k += p(QStringLiteral("Sehr geehrte Damen und Herren,"));
    // A list of attachments also switches on the Bestellungsanzeige's sentence about the enclosed
    // certificate.
    for (const QString &s : kern(v, !anlagen.isEmpty()))
        k += p(s);
    k += leer();
    k += p(QStringLiteral("Mit freundlichen Grüßen"));
    k += leer() + leer();
    k += p(QStringLiteral("{{Betreuer}}"));
    k += p(QStringLiteral("Rechtliche Betreuung"));
    if (!anlagen.isEmpty()) {
        k += leer();
        k += brief::absatz(QStringLiteral("Fett"), QStringLiteral("Anlagen"));
        for (const QString &a : anlagen)
            k += p(QStringLiteral("– ") + a);
    }
    // The prefixes listed are those the styles and paragraphs above use.
    return {titel, brief::inhalt(brief::Form::Brief, {QStringLiteral("office"), QStringLiteral("style"),
                                                      QStringLiteral("text"), QStringLiteral("fo")},
                                 kStile, k),
            {}};
}

// The steps run cheapest first: the special-file check and the size on disk come before the
// archive is opened. The archive check comes before any entry is read, and the entity check before
// the XML is used.
Vorlagentext vorlageLesen(const QString &pfad) {
    const QString nativ = QDir::toNativeSeparators(pfad);
    const auto abgelehnt = [&](const QString &grund) {
        return AppError(QStringLiteral("Die Vorlage „%1“ wird nicht verwendet: %2").arg(nativ, grund));
    };
    // The one check of a file from outside: no FIFO or device, not too large.
    if (const QString sonder = SonderdateiAbgelehnt(pfad); !sonder.isEmpty())
        throw AppError(sonder);
    // Checked on the file's size before reading, so an oversized file is never opened as an
    // archive.
    if (QFileInfo(pfad).size() > kVorlageMaxBytes)
        throw abgelehnt(QStringLiteral("Sie ist größer als %1.").arg(GroesseText(kVorlageMaxBytes)));
    Vorlagentext v;
    // completeBaseName keeps inner dots: "Brief.Jobcenter.odt" gives "Brief.Jobcenter".
    v.name = QFileInfo(pfad).completeBaseName();
    try {
        const ZipReader zip(pfad);
        zip.checkUntrusted(kVorlageMaxEintraege, kVorlageMaxBytes);
        bool istText = false;
        // A missing "mimetype" entry leaves istText false, so the file is refused.
        for (const ZipEntryInfo &e : zip.entries())
            if (e.name == QLatin1String("mimetype"))
                istText = zip.read(e.name).trimmed() == kOdtMimetype.toLatin1();
        if (!istText)
            throw abgelehnt(QStringLiteral("Sie ist kein OpenDocument-Textdokument (ODT)."));
        v.inhalt = QString::fromUtf8(zip.read(QStringLiteral("content.xml")));
        // styles.xml is optional; without it the styles part stays empty.
        for (const ZipEntryInfo &e : zip.entries())
            if (e.name == QLatin1String("styles.xml"))
                v.stile = QString::fromUtf8(zip.read(e.name));
    } catch (const AppError &e) {
        // The refusals thrown inside the try already start with "Die Vorlage" and pass unchanged;
        // any other archive error is wrapped so the message names the template.
        if (QString(e.what()).startsWith(QStringLiteral("Die Vorlage")))
            throw;
        throw abgelehnt(failureText(e));
    }
    // Declared entities could make a small file expand without end when read.
    for (const QString *teil : {&v.inhalt, &v.stile})
        if (teil->contains(QLatin1String("<!DOCTYPE"), Qt::CaseInsensitive) ||
            teil->contains(QLatin1String("<!ENTITY"), Qt::CaseInsensitive))
            throw abgelehnt(QStringLiteral("Sie enthält eine Dokumenttyp-Deklaration."));
    return v;
}

QStringList vorlagenImOrdner(const QString &ordner) {
    QStringList liste;
    // An empty QDir path would mean the working directory, so an unset folder lists nothing.
    if (ordner.isEmpty())
        return liste;
    const QDir dir(ordner);
    // Both spellings of the extension are asked for; a file matched by both appears twice and
    // removeDuplicates drops the second.
    for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("*.odt"), QStringLiteral("*.ODT")},
                                                QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase))
        if (!f.fileName().startsWith(QLatin1Char('.')) && !f.fileName().startsWith(QLatin1String("~lock")))
            liste << f.absoluteFilePath();
    liste.removeDuplicates();
    return liste;
}

namespace {

// One part of the template with its placeholders replaced; unknown names are collected,
// the template's own text between the placeholders is added to `zwischen`.
QString teilFuellen(const QString &xml, const QHash<QString, QString> &werte, QStringList &unbekannt,
                    QString &zwischen) {
    // Spaces inside the braces are allowed, so "{{ Betreuter }}" finds "Betreuter". A name may not
    // contain "<", so a placeholder split by a formatting change does not match, and its "{{"
    // stays in `zwischen`.
    static const QRegularExpression muster(QStringLiteral("\\{\\{\\s*([^{}<>]*?)\\s*\\}\\}"));
    QString ergebnis;
    qsizetype bis = 0;
    for (auto it = muster.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        ergebnis += QStringView(xml).mid(bis, m.capturedStart() - bis);
        // Only the template's text goes into `zwischen`, each piece followed by a blank, so text
        // around a filled value is never read as one word with it.
        zwischen += QStringView(xml).mid(bis, m.capturedStart() - bis);
        zwischen += QLatin1Char(' ');
        bis = m.capturedEnd();
        const QString name = m.captured(1);
        if (!werte.contains(name)) {
            const QString gezeigt = QStringLiteral("{{") + name + QStringLiteral("}}");
            // Each unknown name is listed once, in the order first met.
            if (!unbekannt.contains(gezeigt))
                unbekannt << gezeigt;
            // An unknown placeholder is dropped from the result; the caller then refuses the whole
            // template anyway.
            continue;
        }
        // The one escape; a line break of the value stays a line break on paper.
        ergebnis += brief::xmlText(werte.value(name)).replace(QLatin1Char('\n'), QLatin1String("<text:line-break/>"));
    }
    // The text after the last placeholder, or the whole part when there is none.
    ergebnis += QStringView(xml).mid(bis);
    zwischen += QStringView(xml).mid(bis);
    return ergebnis;
}

} // namespace

// Content and styles are filled with the same values and the same unknown list. Nothing is
// returned as filled unless both checks pass: unknown placeholders are reported first, a broken
// one only when all names are known.
Ausgefuellt ausfuellen(const Vorlagentext &vorlage, const Briefdaten &daten) {
    const QHash<QString, QString> werte = platzhalterWerte(daten);
    Ausgefuellt a;
    QStringList unbekannt;
    // The template's own text between the placeholders: a "{{" left there is a broken
    // placeholder, one in a value is the value's. The styles hold the letterhead and
    // footer of a template: their placeholders are filled as well.
    QString zwischen;
    const QString inhalt = teilFuellen(vorlage.inhalt, werte, unbekannt, zwischen);
    // Keeps the end of the content from running into the start of the styles in `zwischen`.
    zwischen += QLatin1Char(' ');
    const QString stile = teilFuellen(vorlage.stile, werte, unbekannt, zwischen);
    QStringList bekannt;
    for (const QString &n : platzhalterNamen())
        bekannt << QStringLiteral("{{") + n + QStringLiteral("}}");
    if (!unbekannt.isEmpty()) {
        // With "{{Name}}" and "{{Datum}}" unknown this reads "enthält die unbekannten Platzhalter
        // {{Name}}, {{Datum}}", followed by the full list of known ones.
        a.fehler = QStringLiteral("Die Vorlage „%1“ enthält %2 %3. Bitte in der Vorlage korrigieren; bekannt sind %4.")
                       .arg(vorlage.name,
                            unbekannt.size() == 1 ? QStringLiteral("den unbekannten Platzhalter")
                                                  : QStringLiteral("die unbekannten Platzhalter"),
                            unbekannt.join(QStringLiteral(", ")), bekannt.join(QStringLiteral(", ")));
        return a;
    }
    if (const QString stelle = ersterUnvollstaendiger(zwischen); !stelle.isEmpty()) {
        a.fehler = QStringLiteral("Die Vorlage „%1“ enthält einen unvollständigen Platzhalter bei „%2“. Bitte den "
                                  "Platzhalter in der Vorlage in einem Zug und ohne Formatwechsel neu schreiben.")
                       .arg(vorlage.name, stelle);
        return a;
    }
    a.inhalt = inhalt;
    a.stile = stile;
    return a;
}

// Title, recipient name if any, and the day as yyyy-MM-dd, joined with "_" and passed through
// GerichtsNamensTeil.
QString dateiBasis(const QString &titel, const akte::Briefempfaenger &an, const QDate &heute) {
    QStringList teile{titel};
    if (!an.name.trimmed().isEmpty())
        teile << an.name.trimmed();
    teile << heute.toString(QStringLiteral("yyyy-MM-dd"));
    return GerichtsNamensTeil(teile.join(QLatin1Char('_')));
}

Brief schreiben(const Vorlagentext &vorlage, const Briefdaten &daten, const QString &ordner, const QString &basis,
                const QString &urkunde) {
    Brief b;
    const Ausgefuellt a = ausfuellen(vorlage, daten);
    // A template that cannot be filled ends here, before anything is read or written.
    if (!a.ok()) {
        b.fehler = a.fehler;
        return b;
    }
    try {
        QByteArray anlage;
        // The certificate is read before the letter is written, so a certificate that is too large
        // or unreadable leaves no letter behind.
        if (!urkunde.isEmpty())
            anlage = LeseGewoehnlicheDatei(urkunde, kUrkundeMaxBytes);
        DokumentOrdnerAnlegen(ordner);
        b.pfad = FreierDokumentPfad(ordner, basis);
        brief::schreiben(brief::Form::Brief, b.pfad, a.inhalt, a.stile);
        if (!urkunde.isEmpty()) {
            const QFileInfo brief(b.pfad), quelle(urkunde);
            // The suffix is kept in lower case, so "Urkunde.PDF" beside "Brief.odt" becomes
            // "Brief_Anlage_Bestellungsurkunde.pdf" in the letter's folder.
            const QString endung = quelle.suffix().isEmpty() ? QString() : QLatin1Char('.') + quelle.suffix().toLower();
            b.anlagePfad = brief.dir().filePath(brief.completeBaseName() + QStringLiteral("_Anlage_Bestellungsurkunde") + endung);
            SchreibeDateiGanz(b.anlagePfad, anlage);
        }
    } catch (const std::exception &e) {
        // A failure after the letter was written leaves `pfad` set alongside `fehler`.
        b.fehler = failureText(e);
    }
    return b;
}

} // namespace leistungsbrief
