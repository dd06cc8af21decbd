// The message for the court's mailbox: the folder with its numbered PDF/A files,
// the XJustiz message (validated against the official schemas), the dispatch list,
// and what refuses a message before anything is written.
#include "documents/gerichtsnachricht.h"
#include "documents/office.h"

#include "qstringprint.h"
#include "testsupport.h"

#include "basis/zipfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QLocale>
#include <QSet>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "xmlpruefung.h"

namespace {

QString daten(const QString &name) { return testsupport::testDataDir() + "/xjustiz/" + name; }

// xmllint's verdict: "" when the message validates against the copied schemas.
QString schemaFehler(const QString &xml) {
    // Only a normal exit with code 0 counts as valid; a crash or a nonzero code returns xmllint's
    // error output, and --nonet keeps xmllint from fetching anything over the network.
    QProcess p;
    p.start("xmllint", {"--noout", "--nonet", "--schema", daten("3.6.2/xjustiz_0005_nachrichten_3_2.xsd"), xml});
    if (!p.waitForFinished(60000))
        return "xmllint antwortet nicht";
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return {};
    return QString::fromUtf8(p.readAllStandardError());
}

// The texts of all elements with this local name, in order.
QStringList elementTexte(const QByteArray &xml, const QString &name) {
    // r.name() is the local name, so prefixed elements such as xjustiz:dateiname match too;
    // IncludeChildElements joins the text of nested children instead of stopping with an error on
    // them.
    QStringList out;
    QXmlStreamReader r(xml);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == name)
            out << r.readElementText(QXmlStreamReader::IncludeChildElements);
    return out;
}

class GerichtsNachricht : public ::testing::Test {
protected:
    // Each test starts from a new folder with two copies of one PDF/A under the same file name, so
    // only the numbering can tell them apart.
    void SetUp() override {
        ordner = testsupport::freshDir("gerichtsnachricht");
        dokumente = ordner + "/Dokumente";
        QDir().mkpath(dokumente);
        // Two documents of one name and one with blanks: the numbers keep them apart.
        QDir().mkpath(dokumente + "/a");
        QFile::copy(daten("pdfa_mit_schrift.pdf"), dokumente + "/Jahresbericht 2026.pdf");
        QFile::copy(daten("pdfa_mit_schrift.pdf"), dokumente + "/a/Jahresbericht 2026.pdf");
        e.datenOrdner = ordner + "/Daten";
        e.gerichtName = "Amtsgericht Köln";
        e.gerichtCode = "R3306";
        e.aktenzeichen = "XVII 123/26";
        e.art = "Jahresbericht";
        e.betreuter = {"Erika", "Mustermann"};
        e.betreuer = {"Jana", "Beispiel"};
        e.absender = "Jana Beispiel, Berufsbetreuerin";
        e.pdfDateien = {dokumente + "/Jahresbericht 2026.pdf", dokumente + "/a/Jahresbericht 2026.pdf"};
        // A fixed offset of 7200 seconds, that is UTC+2; the XML timestamp checked below must keep
        // it as +02:00.
        e.versandZeit = QDateTime(QDate(2026, 5, 4), QTime(10, 15), QTimeZone(7200));
        e.programmVersion = "2026.1";
    }
    // Hidden entries are listed as well, so a half-written hidden folder also counts as something
    // written.
    QStringList gesendet() const {
        return QDir(e.datenOrdner + "/Gerichtspost").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    QString ordner, dokumente;
    GerichtsNachrichtEingabe e;
};

TEST_F(GerichtsNachricht, WritesAValidMessageFolder) {
    const GerichtsNachrichtErgebnis r = GerichtsNachrichtSchreiben(e);
    ASSERT_TRUE(r.geschrieben) << r.fehler.toStdString();
    // The folder name joins the dispatch date, the file number with the blank as underscore and
    // the slash as hyphen ("XVII 123/26" becomes "XVII_123-26"), and e.art.
    EXPECT_EQ(r.ordner, e.datenOrdner + "/Gerichtspost/2026-05-04_XVII_123-26_Jahresbericht");
    // Each file gets a two-digit position prefix and its blanks become underscores; without the
    // prefix both would be "Jahresbericht_2026.pdf".
    EXPECT_EQ(r.dateien, (QStringList{"01_Jahresbericht_2026.pdf", "02_Jahresbericht_2026.pdf"}));
    EXPECT_EQ(QDir(r.ordner).entryList(QDir::Files, QDir::Name),
              (QStringList{"01_Jahresbericht_2026.pdf", "02_Jahresbericht_2026.pdf", "Versandliste.odt",
                           "xjustiz_nachricht.xml"}));
    // 0x0077 covers every group and other bit of Qt's permission flags, so the folder must be
    // closed to everyone but its owner.
    EXPECT_EQ(QFile::permissions(r.ordner).toInt() & 0x0077, 0);
    for (const QString &f : QDir(r.ordner).entryList(QDir::Files)) {
        SCOPED_TRACE(f.toStdString());
        // For a file owned by the user running the test, Qt sets the User flags alongside the
        // Owner ones; no execute, group or other bit may appear.
        EXPECT_EQ(QFile::permissions(r.ordner + "/" + f), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ReadUser | QFileDevice::WriteUser);
    }
    EXPECT_EQ(testsupport::readAll(r.ordner + "/02_Jahresbericht_2026.pdf"), testsupport::readAll(daten("pdfa_mit_schrift.pdf")));

    EXPECT_EQ(schemaFehler(r.xmlPfad), "");
    const QByteArray xml = testsupport::readAll(r.xmlPfad);
    // File names and IDs in the XML must equal the result's lists in the same order, which ties
    // each XML entry to its numbered file.
    EXPECT_EQ(elementTexte(xml, "dateiname"), r.dateien);
    EXPECT_EQ(elementTexte(xml, "eigeneNachrichtenID"), QStringList{r.nachrichtenId});
    EXPECT_EQ(elementTexte(xml, "id"), r.dokumentIds);
    // A lower-case version-4 UUID: the third group starts with 4 and the fourth with 8, 9, a or b.
    const QRegularExpression uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    QSet<QString> ids{r.nachrichtenId};
    for (const QString &id : r.dokumentIds) {
        EXPECT_TRUE(uuid.match(id).hasMatch()) << id.toStdString();
        ids.insert(id);
    }
    // One message ID and two document IDs make a set of three only if no two coincide.
    EXPECT_EQ(ids.size(), 3);
    // The expected codes in document order: the court code twice, then six further codes.
    EXPECT_EQ(elementTexte(xml, "code"), (QStringList{"R3306", "R3306", "040", "037", "015", "001", "015", "001"}));
    EXPECT_EQ(elementTexte(xml, "aktenzeichen.freitext"), (QStringList{"XVII 123/26", "XVII 123/26"}));
    EXPECT_EQ(elementTexte(xml, "nachname"), (QStringList{"Mustermann", "Beispiel"}));
    EXPECT_TRUE(xml.contains("xjustizVersion=\"3.6.2\""));
    // The creation time is the dispatch time with its offset, 10:15 at +02:00, not converted to
    // UTC.
    EXPECT_TRUE(xml.contains("<xjustiz:erstellungszeitpunkt>2026-05-04T10:15:00+02:00<"));

    // The dispatch list names court, file number, each file with its size and the total.
    EXPECT_EQ(testsupport::odtXmlFehler(r.versandlisteOdt), "");
    const QString liste = QString::fromUtf8(ZipReader(r.versandlisteOdt).read("content.xml"));
    const qint64 groesse = QFileInfo(daten("pdfa_mit_schrift.pdf")).size();
    // The German locale groups thousands with a dot, so a size of 12345 bytes reads "12.345".
    const QString bytes = QLocale(QLocale::German).toString(groesse);
    for (const QString &teil : {QString("Amtsgericht Köln (R3306)"), QString("Aktenzeichen: XVII 123/26"),
                                "01_Jahresbericht_2026.pdf – " + bytes + " Bytes",
                                "02_Jahresbericht_2026.pdf – " + bytes + " Bytes",
                                "Gesamt: 2 Dateien, " + QLocale(QLocale::German).toString(2 * groesse) + " Bytes"})
        EXPECT_TRUE(liste.contains(teil)) << teil.toStdString();

    // A second message of the same day gets a folder of its own; half a message left
    // by a crash under its hidden name is replaced, never shown under the real name.
    const QString halb = e.datenOrdner + "/Gerichtspost/.2026-05-04_XVII_123-26_Jahresbericht_2.unfertig";
    ASSERT_TRUE(QDir().mkpath(halb));
    testsupport::writeAll(halb + "/01_alt.pdf", "halb");
    const GerichtsNachrichtErgebnis zweite = GerichtsNachrichtSchreiben(e);
    ASSERT_TRUE(zweite.geschrieben);
    // The second message takes the _2 suffix even though a leftover already held that name in
    // hidden form.
    EXPECT_EQ(zweite.ordner, r.ordner + "_2");
    EXPECT_NE(zweite.nachrichtenId, r.nachrichtenId);
    EXPECT_FALSE(QFileInfo::exists(zweite.ordner + "/01_alt.pdf"));
    // Only the two finished folders remain; the hidden leftover is gone.
    EXPECT_EQ(QDir(e.datenOrdner + "/Gerichtspost").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"2026-05-04_XVII_123-26_Jahresbericht", "2026-05-04_XVII_123-26_Jahresbericht_2"}));
    EXPECT_EQ(schemaFehler(zweite.xmlPfad), "");
}

TEST_F(GerichtsNachricht, ManyDocumentsKeepDistinctNamesAndValidate) {
    // Twelve entries with one path: only the position numbers keep the names apart, and 12 needs
    // both digits.
    e.pdfDateien.clear();
    for (int i = 0; i < 12; ++i)
        e.pdfDateien << dokumente + "/Jahresbericht 2026.pdf";
    const GerichtsNachrichtErgebnis r = GerichtsNachrichtSchreiben(e);
    ASSERT_TRUE(r.geschrieben) << r.fehler.toStdString();
    EXPECT_EQ(QSet<QString>(r.dateien.begin(), r.dateien.end()).size(), 12);
    EXPECT_EQ(r.dateien.last(), "12_Jahresbericht_2026.pdf");
    EXPECT_EQ(schemaFehler(r.xmlPfad), "");
}

TEST_F(GerichtsNachricht, RefusesAndWritesNothing) {
    const QString gross = dokumente + "/gross.pdf";
    {
        QFile f(gross);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the 200,000,000-byte limit checked at the end of this test.
        ASSERT_TRUE(f.resize(200000001)); // sparse: no disk space taken
    }
    struct Fall {
        const char *name;
        std::function<void(GerichtsNachrichtEingabe &)> aendern;
        QString enthaelt;
        // Whether the error says that splitting the documents into several messages would help;
        // only the count and size cases here expect it.
        bool aufteilen = false;
    };
    const Fall faelle[] = {
        {"ohne Gerichtskennung", [](auto &x) { x.gerichtCode = ""; },
         "Für das Gericht „Amtsgericht Köln“ ist keine Gerichtskennung (Codeliste GDS.Gerichte) eingetragen."},
        {"nicht Verfasser", [](auto &x) { x.absenderIstVerfasser = false; }, "qualifizierte elektronische Signatur"},
        {"kein PDF/A", [&](auto &x) { x.pdfDateien << daten("kein_pdfa.pdf"); }, "„kein_pdfa.pdf“ ist kein PDF/A."},
        {"Schrift nicht eingebettet",
         [&](auto &x) {
             QFile::copy(daten("ohne_eingebettete_schrift.pdf"), dokumente + "/ohne.pdf");
             x.pdfDateien << dokumente + "/ohne.pdf";
         },
         "„Helvetica“ nicht eingebettet"},
        {"vor der ersten Version", [](auto &x) { x.versandZeit = QDateTime(QDate(2026, 4, 29), QTime(12, 0)); },
         "Für den 29.04.2026 ist keine XJustiz-Version hinterlegt"},
        {"1.001 Dateien",
         [](auto &x) {
             // Repeating the first file reaches 1,001, one past the limit of 1,000.
             while (x.pdfDateien.size() < 1001)
                 x.pdfDateien << x.pdfDateien.first();
         },
         "höchstens 1.000 Dateien enthalten; gewählt sind 1.001. Bitte die Dokumente auf mehrere Nachrichten aufteilen.",
         true},
        {"über 200 MB", [&](auto &x) { x.pdfDateien << gross; }, "höchstens 200 MB", true},
        {"kein PDF", [&](auto &x) { x.pdfDateien << daten("README.md"); }, "„README.md“ ist kein PDF."},
    };
    for (const Fall &f : faelle) {
        SCOPED_TRACE(f.name);
        // Each case changes a copy of the fixture's input, so no change carries over to the next
        // case.
        GerichtsNachrichtEingabe x = e;
        f.aendern(x);
        const GerichtsNachrichtErgebnis r = GerichtsNachrichtSchreiben(x);
        EXPECT_FALSE(r.geschrieben);
        EXPECT_TRUE(r.fehler.contains(f.enthaelt)) << r.fehler.toStdString();
        EXPECT_EQ(r.aufteilenHilft, f.aufteilen);
        // Nothing may appear under Gerichtspost, not even a hidden half-written folder.
        EXPECT_EQ(gesendet(), QStringList{});
    }
    // The version of the day: 3.6.2 from 30.04.2026 on.
    EXPECT_FALSE(XJustizTabelle::mitgeliefert().am(QDate(2026, 4, 29)));
    EXPECT_EQ(XJustizTabelle::mitgeliefert().am(QDate(2026, 4, 30))->version, "3.6.2");
    // The limits as announced (ERVB 2025, Nr. 3), with their source.
    const XJustizVersion v = *XJustizTabelle::mitgeliefert().am(QDate(2026, 4, 30));
    EXPECT_EQ(v.maxDateien, 1000);
    EXPECT_EQ(v.maxBytes, 200'000'000);
    EXPECT_TRUE(v.quelleGrenzen.startsWith("Nr. 3 der Elektronischer-Rechtsverkehr-Bekanntmachung 2025"))
        << v.quelleGrenzen.toStdString();
}

TEST_F(GerichtsNachricht, DispatchListWithoutOfficeProgramStaysOdt) {
    const GerichtsNachrichtErgebnis r = GerichtsNachrichtSchreiben(e);
    ASSERT_TRUE(r.geschrieben) << r.fehler.toStdString();
    // Both search places point at folders this test never creates, so no office program can be
    // found.
    setOfficeSuchorteForTesting(OfficeSuchorte{{ordner + "/leer"}, ordner + "/keine-wurzel"});
    // The starting text shows whether the callback ran at all.
    QString grund = "nicht gerufen";
    VersandlisteAlsPdf(r, [&](const QString &g) { grund = g; });
    EXPECT_EQ(grund, "LibreOffice wurde nicht gefunden.");
    // Without a PDF, the ODT dispatch list stays in place.
    EXPECT_TRUE(QFile::exists(r.versandlisteOdt));
}

} // namespace
