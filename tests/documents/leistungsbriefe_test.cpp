// Letters from the case file: placeholders filled with escaped values, unknown or split
// placeholders named instead of printed, the guardian's templates read as archives
// from outside, and the certificate copied beside the letter.
#include "documents/leistungsbriefe.h"

#include "basis/apperror.h"
#include "basis/zipfile.h"
#include "documents/briefsatz.h"
#include "documents/odtpaket.h"
#include "qstringprint.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Builds one fixed set of letter data. The ward's surname holds an apostrophe, an ampersand and
// angle brackets, so every template shows whether these reach the XML escaped. The recipient
// address holds a newline, so every template shows whether it becomes a line break.
leistungsbrief::Briefdaten daten() {
    leistungsbrief::Briefdaten d;
    d.kopf.betreute.vorname = "Jörg";
    d.kopf.betreute.nachname = "O'Neil & <Söhne>";
    d.kopf.betreute.geburtstag = QDate(1950, 4, 1);
    d.kopf.betreuer.vorname = "Petra";
    d.kopf.betreuer.nachname = "Pohl";
    d.kopf.gericht.name = "Amtsgericht Köln";
    d.kopf.gericht.nzs = "51 XVII 12/26";
    d.kopf.gericht.betreuungSeit = QDate(2026, 2, 2);
    d.aufgabenkreise = {"Vermögenssorge", "Behördenangelegenheiten"};
    // The three recipient fields are the name, a two-line address and the recipient's reference.
    // The tests read the reference back after "Ihr Zeichen" and set it through aktenzeichen.
    d.empfaenger = {"Stadt Köln – Sozialamt", "Willy-Brandt-Platz 2\n50679 Köln", "50-123/26"};
    d.heute = QDate(2026, 3, 10);
    return d;
}

// Turns filled content.xml back into readable text. Line-break elements become newlines first,
// because the following step strips every remaining tag and would otherwise drop them. After that,
// the four entities the tests look for are unescaped.
QString text(const QString &inhalt) {
    QString t = inhalt;
    t.replace("<text:line-break/>", "\n");
    t.remove(QRegularExpression("<[^>]*>"));
    return t.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&apos;", "'");
}

// A template as the guardian's office program would save it.
QString vorlageDatei(const QString &ordner, const QString &name, const QString &koerper) {
    const QString pfad = QDir(ordner).filePath(name);
    // Only the office and text prefixes are declared, because the template bodies in these tests
    // use no others.
    brief::schreiben(brief::Form::Brief, pfad, brief::inhalt(brief::Form::Brief, {"office", "text"}, "", koerper));
    return pfad;
}

} // namespace

// Every built-in template is filled with the same data, from index 0 up to the number of titles.
// Each result must have no "{{" left, the name escaped, a content part that passes the part check,
// the address's newline kept as a line break, and the recipient's reference printed.
TEST(Leistungsbriefe, BuiltInTemplatesFilledWithEscapedValues) {
    for (int v = 0; v < leistungsbrief::vorlagenTitel().size(); ++v) {
        // The list passed here names the enclosures; the appointment notice later prints each one
        // after a dash, as the last check of this test shows.
        const auto vorlage = leistungsbrief::eigeneVorlage(leistungsbrief::Vorlage(v), {"Bestellungsurkunde"});
        const leistungsbrief::Ausgefuellt a = leistungsbrief::ausfuellen(vorlage, daten());
        ASSERT_TRUE(a.ok()) << qPrintable(a.fehler);
        EXPECT_FALSE(a.inhalt.contains("{{")) << qPrintable(vorlage.name);
        // "Jörg O'Neil & <Söhne>" must appear with &apos;, &amp;, &lt; and &gt;, and the first
        // name and surname are joined by one space.
        EXPECT_TRUE(a.inhalt.contains("Jörg O&apos;Neil &amp; &lt;Söhne&gt;")) << qPrintable(vorlage.name);
        EXPECT_NO_THROW(OdtTeilPruefen("content.xml", a.inhalt)) << qPrintable(vorlage.name);
        EXPECT_TRUE(text(a.inhalt).contains("Willy-Brandt-Platz 2\n50679 Köln")) << qPrintable(vorlage.name);
        EXPECT_TRUE(text(a.inhalt).contains("Ihr Zeichen: 50-123/26")) << qPrintable(vorlage.name);
    }
    const QString anzeige = text(leistungsbrief::ausfuellen(
        leistungsbrief::eigeneVorlage(leistungsbrief::Vorlage::Bestellungsanzeige, {"Bestellungsurkunde"}), daten()).inhalt);
    // The appointment date 2026-02-02 is printed as 02.02.2026 together with the court's name and
    // file number. The two duties come out on separate lines.
    EXPECT_TRUE(anzeige.contains("mit Beschluss vom 02.02.2026 (Amtsgericht Köln, Aktenzeichen 51 XVII 12/26)")) << qPrintable(anzeige);
    EXPECT_TRUE(anzeige.contains("Vermögenssorge\nBehördenangelegenheiten")) << qPrintable(anzeige);
    EXPECT_TRUE(anzeige.contains("– Bestellungsurkunde")) << qPrintable(anzeige);
}

TEST(Leistungsbriefe, UnknownOrSplitPlaceholderNamedNeverPrinted) {
    const QTemporaryDir tmp;
    // The second case shows that blanks inside braces, as in "{{ Betreuter }}", are accepted: only
    // Foo and Bar are reported, each once and in first-seen order. The third case shows that a
    // placeholder split by markup is quoted with the markup removed.
    const struct {
        const char *koerper, *erwartet;
    } faelle[] = {
        {"<text:p>Kundennummer: {{Kundennummer}} für {{Betreuter}}</text:p>", "den unbekannten Platzhalter {{Kundennummer}}"},
        {"<text:p>{{ Betreuter }} und {{Foo}} und {{Bar}} und {{Foo}}</text:p>", "die unbekannten Platzhalter {{Foo}}, {{Bar}}."},
        {"<text:p>An {{Betreu<text:span>ter}}</text:span></text:p>", "unvollständigen Platzhalter bei „An {{Betreuter}}"},
        {"<text:p>An {{Betreuter}</text:p>", "unvollständigen Platzhalter"},
    };
    for (const auto &f : faelle) {
        const leistungsbrief::Vorlagentext v{"Meine Vorlage", brief::inhalt(brief::Form::Brief, {"office", "text"}, "", f.koerper), {}};
        // schreiben reports the problem in fehler with an empty path instead of throwing. The
        // check after the loop confirms that no file reached the target folder.
        const leistungsbrief::Brief b = leistungsbrief::schreiben(v, daten(), tmp.path(), "Brief");
        EXPECT_TRUE(b.fehler.contains("Die Vorlage „Meine Vorlage“ enthält")) << qPrintable(b.fehler);
        EXPECT_TRUE(b.fehler.contains(f.erwartet)) << qPrintable(b.fehler);
        EXPECT_TRUE(b.pfad.isEmpty());
    }
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files).isEmpty());

    // Braces in a value are the value's, not a broken placeholder of the template.
    leistungsbrief::Briefdaten d = daten();
    // A value that itself contains braces, here "AZ {{17}}", must come out as it stands and must
    // not be reported as a broken placeholder.
    d.empfaenger.aktenzeichen = "AZ {{17}}";
    const leistungsbrief::Vorlagentext v{"Meine Vorlage",
                                         brief::inhalt(brief::Form::Brief, {"office", "text"}, "",
                                                       "<text:p>Ihr Zeichen {{AktenzeichenEmpfaenger}}</text:p>"),
                                         {}};
    const leistungsbrief::Ausgefuellt a = leistungsbrief::ausfuellen(v, d);
    ASSERT_TRUE(a.ok()) << qPrintable(a.fehler);
    EXPECT_TRUE(a.inhalt.contains("Ihr Zeichen AZ {{17}}"));

    // The letterhead and footer of a template live in its styles: filled and checked alike.
    leistungsbrief::Vorlagentext kopf = v;
    // The guardian's address is empty in this data, so "{{Betreuer}}, {{BetreuerAnschrift}}"
    // becomes "Petra Pohl, " with nothing after the comma.
    kopf.stile = "<style:footer><text:p>{{Betreuer}}, {{BetreuerAnschrift}}</text:p></style:footer>";
    const leistungsbrief::Ausgefuellt k = leistungsbrief::ausfuellen(kopf, d);
    ASSERT_TRUE(k.ok()) << qPrintable(k.fehler);
    EXPECT_EQ(k.stile, "<style:footer><text:p>Petra Pohl, </text:p></style:footer>");
    // An unknown placeholder in the header is reported exactly like one in the body.
    kopf.stile = "<style:header><text:p>{{Briefkopf}}</text:p></style:header>";
    EXPECT_TRUE(leistungsbrief::ausfuellen(kopf, d).fehler.contains("den unbekannten Platzhalter {{Briefkopf}}"));
}

TEST(Leistungsbriefe, OwnTemplateReadAndWrittenWithItsStylesAndCertificate) {
    const QTemporaryDir tmp;
    const QString ordner = QDir(tmp.path()).filePath("Vorlagen");
    QDir().mkpath(ordner);
    vorlageDatei(ordner, "Kontoanfrage.odt", "<text:p>Konto von {{Betreuter}}, Ihr Zeichen {{AktenzeichenEmpfaenger}}</text:p>");
    // Opening the file for writing creates it empty. The folder listing must skip this
    // non-template file and return only the one template.
    QFile(QDir(ordner).filePath("notiz.txt")).open(QIODevice::WriteOnly);
    const QStringList liste = leistungsbrief::vorlagenImOrdner(ordner);
    ASSERT_EQ(liste.size(), 1);
    const leistungsbrief::Vorlagentext v = leistungsbrief::vorlageLesen(liste[0]);
    // The template's name is its file name without the extension, and its styles part is read
    // along with the body.
    EXPECT_EQ(v.name, "Kontoanfrage");
    EXPECT_FALSE(v.stile.isEmpty());

    // The certificate is saved with an upper-case ".PDF" extension. The copy is expected as
    // "<letter>_Anlage_Bestellungsurkunde.pdf" in lower case.
    const QString urkunde = QDir(tmp.path()).filePath("urkunde.PDF");
    QFile u(urkunde);
    ASSERT_TRUE(u.open(QIODevice::WriteOnly));
    u.write("%PDF-1.4 Urkunde");
    u.close();
    const QString ziel = QDir(tmp.path()).filePath("Briefe");
    // The folder "Briefe" does not exist before this call, yet the letter must land in it as
    // "Kontoanfrage_Bank.odt".
    const leistungsbrief::Brief b = leistungsbrief::schreiben(v, daten(), ziel, "Kontoanfrage_Bank", urkunde);
    ASSERT_TRUE(b.ok()) << qPrintable(b.fehler);
    EXPECT_EQ(QFileInfo(b.pfad).fileName(), "Kontoanfrage_Bank.odt");
    const ZipReader zip(b.pfad);
    EXPECT_TRUE(text(QString::fromUtf8(zip.read("content.xml"))).contains("Konto von Jörg O'Neil & <Söhne>, Ihr Zeichen 50-123/26"));
    EXPECT_EQ(QFileInfo(b.anlagePfad).fileName(), "Kontoanfrage_Bank_Anlage_Bestellungsurkunde.pdf");
    QFile kopie(b.anlagePfad);
    ASSERT_TRUE(kopie.open(QIODevice::ReadOnly));
    // The certificate copy must match the original byte for byte.
    EXPECT_EQ(kopie.readAll(), "%PDF-1.4 Urkunde");
}

// Each hand-made archive must be refused with an AppError. The message says the template is not
// used and gives the reason: a spreadsheet media type, too many entries, a document type
// declaration with an entity, or an entry path that leaves the archive.
TEST(Leistungsbriefe, TemplatesFromOutsideCheckedAsArchives) {
    const QTemporaryDir tmp;
    const auto zipMit = [&](const QString &name, const QList<QPair<QString, QByteArray>> &eintraege) {
        const QString pfad = QDir(tmp.path()).filePath(name);
        ZipWriter w(pfad);
        for (const auto &e : eintraege)
            w.addBytes(e.first, e.second, ZipMethod::Deflated);
        w.close();
        return pfad;
    };
    const QByteArray odt = kOdtMimetype.toLatin1();
    QList<QPair<QString, QByteArray>> viele{{"mimetype", odt}, {"content.xml", "<x/>"}};
    // The 300 pictures plus mimetype and content.xml make 302 entries, which is above the limit of
    // 200 named in the error.
    for (int i = 0; i < 300; ++i)
        viele.append({QString("Pictures/%1.png").arg(i), "x"});
    const struct {
        QString pfad;
        const char *grund;
    } faelle[] = {
        {zipMit("tabelle.odt", {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", "<x/>"}}),
         "kein OpenDocument-Textdokument"},
        {zipMit("viele.odt", viele), "mehr als 200 Einträge"},
        {zipMit("entity.odt", {{"mimetype", odt}, {"content.xml", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><x>&a;</x>"}}),
         "Dokumenttyp-Deklaration"},
        {zipMit("pfad.odt", {{"mimetype", odt}, {"../content.xml", "<x/>"}}), "unzulässigen Eintrag"},
    };
    for (const auto &f : faelle) {
        try {
            leistungsbrief::vorlageLesen(f.pfad);
            // Reached only when vorlageLesen accepted an archive it should have refused.
            ADD_FAILURE() << qPrintable(f.pfad);
        } catch (const AppError &e) {
            EXPECT_TRUE(QString(e.what()).contains("wird nicht verwendet")) << e.what();
            EXPECT_TRUE(QString(e.what()).contains(f.grund)) << e.what();
        }
    }
}
