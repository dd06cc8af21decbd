/*
 * Prepares an electronic message to a court: a folder holding the chosen PDFs, an XJustiz message
 * XML describing them, and a dispatch list. The XJustiz table is read once from the bundled JSON;
 * for the send date it gives the version in force, with its code lists and its limits on file
 * count and total size. GerichtsNachrichtSchreiben checks the input, those limits and each PDF
 * (through the pdfinfo and pdffonts tools) before copying anything. It then writes everything into
 * a hidden folder and renames it to the message's name once complete. VersandlisteAlsPdf
 * afterwards turns the list into a PDF and removes the ODT.
 */
#include "gerichtsnachricht.h"

#include "akte/datenlesen.h"
#include "basis/apperror.h"
#include "basis/dateischreiben.h"
#include "documents/berichtbauer.h"
#include "documents/dateiname.h"
#include "documents/dokumentablage.h"
#include "documents/odtpaket.h"
#include "documents/pdfexport.h"
#include "store/gerichtspost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstdio>

namespace dl = akte::datenlesen;

// ---- the table

std::optional<XJustizVersion> XJustizTabelle::am(QDate tag) const {
    // Finds the version in force on tag: the one with the latest gueltigAb not after it, and of
    // two with the same date the earlier in the list wins. With versions valid from days A and B,
    // A before B, a tag between them gives A; a tag before every date gives none.
    std::optional<XJustizVersion> beste;
    for (const XJustizVersion &v : versionen)
        if (v.gueltigAb <= tag && (!beste || beste->gueltigAb < v.gueltigAb))
            beste = v;
    return beste;
}

const XJustizVersion &XJustizTabelle::version(const QString &version) const {
    // Returns the version with exactly that name, else the one with the latest gueltigAb. front()
    // needs a non-empty table, which lesen ensures by refusing a table without versions.
    const XJustizVersion *neueste = &versionen.front();
    for (const XJustizVersion &v : versionen) {
        if (v.version == version)
            return v;
        if (neueste->gueltigAb < v.gueltigAb)
            neueste = &v;
    }
    return *neueste;
}

// Each entry of "versionen" is read in turn and named "Version 1", "Version 2", … in the texts.
// The dl helpers get the table name and that position for their messages, and a missing gueltigAb
// date or an empty list of decision classes is refused here.
XJustizTabelle XJustizTabelle::lesen(const QByteArray &json) {
    const QString tabelle = QStringLiteral("XJustiz-Versionen");
    const QJsonObject w = dl::wurzel(json, tabelle);
    XJustizTabelle t;
    const QJsonArray liste = w.value(QStringLiteral("versionen")).toArray();
    for (qsizetype i = 0; i < liste.size(); ++i) {
        const QJsonObject o = liste.at(i).toObject();
        const QString wo = QStringLiteral("Version %1").arg(i + 1);
        XJustizVersion v;
        v.version = dl::pflichtText(o, "version", tabelle, wo);
        v.gueltigAb = dl::datum(o, "gueltigAb", tabelle, wo);
        if (!v.gueltigAb.isValid())
            throw AppError(QStringLiteral("%1: %2 hat kein Datum „gueltigAb“.").arg(tabelle, wo));
        v.nachricht = dl::pflichtText(o, "nachricht", tabelle, wo);
        v.codelisteGerichte = dl::pflichtText(o, "codelisteGerichte", tabelle, wo);
        v.codelisteRollenbezeichnung = dl::pflichtText(o, "codelisteRollenbezeichnung", tabelle, wo);
        v.codelisteDokumentklasse = dl::pflichtText(o, "codelisteDokumentklasse", tabelle, wo);
        // Blank entries are dropped and the others trimmed; at least one must remain.
        for (const QJsonValue &k : o.value(QStringLiteral("dokumentklassenEntscheidung")).toArray())
            if (!k.toString().trimmed().isEmpty())
                v.dokumentklassenEntscheidung << k.toString().trimmed();
        if (v.dokumentklassenEntscheidung.isEmpty())
            throw AppError(QStringLiteral("%1: %2 nennt keine Dokumentklasse einer Entscheidung "
                                          "(„dokumentklassenEntscheidung“).")
                               .arg(tabelle, wo));
        v.quelleDokumentklassen = dl::pflichtText(o, "quelleDokumentklassen", tabelle, wo);
        // The limits are read within bounds: 1 to 100000 files, and 1 byte to 2^40 bytes.
        v.maxDateien = int(dl::ganzzahl(o, "maxDateien", 1, 100000, tabelle, wo));
        v.maxBytes = dl::ganzzahl(o, "maxBytes", 1, qint64(1) << 40, tabelle, wo);
        v.quelleGrenzen = dl::pflichtText(o, "quelleGrenzen", tabelle, wo);
        v.quelle = dl::pflichtText(o, "quelle", tabelle, wo);
        t.versionen.push_back(v);
    }
    // A table without any version is refused, which version() relies on.
    if (t.versionen.empty())
        throw AppError(QStringLiteral("%1: Die Tabelle nennt keine Version.").arg(tabelle));
    return t;
}

const XJustizTabelle &XJustizTabelle::mitgeliefert() {
    // Read from the resource on first use and kept. If reading throws, the static stays
    // uninitialised and the next call tries again, as C++ does for a local static whose
    // initialiser throws.
    static const XJustizTabelle tabelle = lesen(dl::mitgeliefert(
        QStringLiteral(":/documents/xjustiz.json"), QStringLiteral("Die mitgelieferte XJustiz-Tabelle fehlt im Programm.")));
    return tabelle;
}

// ---- checking a PDF

namespace {

// The outcome of one tool run: its standard output when ok, otherwise a German reason.
struct Lauf {
    bool ok = false;
    QByteArray ausgabe;
    QString fehler;
};

Lauf starte(const QString &programm, const QStringList &argumente, int zeitlimitMs) {
    QProcess p;
    // Output and error streams are kept apart so only standard output is parsed, and standard
    // input is the null device so the tool cannot wait for input.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(programm, argumente);
    // A start that does not succeed within the time limit is reported as the program missing.
    if (!p.waitForStarted(zeitlimitMs))
        return {false, {}, QStringLiteral("Das Programm „%1“ wurde nicht gefunden (Paket poppler-utils).").arg(programm)};
    // On timeout the process is killed and given one more second to end. The seconds in the text
    // are rounded up, so 2500 ms reads as 3.
    if (!p.waitForFinished(zeitlimitMs)) {
        p.kill();
        p.waitForFinished(1000);
        return {false, {}, QStringLiteral("„%1“ hat nicht in %2 Sekunden geantwortet.").arg(programm).arg((zeitlimitMs + 999) / 1000)};
    }
    // A crash or any non-zero exit code is taken to mean an unreadable file.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {false, {}, QStringLiteral("„%1“ kann die Datei nicht lesen; sie ist kein lesbares PDF.").arg(programm)};
    return {true, p.readAllStandardOutput(), {}};
}

} // namespace

// Returns the first reason the court would refuse the PDF, or an empty string. pdfinfo must run
// and its metadata must name PDF/A part 1 to 4. Only then is pdffonts run, and every font it lists
// must be embedded.
QString PdfFuerGerichtPruefen(const QString &pfad, int zeitlimitMs) {
    const QString name = QFileInfo(pfad).fileName();
    const Lauf info = starte(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pfad}, zeitlimitMs);
    if (!info.ok)
        return QStringLiteral("„%1“: %2").arg(name, info.fehler);
    // The PDF/A identification of the XMP metadata, as element or as attribute.
    static const QRegularExpression pdfa(QStringLiteral(R"(pdfaid:part\s*(>|=\s*["'])\s*[1-4])"));
    // Either form matches, e.g. pdfaid:part>2 or pdfaid:part='3'; a part number outside 1 to 4
    // does not.
    if (!pdfa.match(QString::fromUtf8(info.ausgabe)).hasMatch())
        return QStringLiteral("„%1“ ist kein PDF/A. Die Gerichte verlangen PDF/A; bitte das Dokument als PDF/A "
                              "speichern (in LibreOffice: Exportieren als PDF, „PDF/A“ gewählt).")
            .arg(name);
    const Lauf schriften = starte(QStringLiteral("pdffonts"), {pfad}, zeitlimitMs);
    if (!schriften.ok)
        return QStringLiteral("„%1“: %2").arg(name, schriften.fehler);
    // Columns: name, type, encoding, emb, sub, uni, object, generation. The name may
    // hold blanks, so the columns are counted from the end.
    const QList<QByteArray> zeilen = schriften.ausgabe.split('\n');
    // Index 2 skips the heading and its dashed underline. Lines with fewer than eight fields, such
    // as the empty one after the last newline, are passed over.
    for (qsizetype i = 2; i < zeilen.size(); ++i) {
        const QList<QByteArray> teile = zeilen.at(i).simplified().split(' ');
        if (teile.size() < 8)
            continue;
        // Counted from the end, the fifth field is the emb column, so blanks in the font name
        // cannot shift it; anything but "yes" there refuses the file.
        if (teile.at(teile.size() - 5) != "yes")
            return QStringLiteral("In „%1“ ist die Schrift „%2“ nicht eingebettet. Die Gerichte verlangen "
                                  "eingebettete Schriften; bitte das Dokument erneut als PDF/A speichern.")
                .arg(name, QString::fromUtf8(teile.first()));
    }
    return {};
}

// ---- the message

namespace {

// Every element of the message lies in this namespace, bound to the prefix xjustiz at the root.
const QString kNs = QStringLiteral("http://www.xjustiz.de");

// A thin wrapper on QXmlStreamWriter that appends to the byte array it is given. Each auf must be
// matched by exactly one zu, and callers use w directly for the document start, the namespace and
// attributes.
class XmlSchreiber {
public:
    explicit XmlSchreiber(QByteArray *ziel) : w(ziel) { w.setAutoFormatting(true); }
    void auf(const QString &name) { w.writeStartElement(kNs, name); }
    void zu() { w.writeEndElement(); }
    void text(const QString &name, const QString &wert) { w.writeTextElement(kNs, name, wert); }
    // A code element: its "code" child stands in no namespace.
    void code(const QString &name, const QString &listVersionID, const QString &wert) {
        auf(name);
        if (!listVersionID.isEmpty())
            w.writeAttribute(QStringLiteral("listVersionID"), listVersionID);
        w.writeTextElement(QStringLiteral("code"), wert);
        zu();
    }
    // The court as code of GDS.Gerichte inside the given choice element.
    void gericht(const QString &huelle, const QString &listVersionID, const QString &wert) {
        auf(huelle);
        code(QStringLiteral("gericht"), listVersionID, wert);
        zu();
    }
    void aktenzeichen(const QString &az) {
        auf(QStringLiteral("auswahl_aktenzeichen"));
        text(QStringLiteral("aktenzeichen.freitext"), az);
        zu();
    }
    // The forename is written only when it is not blank; the surname is always written, trimmed.
    void person(const NachrichtPerson &p) {
        auf(QStringLiteral("natuerlichePerson"));
        auf(QStringLiteral("vollerName"));
        if (!p.vorname.trimmed().isEmpty())
            text(QStringLiteral("vorname"), p.vorname.trimmed());
        text(QStringLiteral("nachname"), p.nachname.trimmed());
        zu();
        zu();
    }
    QXmlStreamWriter w;
};

// Forename and surname are joined by one blank and trimmed, so a missing forename leaves no
// leading blank.
QString vollerName(const NachrichtPerson &p) { return (p.vorname.trimmed() + QLatin1Char(' ') + p.nachname.trimmed()).trimmed(); }

} // namespace

// Writes the message for the given version. dateien and dokumentIds run in parallel: document i
// gets the name dateien[i] and the id dokumentIds[i], numbered from 1. The head holds sender,
// receiving court and case number. The basic data hold the court as instance 1 and the two
// parties, and one document entry per file follows.
QByteArray XJustizNachrichtXml(const GerichtsNachrichtEingabe &e, const XJustizVersion &v, const QString &nachrichtenId,
                               const QStringList &dateien, const QStringList &dokumentIds) {
    QByteArray xml;
    XmlSchreiber x(&xml);
    const QString az = e.aktenzeichen.trimmed();
    // The sender text falls back to the guardian's full name when no absender is given.
    const QString absender = e.absender.trimmed().isEmpty() ? vollerName(e.betreuer) : e.absender.trimmed();
    x.w.writeStartDocument();
    // Declared before the root is opened, so the prefix is bound on the root element.
    x.w.writeNamespace(kNs, QStringLiteral("xjustiz"));
    // The root element's name comes from the version table, so it follows the version in force.
    x.auf(v.nachricht);
    x.auf(QStringLiteral("nachrichtenkopf"));
    x.w.writeAttribute(QStringLiteral("xjustizVersion"), v.version);
    // The creation time is the send time in ISO form.
    x.text(QStringLiteral("erstellungszeitpunkt"), e.versandZeit.toString(Qt::ISODate));
    x.auf(QStringLiteral("absender"));
    x.auf(QStringLiteral("informationen"));
    x.auf(QStringLiteral("auswahl_kommunikationspartner"));
    x.text(QStringLiteral("sonstige"), absender);
    x.zu();
    // The sender is the guardian's role (number 2) in the basic data.
    x.auf(QStringLiteral("auswahl_verweisGrunddaten"));
    x.auf(QStringLiteral("ref.rollennummer"));
    x.text(QStringLiteral("ref.rollennummer"), QStringLiteral("2"));
    x.zu();
    x.zu();
    x.zu();
    x.text(QStringLiteral("eigeneNachrichtenID"), nachrichtenId);
    x.zu();
    x.auf(QStringLiteral("empfaenger"));
    x.auf(QStringLiteral("informationen"));
    // The receiving court here and the instance court below use the same code and the version's
    // court code list.
    x.gericht(QStringLiteral("auswahl_kommunikationspartner"), v.codelisteGerichte, e.gerichtCode.trimmed());
    x.auf(QStringLiteral("auswahl_verweisGrunddaten"));
    x.text(QStringLiteral("ref.instanznummer"), QStringLiteral("1"));
    x.zu();
    x.zu();
    x.aktenzeichen(az);
    x.zu();
    x.auf(QStringLiteral("herstellerinformation"));
    x.text(QStringLiteral("nameDesProdukts"), QStringLiteral("Kuravio"));
    x.text(QStringLiteral("herstellerDesProdukts"), QStringLiteral("Kuravio-Projekt"));
    x.text(QStringLiteral("version"), e.programmVersion.isEmpty() ? QStringLiteral("unbekannt") : e.programmVersion);
    x.zu();
    x.zu(); // nachrichtenkopf

    x.auf(QStringLiteral("grunddaten"));
    x.auf(QStringLiteral("verfahrensdaten"));
    x.auf(QStringLiteral("instanzdaten"));
    x.text(QStringLiteral("instanznummer"), QStringLiteral("1"));
    x.gericht(QStringLiteral("auswahl_instanzbehoerde"), v.codelisteGerichte, e.gerichtCode.trimmed());
    x.auf(QStringLiteral("aktenzeichen"));
    x.aktenzeichen(az);
    x.zu();
    x.auf(QStringLiteral("verfahrensgegenstand"));
    x.text(QStringLiteral("gegenstand"), QStringLiteral("Betreuungssache"));
    x.zu();
    x.zu(); // instanzdaten
    // GDS.Rollenbezeichnung: 040 Betroffene(r), 037 Betreuer(in), who acts for role 1.
    const struct {
        const NachrichtPerson &person;
        const char *rolle;
    } beteiligte[] = {{e.betreuter, "040"}, {e.betreuer, "037"}};
    // Party 1 is the ward and party 2 the guardian, and each has the same role and party number.
    // Only the guardian's role carries a reference to role number 1, and the head's sender points
    // at role number 2.
    for (int i = 0; i < 2; ++i) {
        const QString nummer = QString::number(i + 1);
        x.auf(QStringLiteral("beteiligung"));
        x.auf(QStringLiteral("rolle"));
        x.text(QStringLiteral("rollennummer"), nummer);
        x.code(QStringLiteral("rollenbezeichnung"), v.codelisteRollenbezeichnung, QLatin1String(beteiligte[i].rolle));
        if (i == 1) {
            x.auf(QStringLiteral("referenz"));
            x.text(QStringLiteral("ref.rollennummer"), QStringLiteral("1"));
            x.zu();
        }
        x.zu();
        x.auf(QStringLiteral("beteiligter"));
        x.text(QStringLiteral("beteiligtennummer"), nummer);
        x.auf(QStringLiteral("auswahl_beteiligter"));
        x.person(beteiligte[i].person);
        x.zu();
        x.zu();
        x.zu();
    }
    x.zu(); // verfahrensdaten
    x.zu(); // grunddaten

    x.auf(QStringLiteral("schriftgutobjekte"));
    // One document entry per file, numbered from 1 in the order given.
    for (qsizetype i = 0; i < dateien.size(); ++i) {
        x.auf(QStringLiteral("dokument"));
        x.auf(QStringLiteral("identifikation"));
        x.text(QStringLiteral("id"), dokumentIds.at(i));
        x.text(QStringLiteral("nummerImUebergeordnetenContainer"), QString::number(i + 1));
        x.zu();
        x.auf(QStringLiteral("xjustiz.fachspezifischeDaten"));
        // GDS.Dokumentklasse 015 "Schreiben".
        x.code(QStringLiteral("dokumentklasse"), v.codelisteDokumentklasse, QStringLiteral("015"));
        x.auf(QStringLiteral("datei"));
        x.text(QStringLiteral("dateiname"), dateien.at(i));
        // GDS.Bestandteiltyp 001 "Original" (an enumeration of the schema: no list version).
        x.code(QStringLiteral("bestandteil"), {}, QStringLiteral("001"));
        x.zu();
        x.zu();
        x.zu();
    }
    x.zu(); // schriftgutobjekte
    x.zu(); // root
    x.w.writeEndDocument();
    return xml;
}

namespace {

// German digit grouping, e.g. 1234567 reads "1.234.567".
QString deutscheZahl(qint64 n) { return QLocale(QLocale::German, QLocale::Germany).toString(n); }

// A fresh random UUID without braces, used for the message and for each document.
QString neueId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// What refuses the message before anything is read; "" when nothing does.
QString eingabeFehler(const GerichtsNachrichtEingabe &e) {
    // The checks run in this order, and the first that fails gives the text. They require a court
    // code that is present and valid, a case number of which GerichtsNamensTeil keeps something,
    // both surnames, the sender being the author, and at least one PDF.
    if (e.gerichtCode.trimmed().isEmpty())
        return QStringLiteral("Für das Gericht „%1“ ist keine Gerichtskennung (Codeliste GDS.Gerichte) eingetragen. "
                              "Ohne sie kann keine Nachricht an das Gericht geschrieben werden.")
            .arg(e.gerichtName.trimmed());
    if (const QString f = GerichtsKennungFehler(e.gerichtCode); !f.isEmpty())
        return QStringLiteral("Gericht „%1“: %2").arg(e.gerichtName.trimmed(), f);
    if (GerichtsNamensTeil(e.aktenzeichen).isEmpty())
        return QStringLiteral("Ohne Aktenzeichen des Gerichts kann keine Nachricht geschrieben werden.");
    if (e.betreuter.nachname.trimmed().isEmpty() || e.betreuer.nachname.trimmed().isEmpty())
        return QStringLiteral("Die Nachricht braucht die Namen der betreuten Person und der Betreuerin oder des Betreuers.");
    // Without absenderIstVerfasser nothing can be sent here, whatever else is given.
    if (!e.absenderIstVerfasser)
        return QStringLiteral("Ohne qualifizierte elektronische Signatur darf nur die verantwortende Person ein "
                              "Dokument aus ihrem eigenen Postfach einreichen (§ 130a Abs. 3 ZPO). Diese Dokumente "
                              "stammen von einer anderen Person: Sie brauchen eine qualifizierte elektronische "
                              "Signatur und können hier nicht versandt werden.");
    if (e.pdfDateien.isEmpty())
        return QStringLiteral("Es ist kein Dokument für die Nachricht gewählt.");
    return {};
}

// Writes the dispatch list as an A4 ODT: court, case number, ward, time, version and message id,
// then each file with its size, then the total. r.dateien and r.groessen must run in parallel, and
// the sizes are those of the copied files.
void schreibeVersandliste(const QString &pfad, const GerichtsNachrichtEingabe &e, const GerichtsNachrichtErgebnis &r) {
    QString body = BA_OdtAbsatz(QStringLiteral("Versandliste"), QStringLiteral("BA_Title"));
    body += BA_OdtAbsatz(QStringLiteral("Gericht: %1 (%2)").arg(e.gerichtName.trimmed(), e.gerichtCode.trimmed()),
                         QStringLiteral("BA_Normal"));
    body += BA_OdtAbsatz(QStringLiteral("Aktenzeichen: %1").arg(e.aktenzeichen.trimmed()), QStringLiteral("BA_Normal"));
    body += BA_OdtAbsatz(QStringLiteral("Betroffene Person: %1").arg(vollerName(e.betreuter)), QStringLiteral("BA_Normal"));
    body += BA_OdtAbsatz(QStringLiteral("Erstellt am %1, XJustiz %2, Nachrichten-ID %3")
                             .arg(e.versandZeit.toString(QStringLiteral("dd.MM.yyyy HH:mm")), r.xjustizVersion,
                                  r.nachrichtenId),
                         QStringLiteral("BA_Small"));
    body += BA_OdtAbsatz(QStringLiteral("Dateien"), QStringLiteral("BA_Heading"));
    qint64 summe = 0;
    for (qsizetype i = 0; i < r.dateien.size(); ++i) {
        body += BA_OdtAbsatz(QStringLiteral("%1 – %2 Bytes").arg(r.dateien.at(i), deutscheZahl(r.groessen.at(i))),
                             QStringLiteral("BA_Normal"));
        summe += r.groessen.at(i);
    }
    body += BA_OdtAbsatz(QStringLiteral("Gesamt: %1 Dateien, %2 Bytes")
                             .arg(deutscheZahl(r.dateien.size()), deutscheZahl(summe)),
                         QStringLiteral("BA_Info"));
    BA_CreateOdtA4(pfad, body);
}

} // namespace

// Runs every check before anything is written. Each refusal returns r as filled so far, with
// fehler set. Only the file count and size limits set aufteilenHilft, since splitting the message
// can cure just those.
GerichtsNachrichtErgebnis GerichtsNachrichtSchreiben(const GerichtsNachrichtEingabe &e) {
    GerichtsNachrichtErgebnis r;
    auto abgelehnt = [&r](const QString &grund, bool aufteilen = false) {
        r.fehler = grund;
        r.aufteilenHilft = aufteilen;
        return r;
    };
    if (const QString f = eingabeFehler(e); !f.isEmpty())
        return abgelehnt(f);
    const QDate tag = e.versandZeit.date();
    std::optional<XJustizVersion> v;
    // Reading the bundled table can throw on first use, and its text then becomes the refusal.
    try {
        v = XJustizTabelle::mitgeliefert().am(tag);
    } catch (const AppError &fehler) {
        return abgelehnt(fehler.text());
    }
    // A send date before every version's gueltigAb finds none.
    if (!v)
        return abgelehnt(QStringLiteral("Für den %1 ist keine XJustiz-Version hinterlegt, die die Gerichte annehmen.")
                             .arg(tag.toString(QStringLiteral("dd.MM.yyyy"))));
    r.xjustizVersion = v->version;

    const qsizetype anzahl = e.pdfDateien.size();
    if (anzahl > v->maxDateien)
        return abgelehnt(QStringLiteral("Eine Nachricht an das Gericht darf höchstens %1 Dateien enthalten; gewählt "
                                        "sind %2. Bitte die Dokumente auf mehrere Nachrichten aufteilen.")
                             .arg(deutscheZahl(v->maxDateien), deutscheZahl(anzahl)),
                         true);
    qint64 summe = 0;
    // Each file must be a regular file that is not a symlink and must end in .pdf in any letter
    // case. Sizes are summed and kept per file.
    for (const QString &pfad : e.pdfDateien) {
        const QFileInfo fi(pfad);
        if (!fi.isFile() || fi.isSymLink())
            return abgelehnt(QStringLiteral("Das Dokument „%1“ ist nicht (mehr) vorhanden.").arg(pfad));
        if (fi.suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0)
            return abgelehnt(QStringLiteral("„%1“ ist kein PDF. An das Gericht gehen nur PDF-Dateien.").arg(fi.fileName()));
        summe += fi.size();
        r.groessen << fi.size();
    }
    // The limit is in bytes, but the text gives it in whole MB of 1000000 bytes, so 60000000 reads
    // as 60.
    if (summe > v->maxBytes)
        return abgelehnt(QStringLiteral("Eine Nachricht an das Gericht darf höchstens %1 MB umfassen; die gewählten "
                                        "Dokumente umfassen %2 Bytes. Bitte die Dokumente auf mehrere Nachrichten "
                                        "aufteilen.")
                             .arg(deutscheZahl(v->maxBytes / 1000000), deutscheZahl(summe)),
                         true);
    // The PDF tools run only once the cheaper checks have passed, and the first refused file ends
    // the call.
    for (const QString &pfad : e.pdfDateien)
        if (const QString f = PdfFuerGerichtPruefen(pfad); !f.isEmpty())
            return abgelehnt(f);

    // "01_", "02_", … in the order chosen; the numbers keep the names apart.
    const int stellen = std::max(2, int(QString::number(anzahl).size()));
    // The prefix is at least two digits wide, and wider for larger counts: 5 files give 01_ to
    // 05_, 120 files give 001_ to 120_. Each prefixed name then goes through GerichtsDateiName.
    for (qsizetype i = 0; i < anzahl; ++i)
        r.dateien << GerichtsDateiName(QStringLiteral("%1_%2")
                                           .arg(i + 1, stellen, 10, QLatin1Char('0'))
                                           .arg(QFileInfo(e.pdfDateien.at(i)).fileName()));
    // The ids are made only after every check has passed.
    r.nachrichtenId = neueId();
    for (qsizetype i = 0; i < anzahl; ++i)
        r.dokumentIds << neueId();

    try {
        // Messages live in a private folder, Gerichtspost, under the data folder.
        const QString post = QDir(e.datenOrdner).filePath(QStringLiteral("Gerichtspost"));
        ErstellePrivatenOrdner(post);
        // The folder name is send date, case number and kind, each passed through
        // GerichtsNamensTeil, with the whole cut to kGerichtsDateiNameMax.
        const QString name = GerichtsNamensTeil(tag.toString(Qt::ISODate) + QLatin1Char('_')
                                                + GerichtsNamensTeil(e.aktenzeichen) + QLatin1Char('_')
                                                + GerichtsNamensTeil(e.art))
                                 .left(kGerichtsDateiNameMax);
        QString ordner = QDir(post).filePath(name);
        // A name already taken, even by a dangling symlink, gets _2, _3, … until a free one is
        // found.
        for (int n = 2; QFileInfo::exists(ordner) || QFileInfo(ordner).isSymLink(); ++n)
            ordner = QDir(post).filePath(QStringLiteral("%1_%2").arg(name).arg(n));
        // Written under a hidden name and renamed when whole: a folder with the
        // message's name is never half a message, also after a crash.
        const QString entstehend = QDir(post).filePath(QLatin1Char('.') + QFileInfo(ordner).fileName() +
                                                       QStringLiteral(".unfertig"));
        // A staging folder left over from an earlier run is removed first, unless it is a symlink.
        if (QFileInfo::exists(entstehend) && !QFileInfo(entstehend).isSymLink())
            QDir(entstehend).removeRecursively();
        ErstellePrivatenOrdner(entstehend);
        // Set before any file is written, so the catch below removes the staging folder on
        // failure.
        r.ordner = entstehend;
        const QDir ziel(entstehend);
        for (qsizetype i = 0; i < anzahl; ++i) {
            QFile quelle(e.pdfDateien.at(i));
            if (!quelle.open(QIODevice::ReadOnly))
                throw AppError(QStringLiteral("Das Dokument „%1“ kann nicht gelesen werden.").arg(e.pdfDateien.at(i)));
            const QByteArray inhalt = quelle.readAll();
            // The stored size is replaced by the number of bytes actually copied, so the list and
            // the XML match what lies in the folder.
            SchreibeDateiGanz(ziel.filePath(r.dateien.at(i)), inhalt, Dateirechte::NurBesitzer, Vorhandene::Behalten);
            r.groessen[i] = inhalt.size();
        }
        r.xmlPfad = ziel.filePath(QStringLiteral("xjustiz_nachricht.xml"));
        SchreibeDateiGanz(r.xmlPfad, XJustizNachrichtXml(e, *v, r.nachrichtenId, r.dateien, r.dokumentIds),
                          Dateirechte::NurBesitzer, Vorhandene::Behalten);
        r.versandlisteOdt = ziel.filePath(QStringLiteral("Versandliste.odt"));
        // Written after the copies, so the list shows the copied sizes.
        schreibeVersandliste(r.versandlisteOdt, e, r);
        DateiNurFuerBesitzer(r.versandlisteOdt);
        // A single rename of the whole folder, so the message appears under its final name only
        // once complete.
        if (::rename(QFile::encodeName(entstehend).constData(), QFile::encodeName(ordner).constData()) != 0)
            throw AppError(QStringLiteral("Der Ordner der Nachricht „%1“ kann nicht angelegt werden.").arg(ordner));
        // The paths in the result are moved over to the final folder.
        r.ordner = ordner;
        r.xmlPfad = QDir(ordner).filePath(QStringLiteral("xjustiz_nachricht.xml"));
        r.versandlisteOdt = QDir(ordner).filePath(QStringLiteral("Versandliste.odt"));
    } catch (const AppError &fehler) {
        // A half-written message must not be sent: its folder goes.
        if (!r.ordner.isEmpty())
            QDir(r.ordner).removeRecursively();
        // On failure the caller gets a fresh result holding only the reason: no names, ids or
        // sizes, and geschrieben stays false.
        GerichtsNachrichtErgebnis leer;
        leer.fehler = fehler.text();
        return leer;
    }
    r.geschrieben = true;
    return r;
}

// Converts the dispatch list to PDF asynchronously through PdfAusOdtErstellen. On success the ODT
// is deleted and fertig gets an empty string; otherwise the ODT stays and fertig gets the reason.
void VersandlisteAlsPdf(const GerichtsNachrichtErgebnis &ergebnis, std::function<void(const QString &grund)> fertig) {
    const QString odt = ergebnis.versandlisteOdt;
    PdfAusOdtErstellen(odt, [odt, fertig](const PdfErgebnis &pdf) {
        if (pdf.erstellt)
            QFile::remove(odt);
        fertig(pdf.erstellt ? QString() : pdf.grund);
    });
}
