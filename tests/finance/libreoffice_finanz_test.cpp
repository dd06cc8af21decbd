// Both finance documents opened by a real LibreOffice: converted to PDF, the ward's
// name, the court's file number and the end balance are found in the text.
#include "finanztest.h"

#include "finance/kontoselbstverwaltung.h"
#include "finance/rechnungslegung.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

QString starte(const QString &programm, const QStringList &argumente, int timeoutMs = 60000) {
    QProcess p;
    p.start(programm, argumente);
    if (!p.waitForStarted() || !p.waitForFinished(timeoutMs)) {
        p.kill();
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
    if (office.isEmpty() || pdftotext.isEmpty())
        GTEST_SKIP() << "LibreOffice oder pdftotext fehlt: der Umwandlungstest entfällt.";

    const int id = betreuter("Erika", "Mustermann", {{"Geburtstag", QDate(1941, 3, 14)}});
    aufBetreuten(id);
    gericht(id, {{"Name", "Amtsgericht Köln"}, {"NZS", "52 XVII 123/24"}, {"BerichtVon", QDate(2024, 1, 1)},
                 {"BerichtBis", QDate(2024, 12, 31)}});
    jahr(id, 2023, 1.0, 2.0, 3.0);
    jahr(id, 2024, 5200.0, 14850.35, 13990.10, {{"Konten", 6060.25}});
    aufBetreuten(id);

    shell.succeed = true;
    const QString bericht = ausgabe + "/Rechnungslegung Mustermann.odt";
    const QString erklaerung = ausgabe + "/Erklärung Mustermann.odt";
    dialoge.answers.enqueue(bericht);
    dialoge.answers.enqueue(erklaerung);
    RechnungslegungErstellen();
    KontoSelbstverwaltungErstellen();
    ASSERT_TRUE(QFile::exists(bericht)) << meldungen.texts().join('\n').toStdString();
    ASSERT_TRUE(QFile::exists(erklaerung)) << meldungen.texts().join('\n').toStdString();

    const QString profil = QUrl::fromLocalFile(ausgabe + "/profil").toString();
    starte(office, {"-env:UserInstallation=" + profil, "--headless", "--norestore", "--nolockcheck", "--convert-to",
                    "pdf", "--outdir", ausgabe + "/pdf", bericht, erklaerung},
           300000);
    const QString berichtText = einfach(starte(pdftotext, {"-enc", "UTF-8", ausgabe + "/pdf/Rechnungslegung Mustermann.pdf", "-"}));
    const QString erklaerungText = einfach(starte(pdftotext, {"-enc", "UTF-8", ausgabe + "/pdf/Erklärung Mustermann.pdf", "-"}));

    for (const char *t : {"Rechnungslegung für das Amtsgericht", "Erika Mustermann", "52 XVII 123/24",
                          "Eingetragener Endbestand: 6.060,25 €", "Rechnerischer Endbestand: 6.060,25 €",
                          "Die Rechnungslegung ist rechnerisch schlüssig"})
        EXPECT_TRUE(berichtText.contains(QString::fromUtf8(t))) << t << "\n" << berichtText.toStdString();
    EXPECT_FALSE(berichtText.contains("-0,00"));
    for (const char *t : {"Eigenerklärung zur Selbstverwaltung des Kontos", "Erika Mustermann, geb. am 14.03.1941",
                          "Geschäftszeichen: 52 XVII 123/24", "im Berichtszeitraum vom 01.01.2024 bis 31.12.2024"})
        EXPECT_TRUE(erklaerungText.contains(QString::fromUtf8(t))) << t << "\n" << erklaerungText.toStdString();
}

} // namespace
