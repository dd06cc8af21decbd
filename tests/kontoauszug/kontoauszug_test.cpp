// Reading CAMT, ZIP and CSV statements from small fixtures made up from the
// published formats (tests/data/kontoauszug); no real bank data.
#include <gtest/gtest.h>

#include "qstringprint.h"

#include "basis/apperror.h"
#include "basis/zipfile.h"
#include "csvauszug.h"
#include "kontoauszug/kontoauszug.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <zip.h>

namespace {

QString fixture(const QString &name) { return testsupport::testDataDir() + "/kontoauszug/" + name; }

QString ordner() {
    return testsupport::freshDir(
        QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).replace('/', '_'));
}

// The failure text of reading `path`, or "" when it reads.
QString fehlerBeimLesen(const QString &path) {
    try {
        KontoauszugLesen(path);
    } catch (const AppError &e) {
        return e.text();
    }
    return {};
}

QString schreibe(const QString &name, const QByteArray &bytes) {
    const QString path = ordner() + "/" + name;
    testsupport::writeAll(path, bytes);
    return path;
}

} // namespace

TEST(KontoauszugLesen, Camt053Version02) {
    const QList<Kontoauszug> a = KontoauszugLesen(fixture("camt053_v02.xml"));
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].format, "camt.053.001.02");
    EXPECT_EQ(a[0].iban, "DE89370400440532013000");
    EXPECT_TRUE(a[0].hatSchlusssaldo);
    EXPECT_EQ(a[0].schlusssaldo.cent(), 203356);
    EXPECT_EQ(a[0].schlusssaldoDatum, QDate(2026, 3, 31));
    // The previous closing balance is the balance the statement starts from (day's end).
    EXPECT_TRUE(a[0].hatAnfangssaldo);
    EXPECT_EQ(a[0].anfangssaldo.cent(), 100000);
    EXPECT_EQ(a[0].anfangssaldoDatum, QDate(2026, 2, 28));
    EXPECT_FALSE(a[0].anfangssaldoTagesbeginn);
    const QList<Kontoumsatz> &u = a[0].umsaetze;
    ASSERT_EQ(u.size(), 7); // the batch of two gives two bookings, not three

    // credit
    EXPECT_EQ(u[0].betrag.cent(), 123456);
    EXPECT_EQ(u[0].buchungstag, QDate(2026, 3, 2));
    EXPECT_EQ(u[0].gegenName, "Rentenkasse Nord");
    EXPECT_EQ(u[0].gegenIban, "DE02100100100006820101");
    EXPECT_EQ(u[0].verwendungszweck, "Rente 03/2026");
    EXPECT_EQ(u[0].referenz, "2026030200001");
    EXPECT_EQ(u[0].buchungscode, "PMNT/RCDT/ESCT");
    EXPECT_EQ(u[0].art, "Gutschrift");
    // debit: reference from the end-to-end id, remittance lines joined
    EXPECT_EQ(u[1].betrag.cent(), -4510);
    EXPECT_EQ(u[1].gegenName, "Stadtwerke Musterstadt");
    EXPECT_EQ(u[1].verwendungszweck, "Abschlag Strom März");
    EXPECT_EQ(u[1].referenz, "E2E-STROM-0326");
    EXPECT_EQ(u[1].art, "Lastschrift");
    // reversal of that debit: booked as the credit the bank shows, counterparty kept
    EXPECT_EQ(u[2].betrag.cent(), 4510);
    EXPECT_TRUE(u[2].storno);
    EXPECT_EQ(u[2].gegenName, "Stadtwerke Musterstadt");
    EXPECT_EQ(u[2].art, "Rückbuchung");
    EXPECT_EQ(u[2].valuta, QDate(2026, 3, 5));
    // batch: one booking per detail, summing to the entry
    EXPECT_EQ(u[3].betrag.cent(), -10000);
    EXPECT_EQ(u[3].gegenName, "Pflegeheim Sonnenhof");
    EXPECT_EQ(u[4].betrag.cent(), -5000);
    EXPECT_EQ(u[4].gegenName, "Apotheke am Markt");
    EXPECT_NE(u[3].referenz, u[4].referenz);
    // entry without remittance
    EXPECT_EQ(u[5].betrag.cent(), -590);
    EXPECT_TRUE(u[5].verwendungszweck.isEmpty());
    EXPECT_EQ(u[5].art, "Entgelt");
    EXPECT_TRUE(u[5].gebucht);
    // pending
    EXPECT_FALSE(u[6].gebucht);
    EXPECT_EQ(u[6].betrag.cent(), -2000);
}

TEST(KontoauszugLesen, OpeningBalanceOfTheDay) {
    const QList<Kontoauszug> a = KontoauszugLesen(fixture("jahreslauf_camt053.xml"));
    ASSERT_EQ(a.size(), 1);
    EXPECT_TRUE(a[0].hatAnfangssaldo);
    EXPECT_EQ(a[0].anfangssaldo.cent(), 235085);
    EXPECT_EQ(a[0].anfangssaldoDatum, QDate(2025, 12, 29));
    EXPECT_TRUE(a[0].anfangssaldoTagesbeginn);
    EXPECT_EQ(a[0].schlusssaldo.cent(), 446105);
}

TEST(KontoauszugLesen, Camt053Version08) {
    const QList<Kontoauszug> a = KontoauszugLesen(fixture("camt053_v08.xml"));
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].format, "camt.053.001.08");
    EXPECT_EQ(a[0].iban, "DE75512108001245126199");
    EXPECT_EQ(a[0].schlusssaldo.cent(), -1234); // a debit balance
    EXPECT_EQ(a[0].schlusssaldoDatum, QDate(2026, 4, 30));
    const QList<Kontoumsatz> &u = a[0].umsaetze;
    ASSERT_EQ(u.size(), 5);
    EXPECT_EQ(u[0].betrag.cent(), 30000);
    EXPECT_EQ(u[0].gegenName, "Sozialamt Musterstadt"); // <Dbtr><Pty><Nm>
    EXPECT_EQ(u[0].referenz, "V08-0001");
    EXPECT_TRUE(u[0].gebucht); // <Sts><Cd>BOOK</Cd></Sts>
    EXPECT_EQ(u[1].betrag.cent(), -99);
    EXPECT_EQ(u[1].buchungstag, QDate(2026, 4, 2)); // from a date-time
    EXPECT_EQ(u[1].referenz, "V08-0002");           // the detail's bank reference
    EXPECT_EQ(u[1].art, "Dauerauftrag");
    EXPECT_EQ(u[2].betrag.cent(), 99);
    EXPECT_TRUE(u[2].storno);
    // batch whose details carry no amounts: one booking of the total, never both
    EXPECT_EQ(u[3].betrag.cent(), -61245);
    EXPECT_EQ(u[3].verwendungszweck, "Sammelueberweisung");
    EXPECT_EQ(u[3].referenz, "V08-0004");
    EXPECT_FALSE(u[4].gebucht);
}

TEST(KontoauszugLesen, Camt052Kontobericht) {
    QByteArray xml = testsupport::readAll(fixture("camt053_v08.xml"));
    xml.replace("camt.053.001.08", "camt.052.001.08");
    xml.replace("BkToCstmrStmt>", "BkToCstmrAcctRpt>");
    xml.replace("<Stmt>", "<Rpt>");
    xml.replace("</Stmt>", "</Rpt>");
    const QList<Kontoauszug> a = KontoauszugLesen(schreibe("bericht.xml", xml));
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].format, "camt.052.001.08");
    EXPECT_EQ(a[0].iban, "DE75512108001245126199");
    EXPECT_EQ(a[0].umsaetze.size(), 5);
}

namespace {

QByteArray utf16(const QString &text, QSysInfo::Endian folge) {
    QByteArray b = QByteArray(folge == QSysInfo::LittleEndian ? "\xFF\xFE" : "\xFE\xFF");
    for (const QChar c : text) {
        const char hoch = char(c.unicode() >> 8), tief = char(c.unicode() & 0xFF);
        b.append(folge == QSysInfo::LittleEndian ? tief : hoch).append(folge == QSysInfo::LittleEndian ? hoch : tief);
    }
    return b;
}

} // namespace

// Banks and the programs that pass a statement on save it with a byte-order mark, in
// UTF-16 or with blank lines in front: each is still the same CAMT statement, to the cent.
TEST(KontoauszugLesen, CamtInJederKodierung) {
    const QByteArray v02 = testsupport::readAll(fixture("camt053_v02.xml"));
    const QString alsUtf16 = QString::fromUtf8(v02).replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
    const struct {
        const char *name;
        QByteArray inhalt;
    } faelle[] = {
        {"utf8.xml", v02},
        {"utf8_bom.xml", "\xEF\xBB\xBF" + v02},
        {"utf16le_bom.xml", utf16(alsUtf16, QSysInfo::LittleEndian)},
        {"utf16be_bom.xml", utf16(alsUtf16, QSysInfo::BigEndian)},
        {"zeilen_davor.xml", "\r\n \t\n" + v02},
        {"utf8_bom_zeilen_davor.xml", "\xEF\xBB\xBF\n\n" + v02},
        {"utf16le_zeilen_davor.xml", utf16("\r\n  " + alsUtf16, QSysInfo::LittleEndian)},
        {"utf16be_zeilen_davor.xml", utf16("\n\t" + alsUtf16, QSysInfo::BigEndian)},
    };
    // Each case on its own, so that one failure does not hide the others.
    const auto pruefe = [](const char *name, const QByteArray &inhalt) {
        SCOPED_TRACE(name);
        QList<Kontoauszug> a;
        ASSERT_NO_THROW(a = KontoauszugLesen(schreibe(name, inhalt)));
        ASSERT_EQ(a.size(), 1);
        EXPECT_EQ(a[0].format, "camt.053.001.02");
        EXPECT_EQ(a[0].iban, "DE89370400440532013000");
        EXPECT_EQ(a[0].schlusssaldo.cent(), 203356);
        EXPECT_EQ(a[0].anfangssaldo.cent(), 100000);
        QList<qint64> cent;
        for (const Kontoumsatz &u : a[0].umsaetze)
            cent.append(u.betrag.cent());
        EXPECT_EQ(cent, (QList<qint64>{123456, -4510, 4510, -10000, -5000, -590, -2000}));
        EXPECT_EQ(a[0].umsaetze.value(1).verwendungszweck, "Abschlag Strom März");
    };
    for (const auto &f : faelle)
        pruefe(f.name, f.inhalt);
    // A CSV export with a byte-order mark stays a CSV export.
    const QByteArray csv = testsupport::readAll(fixture("sparkasse_csv_camt.csv"));
    const QList<Kontoauszug> ohne = KontoauszugLesen(fixture("sparkasse_csv_camt.csv"));
    const QList<Kontoauszug> mit = KontoauszugLesen(schreibe("bom.csv", "\xEF\xBB\xBF" + csv));
    ASSERT_EQ(ohne.size(), 1);
    ASSERT_EQ(mit.size(), 1);
    EXPECT_EQ(mit[0].format, ohne[0].format);
    ASSERT_EQ(mit[0].umsaetze.size(), ohne[0].umsaetze.size());
    for (qsizetype i = 0; i < ohne[0].umsaetze.size(); ++i)
        EXPECT_EQ(mit[0].umsaetze[i].betrag, ohne[0].umsaetze[i].betrag) << i;
}

TEST(KontoauszugLesen, ZipMitZweiDateien) {
    const QString zip = ordner() + "/auszuege.zip";
    ZipWriter w(zip);
    w.addFile("maerz/camt053_v02.xml", fixture("camt053_v02.xml"), ZipMethod::Deflated);
    w.addFile("april.XML", fixture("camt053_v08.xml"), ZipMethod::Deflated);
    w.addBytes("liesmich.txt", "nur ein Hinweis", ZipMethod::Stored);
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
    EXPECT_TRUE(fehlerBeimLesen(dir + "/pfad.zip").contains("unzulässigen Eintrag")) << fehlerBeimLesen(dir + "/pfad.zip").toStdString();

    {
        ZipWriter w(dir + "/link.zip");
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
        w.addBytes("notiz.txt", "kein Auszug", ZipMethod::Stored);
        w.close();
    }
    EXPECT_TRUE(fehlerBeimLesen(dir + "/leer.zip").contains("keine CAMT-Dateien"));
}

TEST(KontoauszugLesen, ZipMitZuVielenEintraegen) {
    const QString zip = ordner() + "/viele.zip";
    ZipWriter w(zip);
    for (int i = 0; i <= kKontoauszugZipMaxEintraege; ++i)
        w.addBytes(QString("e%1.txt").arg(i), QByteArray(), ZipMethod::Stored);
    w.close();
    EXPECT_TRUE(fehlerBeimLesen(zip).contains("mehr als 10000 Einträge")) << fehlerBeimLesen(zip).toStdString();
}

TEST(KontoauszugLesen, SparkasseCsvCamt) {
    const QList<Kontoauszug> a = KontoauszugLesen(fixture("sparkasse_csv_camt.csv"));
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].format, "CSV-CAMT");
    EXPECT_EQ(a[0].iban, "DE89370400440532013000");
    EXPECT_FALSE(a[0].hatSchlusssaldo);
    const QList<Kontoumsatz> &u = a[0].umsaetze;
    ASSERT_EQ(u.size(), 4);
    EXPECT_EQ(u[0].betrag.cent(), 123456);
    EXPECT_EQ(u[0].buchungstag, QDate(2026, 3, 2)); // two-digit year
    EXPECT_TRUE(u[0].referenz.isEmpty());           // NOTPROVIDED is no reference
    EXPECT_EQ(u[0].art, "Gutschrift"); // "GUTSCHR. UEBERW. DAUERAUFTR"
    EXPECT_EQ(u[1].betrag.cent(), -4510);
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
    EXPECT_TRUE(a[0].iban.isEmpty()); // an old account number is no IBAN
    const QList<Kontoumsatz> &u = a[0].umsaetze;
    ASSERT_EQ(u.size(), 3);
    EXPECT_EQ(u[0].betrag.cent(), 123456);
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
    EXPECT_EQ(u[1].betrag.cent(), -125000);
    EXPECT_EQ(u[1].verwendungszweck, "Miete Mai, Wohnung 3"); // a quoted line break
    EXPECT_EQ(u[2].betrag.cent(), -99);
    EXPECT_EQ(u[2].art, "Belastung");
}

TEST(KontoauszugLesen, SpaltenNachNamenNichtNachPosition) {
    const QString csv = "Betrag;Verwendungszweck;Buchungsdatum;Waehrung\n"
                        "\"-12,30\";Friseur;\"03.02.26\";EUR\n"
                        "\"1.000,5\";Pflegegeld;03.02.2026;EUR\n";
    const Kontoauszug a = csvAuszug(csv.toUtf8());
    ASSERT_EQ(a.umsaetze.size(), 2);
    EXPECT_EQ(a.umsaetze[0].betrag.cent(), -1230);
    EXPECT_EQ(a.umsaetze[0].buchungstag, QDate(2026, 2, 3));
    EXPECT_EQ(a.umsaetze[1].betrag.cent(), 100050);
}

// Header layouts of other banks (made up after their published export formats).
TEST(KontoauszugLesen, KopfzeilenAndererBanken) {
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
    for (const auto &f : faelle) {
        const Kontoauszug a = csvAuszug(QByteArray(f.csv));
        ASSERT_EQ(a.umsaetze.size(), 1) << f.csv;
        EXPECT_EQ(a.umsaetze[0].betrag.cent(), f.cent) << f.csv;
        EXPECT_EQ(a.umsaetze[0].gegenName, QString::fromUtf8(f.name)) << f.csv;
        EXPECT_EQ(a.umsaetze[0].gebucht, f.gebucht) << f.csv;
    }
}

// Files that must be refused, each with a message that says why.
TEST(KontoauszugLesen, FehlerhafteDateienMitKlarerMeldung) {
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
    const QByteArray kaputt =
        "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\"><BkToCstmrStmt></Document>";
    QByteArray milliarde = v02;
    milliarde.replace("<Amt Ccy=\"EUR\">5.90</Amt>", "<Amt Ccy=\"EUR\">1000000000.01</Amt>");
    const QByteArray v02Rumpf = v02.mid(v02.indexOf("<Document"));
    const QByteArray doctype = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE Document [<!ENTITY n \"Nord\">]>\n" +
                               QByteArray(v02Rumpf).replace("Rentenkasse Nord", "Rentenkasse &n;");
    // The same in UTF-16, which a look at the bytes does not see.
    const QString doctypeText = QString::fromUtf8(doctype).replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
    const struct {
        const char *name;
        QByteArray inhalt;
        const char *erwartet;
    } faelle[] = {
        {"abgeschnitten.xml", v02.left(v02.size() / 2), "beschädigt oder unvollständig"},
        {"kaputt.xml", kaputt, "beschädigt oder unvollständig (Zeile 1:"},
        // The line as the file has it, blank lines in front counted.
        {"kaputt_zeilen_davor.xml", "\r\n\n" + kaputt, "beschädigt oder unvollständig (Zeile 3:"},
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
        // Neither German groups nor a point before cents: no amount, never 1,23 €.
        {"csv_punkt.csv", csvKopf + "01.02.2026;Miete;1.2300;EUR\n", "„1.2300“ ist kein centgenauer Betrag"},
        {"csv_20stellen.csv", csvKopf + "01.02.2026;Lotto;12345678901234567890;EUR\n", "kein centgenauer Betrag"},
        {"csv_offen.csv", csvKopf + "01.02.2026;\"Miete;-400,00;EUR\n", "nicht abgeschlossen"},
        {"csv_kurz.csv", csvKopf + "01.02.2026;Miete\n", "unvollständig"},
        {"milliarde.xml", milliarde, "Der Betrag „1000000000.01“ ist größer als 1.000.000.000,00 € und wird nicht übernommen."},
        {"csv_milliarde.csv", csvKopf + "01.02.2026;Lotto;999999999999999,99;EUR\n",
         "Zeile 2): Der Betrag „999999999999999,99“ ist größer als 1.000.000.000,00 €"},
        {"csv_milliarde_soll.csv", csvKopf + "01.02.2026;Lotto;-1.000.000.000,01;EUR\n", "größer als 1.000.000.000,00 €"},
        {"doctype.xml", doctype, "Dokumenttyp- oder Entity-Deklaration"},
        {"doctype_utf16.xml", utf16(doctypeText, QSysInfo::LittleEndian), "Dokumenttyp- oder Entity-Deklaration"},
        {"doctype_spaet.xml", "<?xml version=\"1.0\"?><!-- Bank -->\n<!DOCTYPE Document SYSTEM \"camt.dtd\">" + v02Rumpf,
         "Dokumenttyp- oder Entity-Deklaration"},
        {"csv_spalten.csv", csvKopf + "01.02.2026;Miete;-400,00;EUR" + QByteArray(1000, ';') + "\n", "mehr als 1000 Spalten"},
    };
    for (const auto &f : faelle) {
        const QString text = fehlerBeimLesen(schreibe(f.name, f.inhalt));
        EXPECT_TRUE(text.contains(QString::fromUtf8(f.erwartet))) << f.name << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(f.name)) || text.contains("leer")) << f.name;
    }
    EXPECT_TRUE(fehlerBeimLesen(ordner() + "/fehlt.xml").contains("kann nicht geöffnet werden"));
}

TEST(KontoauszugLesen, EineMilliardeGenauWirdGelesen) {
    const Kontoauszug a = csvAuszug("Buchungstag;Verwendungszweck;Betrag;Waehrung\n"
                                    "01.02.2026;Verkauf;1.000.000.000,00;EUR\n01.02.2026;Kauf;-1000000000;EUR\n");
    ASSERT_EQ(a.umsaetze.size(), 2);
    EXPECT_EQ(a.umsaetze[0].betrag, kKontoauszugMaxBetrag);
    EXPECT_EQ(a.umsaetze[1].betrag, -kKontoauszugMaxBetrag);
}

TEST(KontoauszugLesen, IbanNormal) {
    EXPECT_EQ(KontoauszugIbanNormal(" de89 3704 0044 0532 0130 00 "), "DE89370400440532013000");
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMitAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMitAsan = true;
#else
constexpr bool kMitAsan = false;
#endif
#else
constexpr bool kMitAsan = false;
#endif

struct Speicher {
    qint64 zuwachs = -1; // bytes
    int umsaetze = -1;   // -1: refused
    QString meldung;
};

// Field 1 of statm: the resident pages; field 2: those of them backed by a file
// (code and libraries paged in on first use), which no statement takes.
qint64 statmSeiten(int feld) {
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split(' ').value(feld).toLongLong() * sysconf(_SC_PAGESIZE);
}
qint64 rssJetzt() { return statmSeiten(1); }
qint64 dateiSeitenJetzt() { return statmSeiten(2); }

// Reads `path` in a forked child process and returns how far its peak memory
// (getrusage ru_maxrss) rose above what it held before. The child first reads a small
// statement and fails once, so that the code and the libraries' pages these touch
// are not counted as the reading's.
Speicher inKindprozessLesen(const QString &path) {
    int rohr[2];
    if (pipe(rohr) != 0)
        return {};
    const pid_t kind = fork();
    if (kind == 0) {
        close(rohr[0]);
        try {
            KontoauszugLesen(fixture("camt053_v02.xml"));
            KontoauszugLesen(fixture("sparkasse_csv_camt.csv"));
            KontoauszugLesen(path + ".fehlt");
        } catch (const AppError &) {
        }
        const qint64 vorher = rssJetzt();
        const qint64 dateiVorher = dateiSeitenJetzt();
        Speicher m;
        try {
            m.umsaetze = 0;
            for (const Kontoauszug &a : KontoauszugLesen(path))
                m.umsaetze += int(a.umsaetze.size());
        } catch (const AppError &e) {
            m.umsaetze = -1;
            m.meldung = e.text();
        }
        rusage r{};
        getrusage(RUSAGE_SELF, &r);
        // The kernel updates the recorded peak lazily: a refusal that touched a few pages
        // can leave it a little below the resident size now, which is no growth.
        const qint64 spitze = std::max(qint64(r.ru_maxrss) * 1024, rssJetzt());
        // Library pages first touched now (more of them under load, when fewer were
        // still mapped around) are not memory the statement takes.
        const qint64 code = std::max<qint64>(0, dateiSeitenJetzt() - dateiVorher);
        const QByteArray aus = QByteArray::number(std::max<qint64>(0, spitze - vorher - code)) + '\n' +
                               QByteArray::number(m.umsaetze) + '\n' + m.meldung.toUtf8();
        qsizetype geschrieben = 0;
        while (geschrieben < aus.size()) {
            const ssize_t n = write(rohr[1], aus.constData() + geschrieben, size_t(aus.size() - geschrieben));
            if (n <= 0)
                break;
            geschrieben += n;
        }
        _exit(0);
    }
    close(rohr[1]);
    QByteArray ein;
    char puffer[4096];
    ssize_t n;
    while ((n = read(rohr[0], puffer, sizeof puffer)) > 0)
        ein.append(puffer, qsizetype(n));
    close(rohr[0]);
    int status = 0;
    waitpid(kind, &status, 0);
    const QList<QByteArray> teile = ein.split('\n');
    Speicher m;
    if (teile.size() < 3 || !WIFEXITED(status))
        return m;
    m.zuwachs = teile[0].toLongLong();
    m.umsaetze = teile[1].toInt();
    m.meldung = QString::fromUtf8(ein.mid(teile[0].size() + teile[1].size() + 2));
    return m;
}

// One deflated entry of `groesse` zero bytes whose sizes the archive gives as
// `angegeben`, written without holding the entry in memory.
void schreibeZipMitNullen(const QString &path, const QByteArray &name, qint64 groesse, qint64 angegeben) {
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    const QByteArray nullen(1 << 20, '\0');
    QByteArray daten;
    uLong crc = crc32(0, nullptr, 0);
    char aus[1 << 16];
    for (qint64 rest = groesse; rest >= 0;) {
        const qint64 jetzt = std::min<qint64>(rest, nullen.size());
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(nullen.constData()));
        z.avail_in = uInt(jetzt);
        crc = crc32(crc, reinterpret_cast<const Bytef *>(nullen.constData()), uInt(jetzt));
        rest -= jetzt;
        const int flush = rest == 0 ? Z_FINISH : Z_NO_FLUSH;
        int r;
        do {
            z.next_out = reinterpret_cast<Bytef *>(aus);
            z.avail_out = sizeof aus;
            r = deflate(&z, flush);
            daten.append(aus, qsizetype(sizeof aus - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
        if (flush == Z_FINISH)
            break;
    }
    deflateEnd(&z);
    const auto u16 = [](QByteArray &b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&](QByteArray &b, quint32 v) { u16(b, quint16(v & 0xFFFF)); u16(b, quint16(v >> 16)); };
    const auto kopf = [&](QByteArray &b, bool zentral) {
        u32(b, zentral ? 0x02014b50 : 0x04034b50);
        if (zentral)
            u16(b, 20);
        u16(b, 20);
        u16(b, 0);
        u16(b, 8);
        u16(b, 0);
        u16(b, 0x21);
        u32(b, quint32(crc));
        u32(b, quint32(daten.size()));
        u32(b, quint32(angegeben));
        u16(b, quint16(name.size()));
        u16(b, 0);
        if (zentral) {
            u16(b, 0);
            u16(b, 0);
            u16(b, 0);
            u32(b, 0);
            u32(b, 0);
        }
        b.append(name);
    };
    QByteArray zip;
    kopf(zip, false);
    zip.append(daten);
    const qsizetype verzeichnis = zip.size();
    kopf(zip, true);
    const qsizetype verzeichnisLaenge = zip.size() - verzeichnis;
    u32(zip, 0x06054b50);
    u16(zip, 0);
    u16(zip, 0);
    u16(zip, 1);
    u16(zip, 1);
    u32(zip, quint32(verzeichnisLaenge));
    u32(zip, quint32(verzeichnis));
    u16(zip, 0);
    testsupport::writeAll(path, zip);
}

// A statement of `n` entries in the CSV-CAMT layout of the savings banks.
QByteArray grosseCsv(int n) {
    QByteArray c = "\"Auftragskonto\";\"Buchungstag\";\"Valutadatum\";\"Buchungstext\";\"Verwendungszweck\";"
                   "\"Glaeubiger ID\";\"Mandatsreferenz\";\"Kundenreferenz (End-to-End)\";\"Sammlerreferenz\";"
                   "\"Lastschrift Ursprungsbetrag\";\"Auslagenersatz Ruecklastschrift\";"
                   "\"Beguenstigter/Zahlungspflichtiger\";\"Kontonummer/IBAN\";\"BIC (SWIFT-Code)\";\"Betrag\";"
                   "\"Waehrung\";\"Info\"\n";
    const char *const namen[] = {"Stadtwerke Musterstadt", "Pflegeheim Sonnenhof", "Rentenkasse Nord", "Apotheke am Markt"};
    for (int i = 0; i < n; ++i) {
        const QByteArray datum = QDate(2026, 1, 1).addDays(i % 365).toString("dd.MM.yy").toLatin1();
        c += "\"DE89370400440532013000\";\"" + datum + "\";\"" + datum + "\";\"FOLGELASTSCHRIFT\";\"Abschlag Nr. " +
             QByteArray::number(i) + " Zähler 4711 Müller-Straße\";\"\";\"\";\"E2E" + QByteArray::number(i) +
             "\";\"\";\"\";\"\";\"" + namen[i % 4] + "\";\"DE12500105170648489890\";\"\";\"-" +
             QByteArray::number(i % 900 + 1) + ",50\";\"EUR\";\"Umsatz gebucht\"\n";
    }
    return c;
}

} // namespace

// The memory a statement may take: refused files before they are read, and a large
// CSV or CAMT statement within three times its size (measured in a child process).
TEST(KontoauszugLesen, SpeicherHoechstensDreifacheDateigroesse) {
    const QString dir = ordner();
    // An entity referenced 100,000 times (about 300 KB): would expand to gigabytes.
    QByteArray lachen = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE Document [\n"
                        "<!ENTITY a \"" + QByteArray(20000, 'x') + "\">\n]>\n"
                        "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\"><BkToCstmrStmt><Stmt><Ntry><AddtlNtryInf>";
    for (int i = 0; i < 100000; ++i)
        lachen += "&a;";
    lachen += "</AddtlNtryInf></Ntry></Stmt></BkToCstmrStmt></Document>\n";
    testsupport::writeAll(dir + "/lachen.xml", lachen);
    // An honest entry of 250 MB in a small archive, and one that unpacks to far more
    // than it declares.
    schreibeZipMitNullen(dir + "/gross.zip", "auszug.xml", 250'000'000, 250'000'000);
    schreibeZipMitNullen(dir + "/luege.zip", "auszug.xml", 300'000'000, 1000);
    ASSERT_LT(QFileInfo(dir + "/gross.zip").size(), 2'000'000);
    const int n = 150000;
    testsupport::writeAll(dir + "/gross.csv", grosseCsv(n));
    QByteArray camt = testsupport::readAll(fixture("camt053_v08.xml"));
    {
        const qsizetype ntry = camt.indexOf("<Ntry>");
        const QByteArray eintrag = camt.mid(ntry, camt.indexOf("</Ntry>") + 7 - ntry);
        QByteArray viele;
        for (int i = 0; i < 40000; ++i)
            viele += eintrag;
        camt.insert(ntry, viele);
    }
    testsupport::writeAll(dir + "/gross.xml", camt);
    {
        QFile riesig(dir + "/riesig.csv"); // sparse: takes no room on the disk
        ASSERT_TRUE(riesig.open(QIODevice::WriteOnly) && riesig.write("Buchungstag;Verwendungszweck;Betrag\n") > 0 &&
                    riesig.resize(kKontoauszugMaxBytes + 1));
    }

    // Millions of tiny entries: a CSV of short rows, and a small archive of three well
    // packed CAMT files of tiny entries (the entries count against the archive's size).
    {
        QByteArray winzig = "Buchungstag;Verwendungszweck;Betrag\n";
        winzig.reserve(40'000'000);
        for (int i = 0; i < 2'500'000; ++i)
            winzig += "01.02.26;x;1,00\n";
        testsupport::writeAll(dir + "/winzig.csv", winzig);
        QByteArray ntry;
        for (int i = 0; i < 150'000; ++i)
            ntry += "<Ntry><Amt Ccy=\"EUR\">1.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2026-02-01"
                    "</Dt></BookgDt></Ntry>\n";
        const QByteArray auszug = "<?xml version=\"1.0\"?>\n<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">"
                                  "<BkToCstmrStmt><Stmt>" + ntry + "</Stmt></BkToCstmrStmt></Document>\n";
        ZipWriter w(dir + "/winzig.zip");
        for (const char *name : {"a.xml", "b.xml", "c.xml"})
            w.addBytes(name, auszug, ZipMethod::Deflated);
        w.close();
    }

    const struct {
        const char *datei;
        const char *meldung; // "" when it reads
        int umsaetzeMindestens;
        // What the least number of entries any file may hold (10,000) takes, beyond
        // three times the size of a file that small.
        qint64 zuschlag;
    } faelle[] = {
        {"lachen.xml", "Dokumenttyp- oder Entity-Deklaration", 0, 0},
        {"gross.zip", "ist entpackt größer als 200 MB", 0, 0},
        {"luege.zip", "größer als im Archiv angegeben", 0, 0},
        {"riesig.csv", "ist größer als 200 MB und wird nicht gelesen", 0, 0},
        {"winzig.csv", "Buchungen und wird nicht gelesen", 0, 0},
        {"winzig.zip", "Buchungen und wird nicht gelesen", 0, 8'000'000},
        {"gross.csv", "", n, 0},
        {"gross.xml", "", 40000, 0},
    };
    for (const auto &f : faelle) {
        SCOPED_TRACE(f.datei);
        const QString path = dir + "/" + f.datei;
        const qint64 groesse = QFileInfo(path).size();
        const Speicher m = inKindprozessLesen(path);
        ASSERT_GE(m.zuwachs, 0) << "Kindprozess ohne Ergebnis";
        if (*f.meldung) {
            EXPECT_EQ(m.umsaetze, -1);
            EXPECT_TRUE(m.meldung.contains(QString::fromUtf8(f.meldung))) << m.meldung.toStdString();
        } else {
            EXPECT_GE(m.umsaetze, f.umsaetzeMindestens) << m.meldung.toStdString();
        }
        // AddressSanitizer keeps freed memory back for a while: its peak says nothing here.
        if (!kMitAsan) {
            EXPECT_LE(m.zuwachs, 3 * groesse + f.zuschlag) << m.zuwachs / 1e6 << " MB für " << groesse / 1e6 << " MB";
        }
    }
}
