// Both finance documents opened by a real LibreOffice: converted to PDF, the ward's
// name, the court's file number and the end balance are found in the text.
#include "../documents/finanzbrieftest.h"

#include "app/gerichtsbriefe.h"
#include "documents/kontoselbstverwaltung.h"
#include "documents/rechnungslegung.h"
#include "store/buchungszuordnung.h"
#include "store/kontostaende.h"
#include "xmlpruefung.h"

#include <QFile>
#include <QStandardPaths>

namespace {

// pdftotext breaks lines where the page does; compare with single blanks.
QString einfach(QString text) { return text.replace('\n', ' ').simplified(); }

// Uses FinanzBriefTest's helpers as they are, adding nothing.
class FinanzLibreOffice : public FinanzBriefTest {};

TEST_F(FinanzLibreOffice, BothDocumentsConvertAndCarryTheirFigures) {
    // Clears the search-place override so the installed office program is searched for; the test
    // skips when it or pdftotext is missing.
    setOfficeSuchorteForTesting(std::nullopt);
    const QString office = BA_FindLibreOfficeExe();
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (office.isEmpty() || pdftotext.isEmpty())
        GTEST_SKIP() << "LibreOffice oder pdftotext fehlt: der Umwandlungstest entfällt.";

    const int id = betreuter("Erika", "Mustermann", {{"Geburtstag", QDate(1941, 3, 14)}});
    aufBetreuten(id);
    gericht(id, {{"Name", "Amtsgericht Köln"}, {"NZS", "52 XVII 123/24"}, {"BerichtVon", QDate(2024, 1, 1)},
                 {"BerichtBis", QDate(2024, 12, 31)}});
    // Two years of figures. The expected end balance of 6.060,25 € is the Konten value of the 2024
    // row, the year of the court's period.
    jahr(id, 2023, 1.0, 2.0, 3.0);
    jahr(id, 2024, 5200.0, 14850.35, 13990.10, {{"Konten", 6060.25}});
    aufBetreuten(id);

    // Recorded shell starts report success.
    shell.succeed = true;
    SetzePdfMitspeichern(true);
    const QString bericht = ausgabe + "/Rechnungslegung Mustermann.odt";
    const QString erklaerung = ausgabe + "/Erklärung Mustermann.odt";
    // The save dialog answers are dequeued in command order: first the accounting, then the
    // declaration.
    dialoge.answers.enqueue(bericht);
    dialoge.answers.enqueue(erklaerung);
    RechnungslegungErstellen();
    KontoSelbstverwaltungErstellen();
    ASSERT_TRUE(QFile::exists(bericht)) << meldungen.texts().join('\n').toStdString();
    ASSERT_TRUE(QFile::exists(erklaerung)) << meldungen.texts().join('\n').toStdString();
    // An empty result means the XML check found no error in the package.
    EXPECT_EQ(testsupport::odtXmlFehler(bericht), "");
    EXPECT_EQ(testsupport::odtXmlFehler(erklaerung), "");

    // Each command puts its PDF/A-2b beside the ODT and names it in its final message.
    ASSERT_TRUE(WarteAufPdfUmwandlungenForTesting(300000));
    const QString berichtPdf = ausgabe + "/Rechnungslegung Mustermann.pdf";
    const QString erklaerungPdf = ausgabe + "/Erklärung Mustermann.pdf";
    // One final message per command.
    ASSERT_EQ(meldungen.log.size(), 2);
    for (const QString &pdf : {berichtPdf, erklaerungPdf}) {
        // The PDF/A part 2 marker must be present in the PDF's metadata.
        EXPECT_TRUE(testsupport::readAll(pdf).contains("<pdfaid:part>2</pdfaid:part>")) << pdf.toStdString();
        // Only the owner may read and write; group and others get nothing.
        EXPECT_EQ(QFile::permissions(pdf), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                                        | QFileDevice::WriteUser);
        // The PDF line must appear in exactly one message, the one of the command that wrote that
        // PDF.
        EXPECT_TRUE(meldungen.texts().filter("\n\nPDF für die elektronische Einreichung (PDF/A-2b) gespeichert:\n" + pdf).size()
                    == 1)
            << meldungen.texts().join('|').toStdString();
    }
    const QString berichtText = einfach(testsupport::ausgabeVon(pdftotext, {"-enc", "UTF-8", berichtPdf, "-"}));
    const QString erklaerungText = einfach(testsupport::ausgabeVon(pdftotext, {"-enc", "UTF-8", erklaerungPdf, "-"}));

    for (const char *t : {"Rechnungslegung für das Amtsgericht", "Erika Mustermann", "52 XVII 123/24",
                          "Eingetragener Endbestand: 6.060,25 €", "Rechnerischer Endbestand: 6.060,25 €",
                          "Die Rechnungslegung ist rechnerisch schlüssig"})
        EXPECT_TRUE(berichtText.contains(QString::fromUtf8(t))) << t << "\n" << berichtText.toStdString();
    // A zero amount must never print with a minus sign.
    EXPECT_FALSE(berichtText.contains("-0,00"));
    for (const char *t : {"Eigenerklärung zur Selbstverwaltung des Kontos", "Erika Mustermann, geb. am 14.03.1941",
                          "Geschäftszeichen: 52 XVII 123/24", "im Berichtszeitraum vom 01.01.2024 bis 31.12.2024"})
        EXPECT_TRUE(erklaerungText.contains(QString::fromUtf8(t))) << t << "\n" << erklaerungText.toStdString();
}

TEST_F(FinanzLibreOffice, AppendixFromTheLedgerAgreesWithTheSummaryInThePdf) {
    setOfficeSuchorteForTesting(std::nullopt);
    const QString office = BA_FindLibreOfficeExe();
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (office.isEmpty() || pdftotext.isEmpty())
        GTEST_SKIP() << "LibreOffice oder pdftotext fehlt: der Umwandlungstest entfällt.";

    const int id = betreuter("Erika", "Mustermann");
    aufBetreuten(id);
    gericht(id, {{"NZS", "52 XVII 123/24"}, {"BerichtVon", QDate(2025, 3, 15)}, {"BerichtBis", QDate(2026, 3, 14)}});
    jahr(id, 2026, 1.0, 2.0, 3.0); // typed figures the ledger's replace
    // Account 1 has a bank balance with a date, account 2 has none, and account 3 is cash. This
    // produces one reconciliation with a difference, one without a date, and none for the cash
    // box.
    setzeSaetze(m().cdsKonten, {{{"KontoID", 1}, {"BetreuteID", id}, {"KontoArt", "Girokonto"},
                                 {"Kreditinstitut", "Rentenkonto Commerzbank"}, {"KontoStand", 912.33},
                                 {"Stichtag", QDate(2026, 3, 14)}},
                                {{"KontoID", 2}, {"BetreuteID", id}, {"KontoArt", "Sparkonto"}},
                                {{"KontoID", 3}, {"BetreuteID", id}, {"KontoArt", "Handkasse"}}});
    // The ledger of both bank accounts starts from a typed 0,00 before their first booking.
    setzeSaetze(KontostaendeDataset(m()),
                {{{"SaldoID", 1}, {"BetreuteID", id}, {"KontoID", 1}, {"Datum", QDate(2025, 1, 1)}, {"Tagesbeginn", true},
                  {"Betrag", 0.0}, {"Quelle", "eingegeben"}},
                 {{"SaldoID", 2}, {"BetreuteID", id}, {"KontoID", 2}, {"Datum", QDate(2025, 1, 1)}, {"Tagesbeginn", true},
                  {"Betrag", 0.0}, {"Quelle", "eingegeben"}}});
    // Fields: booking ID, account, day, income, expense, category, whether it is a transfer, and
    // whether it has a receipt.
    struct B {
        int id, konto;
        QDate tag;
        double ein, aus;
        const char *kategorie;
        bool umbuchung, beleg;
    };
    // Booking 1 falls before the period and so forms the opening balance of 900,00. Bookings 4 and
    // 5, and 6 and 7, are transfer pairs between the accounts.
    const B buchungen[] = {
        {1, 1, QDate(2025, 3, 1), 900, 0, "Sonstige Einnahmen", false, true}, // before the period
        {2, 1, QDate(2025, 3, 15), 1234.56, 0, "Rente/Pension", false, true},
        {3, 1, QDate(2025, 4, 1), 0, 800, "Heim- und Unterkunftskosten", false, true},
        {4, 1, QDate(2025, 4, 2), 0, 300, "", true, false},
        {5, 2, QDate(2025, 4, 2), 300, 0, "", true, false},
        {6, 1, QDate(2025, 5, 10), 0, 100, "", true, false},
        {7, 3, QDate(2025, 5, 10), 100, 0, "", true, false},
        {8, 3, QDate(2025, 5, 12), 0, 60, "Barbetrag/Taschengeld an den Betreuten", false, true},
        {9, 1, QDate(2025, 8, 1), 0, 25, "Krankheit und Pflege", false, false},
    };
    QList<QVariantMap> protokoll, zuordnung, belege;
    for (const B &b : buchungen) {
        // A zero amount is stored as null instead of 0, so each booking has only an income or an
        // expense.
        protokoll.append({{"ID", b.id}, {"RechnungID", id}, {"Datum", QDateTime(b.tag, {})}, {"Text", "Vorgang"},
                          {"Einnahme", b.ein ? QVariant(b.ein) : QVariant()}, {"Ausgabe", b.aus ? QVariant(b.aus) : QVariant()}});
        zuordnung.append({{"ZuordnungID", b.id}, {"BuchungID", b.id}, {"KontoID", b.konto},
                          {"Kategorie", QString::fromUtf8(b.kategorie)}, {"Umbuchung", b.umbuchung}});
        // Only bookings with beleg set get a receipt. Transfers are not counted as missing one, so
        // only booking 9 gives "ohne Beleg: 1".
        if (b.beleg)
            belege.append({{"BelegID", b.id}, {"BuchungID", b.id}, {"Datei", "Belege/2025/x.pdf"}});
    }
    setzeSaetze(m().cdsBuchgProtok, protokoll);
    setzeSaetze(BuchungsZuordnungDataset(m()), zuordnung);
    setzeSaetze(BelegeDataset(m()), belege);

    shell.succeed = true;
    SetzePdfMitspeichern(true);
    dialoge.answers.enqueue(ausgabe + "/Rechnungslegung.odt");
    RechnungslegungErstellen();
    // The appendix's tables: every prefix declared.
    EXPECT_EQ(testsupport::odtXmlFehler(ausgabe + "/Rechnungslegung.odt"), "");
    ASSERT_TRUE(WarteAufPdfUmwandlungenForTesting(300000));
    // Giro expenses with transfers are 800 + 300 + 100 + 25 = 1.225,00. The bank balance 912,33
    // minus the ledger balance 909,56 leaves the difference of 2,77.
    const QString text = einfach(testsupport::ausgabeVon(pdftotext, {"-enc", "UTF-8", ausgabe + "/Rechnungslegung.pdf", "-"}));

    // By hand: giro 900,00 + 1.234,56 − 800,00 − 25,00 − 300,00 − 100,00 = 909,56; savings 300,00;
    // cash 100,00 − 60,00 = 40,00; together 1.249,56 = 900,00 + 1.234,56 − 885,00.
    for (const char *t : {
             "Anfangsbestand zu Beginn des 15.03.2025: 900,00 €", "Einnahmen: 1.234,56 €", "Ausgaben: 885,00 €",
             "Endbestand am 14.03.2026: 1.249,56 €", "Vermögensübersicht am 14.03.2026", "Konten: 1.209,56 €",
             "Bargeld: 40,00 €", "Anlage: Buchungen vom 15.03.2025 bis 14.03.2026",
             "Girokonto „Rentenkonto Commerzbank“", "Endbestand am 14.03.2026: 909,56 €",
             "Endbestand am 14.03.2026: 300,00 €", "Endbestand am 14.03.2026: 40,00 €",
             "1.225,00 €", // the giro account's expense column, transfers included
             "Umbuchung: eingegangen 0,00 €, abgegangen 400,00 €",
             "Abgleich: Kontostand laut Bank am 14.03.2026 912,33 €, laut Buchungen 909,56 €, Differenz 2,77 €",
             "Abgleich: kein Kontostand mit Datum erfasst.", "ohne Beleg",
             "Einnahmen Rente/Pension: 1.234,56 €", "Ausgaben Heim- und Unterkunftskosten: 800,00 €",
             "Einnahmen gesamt: 1.234,56 €, Ausgaben gesamt: 885,00 €",
             "Vom Betreuten selbst verwaltete Beträge (Barbetrag/Taschengeld an den Betreuten): 60,00 €",
             "Buchungen über 0,00 € ohne Beleg: 1", "01.08.2025, Vorgang: -25,00 €", "Unterschrift:"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    // The typed Endbestand of the 2026 row must not appear, because the ledger's figures replace
    // it.
    for (const char *t : {"sollte vor dem Ausdruck", " bei Rentenkonto", "Eingetragener Endbestand", "-0,00"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(t))) << t;
    // The guardian read the differing reconciliation on screen.
    EXPECT_TRUE(meldungen.texts().join('\n').contains("weist eine Differenz von 2,77 € aus"));
}

} // namespace
