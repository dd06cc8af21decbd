// Reading CAMT, ZIP and CSV statements from small fixtures made up from the
// published formats (tests/data/kontoauszug); no real bank data.
#include <gtest/gtest.h>

#include "../documents/qstringprint.h"

#include "basis/apperror.h"
#include "documents/zipfile.h"
#include "finance/kontoauszug.h"
#include "testsupport.h"

#include <QFile>

#include <zip.h>

namespace {

// Builds the path of a fixture file in the test data folder.
QString fixture(const QString &name) { return testsupport::testDataDir() + "/kontoauszug/" + name; }

// Gives each test its own fresh folder named after the test; "/" is replaced so the name stays a
// single folder level.
QString ordner() {
    return testsupport::freshDir(
        QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).replace('/', '_'));
}

// The failure text of reading `path`, or "" when it reads.
QString fehlerBeimLesen(const QString &path) {
    // Only AppError is caught; any other exception still reaches the test.
    try {
        KontoauszugLesen(path);
    } catch (const AppError &e) {
        return e.text();
    }
    return {};
}

// Writes the bytes to a file in the test's folder and returns its path, so a case can be read like
// any statement file.
QString schreibe(const QString &name, const QByteArray &bytes) {
    const QString path = ordner() + "/" + name;
    testsupport::writeAll(path, bytes);
    return path;
}

} // namespace

// The version 02 fixture gives one statement with a closing balance of 2.033,56 €, held as 203356
// cents.
TEST(KontoauszugLesen, Camt053Version02) {
    const QList<Kontoauszug> a = KontoauszugLesen(fixture("camt053_v02.xml"));
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].format, "camt.053.001.02");
    EXPECT_EQ(a[0].iban, "DE89370400440532013000");
    EXPECT_TRUE(a[0].hatSchlusssaldo);
    EXPECT_EQ(a[0].schlusssaldoCent, 203356);
    EXPECT_EQ(a[0].schlusssaldoDatum, QDate(2026, 3, 31));
    const QList<Kontoumsatz> &u = a[0].umsaetze;
    ASSERT_EQ(u.size(), 7); // the batch of two gives two bookings, not three

    // credit
    EXPECT_EQ(u[0].betragCent, 123456);
    EXPECT_EQ(u[0].buchungstag, QDate(2026, 3, 2));
    EXPECT_EQ(u[0].gegenName, "Rentenkasse Nord");
    EXPECT_EQ(u[0].gegenIban, "DE02100100100006820101");
    EXPECT_EQ(u[0].verwendungszweck, "Rente 03/2026");
    EXPECT_EQ(u[0].referenz, "2026030200001");
    // The booking code joins the format's domain, family and sub-family codes with slashes.
    EXPECT_EQ(u[0].buchungscode, "PMNT/RCDT/ESCT");
    EXPECT_EQ(u[0].art, "Gutschrift");
    // debit: reference from the end-to-end id, remittance lines joined
    EXPECT_EQ(u[1].betragCent, -4510);
    EXPECT_EQ(u[1].gegenName, "Stadtwerke Musterstadt");
    EXPECT_EQ(u[1].verwendungszweck, "Abschlag Strom März");
    EXPECT_EQ(u[1].referenz, "E2E-STROM-0326");
    EXPECT_EQ(u[1].art, "Lastschrift");
    // reversal of that debit: booked as the credit the bank shows, counterparty kept
    EXPECT_EQ(u[2].betragCent, 4510);
    EXPECT_TRUE(u[2].storno);
    EXPECT_EQ(u[2].gegenName, "Stadtwerke Musterstadt");
    EXPECT_EQ(u[2].art, "Rückbuchung");
    EXPECT_EQ(u[2].valuta, QDate(2026, 3, 5));
    // batch: one booking per detail, summing to the entry
    EXPECT_EQ(u[3].betragCent, -10000);
    EXPECT_EQ(u[3].gegenName, "Pflegeheim Sonnenhof");
    EXPECT_EQ(u[4].betragCent, -5000);
    EXPECT_EQ(u[4].gegenName, "Apotheke am Markt");
    EXPECT_NE(u[3].referenz, u[4].referenz);
    // entry without remittance
    EXPECT_EQ(u[5].betragCent, -590);
    EXPECT_TRUE(u[5].verwendungszweck.isEmpty());
    EXPECT_EQ(u[5].art, "Entgelt");
    EXPECT_TRUE(u[5].gebucht);
    // pending
    EXPECT_FALSE(u[6].gebucht);
    EXPECT_EQ(u[6].betragCent, -2000);
}

TEST(KontoauszugLesen, Camt053Version08) {
    const QList<Kontoauszug> a = KontoauszugLesen(fixture("camt053_v08.xml"));
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].format, "camt.053.001.08");
    EXPECT_EQ(a[0].iban, "DE75512108001245126199");
    EXPECT_EQ(a[0].schlusssaldoCent, -1234); // a debit balance
    EXPECT_EQ(a[0].schlusssaldoDatum, QDate(2026, 4, 30));
    const QList<Kontoumsatz> &u = a[0].umsaetze;
    ASSERT_EQ(u.size(), 5);
    // 300,00 € is 30000 cents.
    EXPECT_EQ(u[0].betragCent, 30000);
    EXPECT_EQ(u[0].gegenName, "Sozialamt Musterstadt"); // <Dbtr><Pty><Nm>
    EXPECT_EQ(u[0].referenz, "V08-0001");
    EXPECT_TRUE(u[0].gebucht); // <Sts><Cd>BOOK</Cd></Sts>
    EXPECT_EQ(u[1].betragCent, -99);
    EXPECT_EQ(u[1].buchungstag, QDate(2026, 4, 2)); // from a date-time
    EXPECT_EQ(u[1].referenz, "V08-0002");           // the detail's bank reference
    EXPECT_EQ(u[1].art, "Dauerauftrag");
    EXPECT_EQ(u[2].betragCent, 99);
    EXPECT_TRUE(u[2].storno);
    // batch whose details carry no amounts: one booking of the total, never both
    EXPECT_EQ(u[3].betragCent, -61245);
    EXPECT_EQ(u[3].verwendungszweck, "Sammelueberweisung");
    EXPECT_EQ(u[3].referenz, "V08-0004");
    EXPECT_FALSE(u[4].gebucht);
}

// A camt.052 report is made from the 053 fixture by renaming its namespace, root element and
// statement element. Reading the bytes directly gives the same five entries, and the name is used
// only for messages.
TEST(KontoauszugLesen, Camt052Kontobericht) {
    QByteArray xml = testsupport::readAll(fixture("camt053_v08.xml"));
    xml.replace("camt.053.001.08", "camt.052.001.08");
    xml.replace("BkToCstmrStmt>", "BkToCstmrAcctRpt>");
    xml.replace("<Stmt>", "<Rpt>");
    xml.replace("</Stmt>", "</Rpt>");
    const QList<Kontoauszug> a = KontoauszugCamtLesen(xml, "bericht.xml");
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].format, "camt.052.001.08");
    EXPECT_EQ(a[0].iban, "DE75512108001245126199");
    EXPECT_EQ(a[0].umsaetze.size(), 5);
}

// The text file is skipped, and the ".XML" file in upper case is still read. The statements come
// back in archive order. The source text joins the archive's file name and the entry path, and the
// progress callback is called at least once.
TEST(KontoauszugLesen, ZipMitZweiDateien) {
    const QString zip = ordner() + "/auszuege.zip";
    ZipWriter w(zip);
    w.addFile("maerz/camt053_v02.xml", fixture("camt053_v02.xml"), ZipMethod::Deflated);
    w.addFile("april.XML", fixture("camt053_v08.xml"), ZipMethod::Deflated);
    w.addText("liesmich.txt", "nur ein Hinweis", ZipMethod::Stored);
    w.close();
    int meldungen = 0;
    const QList<Kontoauszug> a = KontoauszugLesen(zip, [&](qint64, qint64) { ++meldungen; });
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[0].umsaetze.size(), 7);
    EXPECT_EQ(a[1].umsaetze.size(), 5);
    EXPECT_EQ(a[0].quelle, "auszuege.zip: maerz/camt053_v02.xml");
    EXPECT_GT(meldungen, 0);
}

TEST(KontoauszugLesen, ZipNachDenRegelnDerSicherung) {
    // An entry leading outside, and a symbolic link, are refused before anything is read.
    const QString dir = ordner();
    const QByteArray xml = testsupport::readAll(fixture("camt053_v02.xml"));
    {
        ZipWriter w(dir + "/pfad.zip");
        w.addBytes("../../camt.xml", xml, ZipMethod::Deflated);
        w.close();
    }
    // An entry that climbs out of the archive is refused, with a message naming an inadmissible
    // entry.
    EXPECT_TRUE(fehlerBeimLesen(dir + "/pfad.zip").contains("unzulässigen Eintrag")) << fehlerBeimLesen(dir + "/pfad.zip").toStdString();

    {
        ZipWriter w(dir + "/link.zip");
        // The entry's content is a path, as a link's would be. libzip then sets the external
        // attributes of entry 0 to a Unix symbolic link; their upper 16 bits hold the Unix file
        // mode.
        w.addBytes("auszug.xml", "/etc/passwd", ZipMethod::Stored);
        w.close();
        int err = 0;
        zip_t *za = zip_open(QFile::encodeName(dir + "/link.zip").constData(), 0, &err);
        ASSERT_NE(za, nullptr);
        ASSERT_EQ(zip_file_set_external_attributes(za, 0, 0, ZIP_OPSYS_UNIX, (0120777u) << 16), 0);
        ASSERT_EQ(zip_close(za), 0);
    }
    EXPECT_TRUE(fehlerBeimLesen(dir + "/link.zip").contains("symbolische Verknüpfung"));

    {
        ZipWriter w(dir + "/leer.zip");
        w.addText("notiz.txt", "kein Auszug", ZipMethod::Stored);
        w.close();
    }
    // An archive holding no CAMT file gives an error instead of an empty list.
    EXPECT_TRUE(fehlerBeimLesen(dir + "/leer.zip").contains("keine CAMT-Dateien"));
}

TEST(KontoauszugLesen, ZipMitZuVielenEintraegen) {
    const QString zip = ordner() + "/viele.zip";
    ZipWriter w(zip);
    // The loop runs to the limit inclusive, so the archive holds one entry more than allowed; the
    // message names the limit.
    for (int i = 0; i <= kKontoauszugZipMaxEintraege; ++i)
        w.addBytes(QString("e%1.txt").arg(i), QByteArray(), ZipMethod::Stored);
    w.close();
    EXPECT_TRUE(fehlerBeimLesen(zip).contains("mehr als 10000 Einträge")) << fehlerBeimLesen(zip).toStdString();
}

// The CSV form carries no closing balance, so `hatSchlusssaldo` is false.
TEST(KontoauszugLesen, SparkasseCsvCamt) {
    const QList<Kontoauszug> a = KontoauszugLesen(fixture("sparkasse_csv_camt.csv"));
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].format, "CSV-CAMT");
    EXPECT_EQ(a[0].iban, "DE89370400440532013000");
    EXPECT_FALSE(a[0].hatSchlusssaldo);
    const QList<Kontoumsatz> &u = a[0].umsaetze;
    ASSERT_EQ(u.size(), 4);
    EXPECT_EQ(u[0].betragCent, 123456);
    EXPECT_EQ(u[0].buchungstag, QDate(2026, 3, 2)); // two-digit year
    EXPECT_TRUE(u[0].referenz.isEmpty());           // NOTPROVIDED is no reference
    EXPECT_EQ(u[0].art, "Gutschrift"); // "GUTSCHR. UEBERW. DAUERAUFTR"
    EXPECT_EQ(u[1].betragCent, -4510);
    EXPECT_EQ(u[1].verwendungszweck, "Abschlag Strom März; Zähler 4711"); // Windows-1252
    EXPECT_EQ(u[1].referenz, "E2E-STROM-0326");
    EXPECT_EQ(u[1].gegenIban, "DE12500105170648489890");
    EXPECT_EQ(u[1].art, "Lastschrift");
    EXPECT_EQ(u[2].verwendungszweck, "Entgelt \"Kontoführung\""); // doubled quotes
    EXPECT_FALSE(u[3].gebucht);                                     // "Umsatz vorgemerkt"
    EXPECT_TRUE(u[0].gebucht && u[1].gebucht && u[2].gebucht);
}

TEST(KontoauszugLesen, SparkasseCsvMt940) {
    const QList<Kontoauszug> a = KontoauszugLesen(fixture("sparkasse_csv_mt940.csv"));
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].format, "CSV-MT940");
    // The IBAN stays empty because the file's account field holds an old account number.
    EXPECT_TRUE(a[0].iban.isEmpty()); // an old account number is no IBAN
    const QList<Kontoumsatz> &u = a[0].umsaetze;
    ASSERT_EQ(u.size(), 3);
    EXPECT_EQ(u[0].betragCent, 123456);
    EXPECT_EQ(u[1].verwendungszweck, "Abschlag Strom Müller-Straße"); // ISO-8859-1
    EXPECT_EQ(u[1].gegenName, "Stadtwerke Musterstadt");
    EXPECT_TRUE(u[1].gegenIban.isEmpty());
    EXPECT_FALSE(u[2].gebucht);
}

TEST(KontoauszugLesen, AndereBankNachKopfnamen) {
    const QList<Kontoauszug> a = KontoauszugLesen(fixture("andere_bank.csv"));
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].format, "CSV");
    EXPECT_EQ(a[0].iban, "DE75512108001245126199"); // from the lines above the header
    const QList<Kontoumsatz> &u = a[0].umsaetze;
    ASSERT_EQ(u.size(), 3);
    EXPECT_EQ(u[0].gegenName, "Sozialamt Musterstadt");
    EXPECT_EQ(u[0].art, "Gutschrift");
    EXPECT_EQ(u[1].betragCent, -125000);
    EXPECT_EQ(u[1].verwendungszweck, "Miete Mai, Wohnung 3"); // a quoted line break
    EXPECT_EQ(u[2].betragCent, -99);
    EXPECT_EQ(u[2].art, "Belastung");
}

// Columns are found by their header names, not by position. A quoted "-12,30" gives −1230 cents,
// "03.02.26" is read with a two-digit year, and "1.000,5" is 1000,50 €, or 100050 cents.
TEST(KontoauszugLesen, SpaltenNachNamenNichtNachPosition) {
    const QString csv = "Betrag;Verwendungszweck;Buchungsdatum;Waehrung\n"
                        "\"-12,30\";Friseur;\"03.02.26\";EUR\n"
                        "\"1.000,5\";Pflegegeld;03.02.2026;EUR\n";
    const Kontoauszug a = KontoauszugCsvLesen(csv.toUtf8(), "x.csv");
    ASSERT_EQ(a.umsaetze.size(), 2);
    EXPECT_EQ(a.umsaetze[0].betragCent, -1230);
    EXPECT_EQ(a.umsaetze[0].buchungstag, QDate(2026, 2, 3));
    EXPECT_EQ(a.umsaetze[1].betragCent, 100050);
}

// Header layouts of other banks (made up after their published export formats).
TEST(KontoauszugLesen, KopfzeilenAndererBanken) {
    // Each case is one bank's header layout with a single row, and the cents, other party and
    // booked state expected from it.
    const struct {
        const char *csv;
        qint64 cent;
        const char *name;
        bool gebucht;
    } faelle[] = {
        // payer and payee in two columns: the other side by the sign
        {"\"Buchungsdatum\";\"Wertstellung\";\"Status\";\"Zahlungspflichtige*r\";\"Zahlungsempfänger*in\";"
         "\"Verwendungszweck\";\"Umsatztyp\";\"IBAN\";\"Betrag (€)\"\n"
         "\"03.02.26\";\"03.02.26\";\"Gebucht\";\"Rentenkasse Nord\";\"Anna Muster\";\"Rente\";\"Eingang\";"
         "\"DE02100100100006820101\";\"812,40\"\n",
         81240, "Rentenkasse Nord", true},
        {"\"Buchungsdatum\";\"Wertstellung\";\"Status\";\"Zahlungspflichtige*r\";\"Zahlungsempfänger*in\";"
         "\"Verwendungszweck\";\"Umsatztyp\";\"IBAN\";\"Betrag (€)\"\n"
         "\"03.02.26\";\"03.02.26\";\"Gebucht\";\"Anna Muster\";\"Kiosk Eck\";\"Zeitung\";\"Ausgang\";\"\";\"-2,50\"\n",
         -250, "Kiosk Eck", true},
        // amount without sign and a debit/credit column
        {"Buchungstag;Valuta;Zahlungsempfänger;ZahlungsempfängerIBAN;Vorgang/Verwendungszweck;Währung;Umsatz;Soll/Haben\n"
         "03.02.2026;03.02.2026;Stadtwerke;DE12500105170648489890;Abschlag;EUR;45,10;S\n",
         -4510, "Stadtwerke", true},
        // a booking day "offen" marks a pending entry
        {"Buchungstag;Wertstellung (Valuta);Vorgang;Buchungstext;Umsatz in EUR\n"
         "offen;03.02.2026;Lastschrift;Empfänger: Stadtwerke Buchungstext: Abschlag;-45,10\n",
         -4510, "", false},
    };
    // Each layout must yield exactly one booking with the expected amount, other party and booked
    // state.
    for (const auto &f : faelle) {
        const Kontoauszug a = KontoauszugCsvLesen(QByteArray(f.csv), "bank.csv");
        ASSERT_EQ(a.umsaetze.size(), 1) << f.csv;
        EXPECT_EQ(a.umsaetze[0].betragCent, f.cent) << f.csv;
        EXPECT_EQ(a.umsaetze[0].gegenName, QString::fromUtf8(f.name)) << f.csv;
        EXPECT_EQ(a.umsaetze[0].gebucht, f.gebucht) << f.csv;
    }
}

// Files that must be refused, each with a message that says why.
TEST(KontoauszugLesen, FehlerhafteDateienMitKlarerMeldung) {
    // Each variant changes one spot in the valid fixture: an amount without currency, a dollar
    // amount, a fraction of a cent, a foreign namespace, or an amount whose debit/credit marker is
    // removed, so its sign is unknown.
    const QByteArray v02 = testsupport::readAll(fixture("camt053_v02.xml"));
    QByteArray ohneWaehrung = v02;
    ohneWaehrung.replace("<Amt Ccy=\"EUR\">45.10</Amt>", "<Amt>45.10</Amt>");
    QByteArray dollar = v02;
    dollar.replace("<Amt Ccy=\"EUR\">5.90</Amt>", "<Amt Ccy=\"USD\">5.90</Amt>");
    QByteArray bruchteil = v02;
    bruchteil.replace("<Amt Ccy=\"EUR\">5.90</Amt>", "<Amt Ccy=\"EUR\">5.905</Amt>");
    QByteArray fremd = v02;
    fremd.replace("camt.053.001.02", "pain.001.001.03");
    QByteArray ohneVorzeichen = v02;
    ohneVorzeichen.replace("<Amt Ccy=\"EUR\">5.90</Amt><CdtDbtInd>DBIT</CdtDbtInd>", "<Amt Ccy=\"EUR\">5.90</Amt>");
    const QByteArray csvKopf = "Buchungstag;Verwendungszweck;Betrag;Waehrung\n";
    const struct {
        const char *name;
        QByteArray inhalt;
        const char *erwartet;
    } faelle[] = {
        {"abgeschnitten.xml", v02.left(v02.size() / 2), "beschädigt oder unvollständig"},
        {"kaputt.xml", "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\"><BkToCstmrStmt></Document>",
         "beschädigt oder unvollständig"},
        {"fremd.xml", fremd, "Namensraum „urn:iso:std:iso:20022:tech:xsd:pain.001.001.03“"},
        {"ohne_ns.xml", "<Document><BkToCstmrStmt/></Document>", "kein Kontoauszug im CAMT-Format"},
        {"ohne_waehrung.xml", ohneWaehrung, "Der Betrag „45.10“ hat keine Währungsangabe."},
        {"dollar.xml", dollar, "nicht in Euro"},
        {"bruchteil.xml", bruchteil, "kein centgenauer Betrag"},
        {"vorzeichen.xml", ohneVorzeichen, "CdtDbtInd"},
        {"leer.csv", "", "leer"},
        {"ohne_kopf.csv", "a;b;c\n1;2;3\n", "Kopfzeile mit Buchungstag, Betrag und Verwendungszweck"},
        {"csv_ohne_waehrung.csv", csvKopf + "01.02.2026;Miete;-400,00;\n", "Zeile 2): Der Betrag „-400,00“ hat keine Währungsangabe."},
        {"csv_datum.csv", csvKopf + "31.02.2026;Miete;-400,00;EUR\n", "„31.02.2026“ ist kein gültiges Buchungsdatum"},
        {"csv_betrag.csv", csvKopf + "01.02.2026;Miete;-4x0,00;EUR\n", "kein centgenauer Betrag"},
        {"csv_offen.csv", csvKopf + "01.02.2026;\"Miete;-400,00;EUR\n", "nicht abgeschlossen"},
        {"csv_kurz.csv", csvKopf + "01.02.2026;Miete\n", "unvollständig"},
    };
    for (const auto &f : faelle) {
        const QString text = fehlerBeimLesen(schreibe(f.name, f.inhalt));
        EXPECT_TRUE(text.contains(QString::fromUtf8(f.erwartet))) << f.name << ": " << text.toStdString();
        // The message also names the file, except for the empty file, whose message only says it
        // is empty.
        EXPECT_TRUE(text.contains(QString::fromUtf8(f.name)) || text.contains("leer")) << f.name;
    }
    // A missing file gives a message that it cannot be opened.
    EXPECT_TRUE(fehlerBeimLesen(ordner() + "/fehlt.xml").contains("kann nicht geöffnet werden"));
}

TEST(KontoauszugLesen, CentTextUndIban) {
    // Cents are shown with dot thousands and a comma before two decimals; −5 cents gives "-0,05
    // €", with the sign before the zero.
    EXPECT_EQ(KontoauszugCentText(123456), "1.234,56 €");
    EXPECT_EQ(KontoauszugCentText(-5), "-0,05 €");
    EXPECT_EQ(KontoauszugCentText(100000000), "1.000.000,00 €");
    // The IBAN is made upper case and loses all spaces, inner and outer.
    EXPECT_EQ(KontoauszugIbanNormal(" de89 3704 0044 0532 0130 00 "), "DE89370400440532013000");
}
