// Both finance documents opened by a real LibreOffice: converted to PDF, the ward's
// name, the court's file number and the end balance are found in the text.
#include "finanztest.h"

#include "finance/kontoselbstverwaltung.h"
#include "finance/rechnungslegung.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Runs the program, waits up to timeoutMs (60 s by default) and returns its standard output
// decoded as UTF-8. If the start or the wait fails, the process is killed, a non-fatal gtest
// failure is recorded and an empty string comes back. A nonzero exit code is reported together
// with stderr, but the output is still returned.
QString starte(const QString &programm, const QStringList &argumente, int timeoutMs = 60000) {
    QProcess p;
    p.start(programm, argumente);
    if (!p.waitForStarted() || !p.waitForFinished(timeoutMs)) {
        p.kill();
        // Waits for the killed process to end before returning.
        p.waitForFinished();
        ADD_FAILURE() << programm.toStdString() << " wurde nicht fertig";
        return {};
    }
    EXPECT_EQ(p.exitCode(), 0) << programm.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext breaks lines where the page does; compare with single blanks.
QString einfach(QString text) { return text.replace('\n', ' ').simplified(); }

class FinanzLibreOffice : public FinanzTest {};

TEST_F(FinanzLibreOffice, BothDocumentsConvertAndCarryTheirFigures) {
    setOfficeSuchorteForTesting(std::nullopt);
    const QString office = BA_FindLibreOfficeExe();
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    // Without a real LibreOffice and pdftotext the test is skipped, not failed.
    if (office.isEmpty() || pdftotext.isEmpty())
        GTEST_SKIP() << "LibreOffice oder pdftotext fehlt: der Umwandlungstest entfällt.";

    const int id = betreuter("Erika", "Mustermann", {{"Geburtstag", QDate(1941, 3, 14)}});
    aufBetreuten(id);
    gericht(id, {{"Name", "Amtsgericht Köln"}, {"NZS", "52 XVII 123/24"}, {"BerichtVon", QDate(2024, 1, 1)},
                 {"BerichtBis", QDate(2024, 12, 31)}});
    // The 2023 record sits beside the 2024 one, and the documents must use 2024, the report period
    // set above. In 2024, 5200.00 + 14850.35 − 13990.10 = 6060.25, which equals the 6060.25
    // entered for accounts. So the entered and calculated end balances agree and the report can
    // call itself consistent.
    jahr(id, 2023, 1.0, 2.0, 3.0);
    jahr(id, 2024, 5200.0, 14850.35, 13990.10, {{"Konten", 6060.25}});
    aufBetreuten(id);

    shell.succeed = true;
    // Switches on saving a PDF beside each ODT, which the checks below depend on.
    SetzePdfMitspeichern(true);
    const QString bericht = ausgabe + "/Rechnungslegung Mustermann.odt";
    const QString erklaerung = ausgabe + "/Erklärung Mustermann.odt";
    // The queue hands out its answers in order, so the report's path must be queued first,
    // matching the order of the two commands below.
    dialoge.answers.enqueue(bericht);
    dialoge.answers.enqueue(erklaerung);
    RechnungslegungErstellen();
    KontoSelbstverwaltungErstellen();
    // On failure, the messages shown so far are printed to say why no file was written.
    ASSERT_TRUE(QFile::exists(bericht)) << meldungen.texts().join('\n').toStdString();
    ASSERT_TRUE(QFile::exists(erklaerung)) << meldungen.texts().join('\n').toStdString();

    // Each command puts its PDF/A-2b beside the ODT and names it in its final message.
    ASSERT_TRUE(WarteAufPdfUmwandlungen(300000));
    const QString berichtPdf = ausgabe + "/Rechnungslegung Mustermann.pdf";
    const QString erklaerungPdf = ausgabe + "/Erklärung Mustermann.pdf";
    // One final message per command.
    ASSERT_EQ(meldungen.log.size(), 2);
    for (const QString &pdf : {berichtPdf, erklaerungPdf}) {
        // PDF/A part 2 is searched for in the raw file bytes, in its metadata.
        EXPECT_TRUE(testsupport::readAll(pdf).contains("<pdfaid:part>2</pdfaid:part>")) << pdf.toStdString();
        // Only the owner bits may be set: read and write for the user, nothing for group or
        // others.
        EXPECT_EQ(QFile::permissions(pdf), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                                        | QFileDevice::WriteUser);
        // The whole text including the path must appear in exactly one message, so each PDF is
        // named once.
        EXPECT_TRUE(meldungen.texts().filter("\n\nPDF für die elektronische Einreichung (PDF/A-2b) gespeichert:\n" + pdf).size()
                    == 1)
            << meldungen.texts().join('|').toStdString();
    }
    // With "-" as the output file, pdftotext writes to stdout, which starte returns; -enc UTF-8
    // matches its UTF-8 decoding.
    const QString berichtText = einfach(starte(pdftotext, {"-enc", "UTF-8", berichtPdf, "-"}));
    const QString erklaerungText = einfach(starte(pdftotext, {"-enc", "UTF-8", erklaerungPdf, "-"}));

    for (const char *t : {"Rechnungslegung für das Amtsgericht", "Erika Mustermann", "52 XVII 123/24",
                          "Eingetragener Endbestand: 6.060,25 €", "Rechnerischer Endbestand: 6.060,25 €",
                          "Die Rechnungslegung ist rechnerisch schlüssig"})
        EXPECT_TRUE(berichtText.contains(QString::fromUtf8(t))) << t << "\n" << berichtText.toStdString();
    // A value that rounds to nothing must never be printed as negative zero.
    EXPECT_FALSE(berichtText.contains("-0,00"));
    // Dates appear as dd.MM.yyyy: the birthday 1941-03-14 becomes 14.03.1941.
    for (const char *t : {"Eigenerklärung zur Selbstverwaltung des Kontos", "Erika Mustermann, geb. am 14.03.1941",
                          "Geschäftszeichen: 52 XVII 123/24", "im Berichtszeitraum vom 01.01.2024 bis 31.12.2024"})
        EXPECT_TRUE(erklaerungText.contains(QString::fromUtf8(t))) << t << "\n" << erklaerungText.toStdString();
}

} // namespace
