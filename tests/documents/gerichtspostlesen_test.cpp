// A court's message read back from the mailbox: what it says, and what refuses it
// unread (a declaration, a path as file name, a size beyond the limits), and the ward
// it belongs to by court and file number.
#include "documents/gerichtspostlesen.h"

#include "qstringprint.h"
#include "testsupport.h"

#include "basis/apperror.h"
#include "basis/zipfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QString daten(const QString &name) { return testsupport::testDataDir() + "/xjustiz/" + name; }

struct Nachricht {
    QByteArray prolog;                          // before the root element
    QByteArray beschlussDatei = "Beschluss_XVII_123-26.pdf";
    QByteArray aktenzeichen = "XVII 123/26";
};

// The message of the Amtsgericht Köln to the guardian in tests/data (a decision of
// 2026-03-31 asking for an acknowledgement, and a cover letter), changed as asked.
QByteArray nachrichtXml(const Nachricht &n) {
    QByteArray xml = testsupport::readAll(daten("nachricht_vom_gericht.xml"));
    xml.insert(xml.indexOf('\n') + 1, n.prolog);
    return xml.replace("Beschluss_XVII_123-26.pdf", n.beschlussDatei).replace("XVII 123/26", n.aktenzeichen);
}

// The message as the mailbox exports it into a folder.
QString nachrichtOrdner(const QString &name, const Nachricht &n) {
    const QString ordner = testsupport::freshDir(name);
    testsupport::writeAll(ordner + "/xjustiz_nachricht.xml", nachrichtXml(n));
    testsupport::writeAll(ordner + "/" + QString::fromUtf8(n.beschlussDatei).section('/', -1),
                          testsupport::readAll(daten("pdfa_mit_schrift.pdf")));
    testsupport::writeAll(ordner + "/Anschreiben.pdf", "%PDF-1.7 Anschreiben");
    return ordner;
}

QString fehlerText(const QString &pfad) {
    try {
        GerichtspostLesen(pfad);
    } catch (const AppError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

TEST(GerichtspostLesen, ReadsTheCourtsMessageFromAFolderAndAZip) {
    const QString ordner = nachrichtOrdner("gerichtspost_gut", {});
    // The message is one the courts' schemas accept.
    QProcess p;
    p.start("xmllint", {"--noout", "--nonet", "--schema", daten("3.6.2/xjustiz_0005_nachrichten_3_2.xsd"),
                        ordner + "/xjustiz_nachricht.xml"});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    const QString zip = testsupport::freshDir("gerichtspost_zip") + "/nachricht.zip";
    {
        ZipWriter w(zip);
        for (const QString &name : QDir(ordner).entryList(QDir::Files))
            w.addFile("export/" + name, ordner + "/" + name, ZipMethod::Deflated);
        w.close();
    }
    for (const QString &pfad : {ordner, zip}) {
        SCOPED_TRACE(pfad.toStdString());
        const GerichtspostNachricht n = GerichtspostLesen(pfad);
        EXPECT_EQ(n.gerichtCode, "R3306");
        EXPECT_EQ(n.gerichtName, "Amtsgericht Köln");
        EXPECT_EQ(n.aktenzeichen, "XVII 123/26");
        ASSERT_EQ(n.dokumente.size(), 2);
        EXPECT_EQ(n.dokumente[0].dateiname, "Beschluss_XVII_123-26.pdf");
        EXPECT_EQ(n.dokumente[0].dokumentklasse, "007");
        EXPECT_EQ(n.xjustizVersion, "3.6.2");
        EXPECT_TRUE(n.dokumente[0].eebErforderlich);
        EXPECT_EQ(n.dokumente[0].inhalt, testsupport::readAll(daten("pdfa_mit_schrift.pdf")));
        EXPECT_EQ(n.dokumente[1].dateiname, "Anschreiben.pdf");
        EXPECT_EQ(n.dokumente[1].dokumentklasse, "015");
        EXPECT_FALSE(n.dokumente[1].eebErforderlich);
        EXPECT_EQ(n.dokumente[1].inhalt, "%PDF-1.7 Anschreiben");
        EXPECT_TRUE(n.eebErforderlich());
        EXPECT_EQ(n.entscheidungsDatum(), QDate(2026, 3, 31));
    }
}

// A decision is known by its class in the court's message (GDS.Dokumentklasse "007"
// Beschluss), never by the word in its name.
TEST(GerichtspostLesen, ADecisionIsKnownByItsDocumentClass) {
    for (const auto &[klasse, name, version, entscheidung] :
         {std::tuple{"007", "Anlage", "3.6.2", true}, std::tuple{"001", "Beschluss", "3.6.2", false},
          std::tuple{"015", "Beschluss vom 31.03.2026", "3.6.2", false},
          std::tuple{"007", "", "9.9.9", true}}) { // a version the table does not know: its newest codes
        SCOPED_TRACE(std::string(klasse) + " " + name + " " + version);
        GerichtspostNachricht n;
        n.xjustizVersion = version;
        GerichtspostDokument d;
        d.dokumentklasse = klasse;
        d.anzeigename = name;
        d.dateiname = QString(name) + ".pdf";
        d.datumDesSchreibens = QDate(2026, 3, 31);
        n.dokumente = {d};
        EXPECT_EQ(n.entscheidungsDatum().isValid(), entscheidung);
    }
}

TEST(GerichtspostLesen, RefusesADeclarationAndAPathUnread) {
    Nachricht dtd;
    dtd.prolog = "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">]>\n";
    EXPECT_TRUE(fehlerText(nachrichtOrdner("gerichtspost_dtd", dtd)).contains("Entity-Deklaration"));

    // A file beside the folder that the name would reach: never read.
    Nachricht pfad;
    pfad.beschlussDatei = "../x.pdf";
    const QString ordner = nachrichtOrdner("gerichtspost_pfad", pfad);
    testsupport::writeAll(ordner + "/../x.pdf", "%PDF-1.7 fremd");
    EXPECT_TRUE(fehlerText(ordner).contains("„../x.pdf“ mit einem Pfad")) << fehlerText(ordner).toStdString();

    // A link in the message's folder is refused as well.
    const QString link = nachrichtOrdner("gerichtspost_link", {});
    QFile::remove(link + "/Anschreiben.pdf");
    ASSERT_TRUE(QFile::link(ordner + "/../x.pdf", link + "/Anschreiben.pdf"));
    EXPECT_FALSE(fehlerText(link).isEmpty());
}

TEST(GerichtspostLesen, RefusesA2GbClaimBeforeReadingIt) {
    // Sparse files: they claim 2 GB and take no room on the disk.
    const auto riesig = [](const QString &pfad) {
        QFile f(pfad);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.resize(qint64(2) << 30));
    };
    const QString xml = nachrichtOrdner("gerichtspost_gross_xml", {});
    riesig(xml + "/xjustiz_nachricht.xml");
    EXPECT_TRUE(fehlerText(xml).contains("größer als 16 MB")) << fehlerText(xml).toStdString();
    const QString pdf = nachrichtOrdner("gerichtspost_gross_pdf", {});
    riesig(pdf + "/Anschreiben.pdf");
    EXPECT_TRUE(fehlerText(pdf).contains("„Anschreiben.pdf“ der Nachricht ist größer als")) << fehlerText(pdf).toStdString();

    // An archive whose entry claims 2 GB in the archive's directory: refused by the declared size,
    // nothing unpacked.
    const QString zip = testsupport::freshDir("gerichtspost_gross_zip") + "/nachricht.zip";
    {
        ZipWriter w(zip);
        w.addBytes("xjustiz_nachricht.xml", nachrichtXml({}), ZipMethod::Stored);
        w.addBytes("Beschluss_XVII_123-26.pdf", "%PDF-1.7 Beschluss", ZipMethod::Stored);
        w.addBytes("Anschreiben.pdf", "%PDF-1.7 Anschreiben", ZipMethod::Stored);
        w.close();
    }
    QByteArray bytes = testsupport::readAll(zip);
    const auto setze = [&](qsizetype at) { bytes[at] = 0; bytes[at + 1] = 0; bytes[at + 2] = 0; bytes[at + 3] = '\x80'; };
    // The central directory's record of the last entry, "Anschreiben.pdf": its size.
    const qsizetype zentral = bytes.lastIndexOf("PK\x01\x02");
    ASSERT_GT(zentral, 0);
    setze(zentral + 24);
    testsupport::writeAll(zip, bytes);
    EXPECT_TRUE(fehlerText(zip).contains("größer als erlaubt")) << fehlerText(zip).toStdString();
}

// More files than a message may carry (1,000 by the announced limits): refused before
// any is read.
TEST(GerichtspostLesen, RefusesMoreFilesThanAMessageMayCarry) {
    const QString ordner = nachrichtOrdner("gerichtspost_viele", {});
    QByteArray xml = nachrichtXml({});
    const qsizetype anfang = xml.lastIndexOf("<xjustiz:dokument>");
    const QByteArray ende = "</xjustiz:dokument>";
    const qsizetype schluss = xml.indexOf(ende, anfang) + ende.size();
    const QByteArray dokument = xml.mid(anfang, schluss - anfang);
    // 999 more: 1,001 in all.
    xml.insert(schluss, dokument.repeated(999));
    testsupport::writeAll(ordner + "/xjustiz_nachricht.xml", xml);
    EXPECT_EQ(fehlerText(ordner), "Die Nachricht nennt mehr als 1.000 Dateien und wird nicht gelesen.");
    xml.remove(schluss, dokument.size()); // 1,000 in all: the limit itself passes the count
    testsupport::writeAll(ordner + "/xjustiz_nachricht.xml", xml);
    EXPECT_TRUE(fehlerText(ordner).contains("zweimal")) << fehlerText(ordner).toStdString();
}

TEST(GerichtspostLesen, ProposesTheWardByCourtAndFileNumber) {
    for (const auto &[a, b, gleich] : {std::tuple{"XVII 123/26", "XVII_123-26", true},
                                       std::tuple{"xvii 123/26", "XVII  123 / 26", true},
                                       std::tuple{"XVII 123/26", "XVII 124/26", false},
                                       std::tuple{"", "", false}})
        EXPECT_EQ(AktenzeichenGleich(a, b), gleich) << a << " / " << b;

    akte::Bestand bestand;
    bestand.betreute = {{}, {}, {}};
    bestand.betreute[0].id = 1;
    bestand.betreute[0].aktenzeichen = "XVII_123-26";
    bestand.betreute[1].id = 2;
    bestand.betreute[1].aktenzeichen = "XVII 123/26"; // the same number at another court
    bestand.betreute[2].id = 3;
    bestand.betreute[2].aktenzeichen = "XVII 123/26"; // the court record's own number counts
    bestand.gerichtsakten = {{}, {}, {}};
    bestand.gerichtsakten[0].betreuteId = 1;
    bestand.gerichtsakten[0].name = "Amtsgericht Köln";
    bestand.gerichtsakten[1].betreuteId = 2;
    bestand.gerichtsakten[1].name = "Amtsgericht Bonn";
    bestand.gerichtsakten[2].betreuteId = 3;
    bestand.gerichtsakten[2].name = "Amtsgericht Köln";
    bestand.gerichtsakten[2].nzs = "XVII 9/26";
    const QHash<QString, QString> kennungen{{"AmtsgerichtKöln", "R3306"}, {"Amtsgericht Bonn", "R3101"}};
    EXPECT_EQ(GerichtspostBetreute(bestand, kennungen, "R3306", "XVII 123/26"), QVector<int>{1});
    EXPECT_EQ(GerichtspostBetreute(bestand, kennungen, "R3306", "xvii_9-26"), QVector<int>{3});
    // An unknown file number proposes nobody: the guardian chooses the ward.
    EXPECT_TRUE(GerichtspostBetreute(bestand, kennungen, "R3306", "XVII 777/26").isEmpty());

    Nachricht unbekannt;
    unbekannt.aktenzeichen = "XVII 777/26";
    const QString ordner = nachrichtOrdner("gerichtspost_unbekannt", unbekannt);
    const GerichtspostNachricht n = GerichtspostLesen(ordner);
    EXPECT_EQ(n.aktenzeichen, "XVII 777/26");
    EXPECT_TRUE(GerichtspostBetreute(bestand, kennungen, n.gerichtCode, n.aktenzeichen).isEmpty());
}

} // namespace
