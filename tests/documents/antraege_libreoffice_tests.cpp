// Both court letters as a real office program reads them: written by the commands,
// converted to PDF by LibreOffice in a private profile, and the court's essentials
// found in the PDF text.
#include "antraegetest.h"

#include "documents/aufwandspauschale.h"
#include "documents/vermoegensaufstellung.h"

#include <QProcess>
#include <QUrl>

namespace {

// Runs a program and returns its standard output as UTF-8, waiting up to timeoutMs (60000 ms, one
// minute, by default). A run that does not start or does not finish in time is killed and recorded
// as a non-fatal test failure, and the function returns an empty string. A finished run with a
// nonzero exit code is also a failure, with its error output in the message, but its output is
// still returned.
QString starte(const QString &program, const QStringList &args, int timeoutMs = 60000) {
    QProcess p;
    p.start(program, args);
    // Killing the process and then waiting ends it before the QProcess object goes out of scope.
    if (!p.waitForStarted() || !p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " wurde nicht fertig";
        return {};
    }
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class LibreOfficeAntrag : public AntragTest {
protected:
    void SetUp() override {
        AntragTest::SetUp();
        setOfficeSuchorteForTesting(std::nullopt); // the installed office program
        // Both lookups give an empty string when the program is not found: a missing soffice skips
        // each test, and a missing pdftotext fails it.
        soffice = BA_FindLibreOfficeExe();
        pdftotext = QStandardPaths::findExecutable("pdftotext");
    }

    // The PDF text of the document, "" when the conversion failed.
    QString alsPdfText(const QString &odt) {
        // The PDF goes to basis/pdf and the office profile to basis/profil, both inside the test's
        // folder. The profile option takes a file URL, and the conversion gets 300000 ms, five
        // minutes.
        const QString aus = basis + "/pdf";
        starte(soffice,
               {"-env:UserInstallation=" + QUrl::fromLocalFile(basis + "/profil").toString(), "--headless", "--norestore",
                "--nolockcheck", "--convert-to", "pdf", "--outdir", aus, odt},
               300000);
        // The converter names its output after the input's complete base name, so
        // Vermoegensaufstellung_Müller_Anna_20260305_142501.odt becomes the same name ending in
        // .pdf inside aus.
        const QString pdf = aus + "/" + QFileInfo(odt).completeBaseName() + ".pdf";
        EXPECT_TRUE(QFile::exists(pdf));
        // With the output file "-", pdftotext writes to standard output, and -layout keeps the
        // page's columns. A missing PDF makes starte fail and return an empty string.
        return starte(pdftotext, {"-enc", "UTF-8", "-layout", pdf, "-"});
    }

    QString soffice, pdftotext;
};

} // namespace

TEST_F(LibreOfficeAntrag, ExpenseAllowanceApplication) {
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) ist nicht installiert: der Umwandlungstest entfällt.";
    ASSERT_FALSE(pdftotext.isEmpty()) << "poppler-utils fehlt";
    beispielDaten();
    AufwandspauschaleErstellen();
    // The letter lands in the ANTRAEGE folder under programm, its name carrying the ward's name
    // and the stamp 20260305_142501.
    const QString brief = programm + "/ANTRAEGE/Aufwandspauschale_Müller_Anna_20260305_142501.odt";
    ASSERT_TRUE(QFile::exists(brief)) << meldungen.texts().join('|').toStdString();
    // Exactly one start is recorded, so the command opened the letter once through the recorded
    // shell and never launched a program directly.
    ASSERT_EQ(shellStarts.starts.size(), 1) << "the office program was asked to open it, through the recorded shell";

    const QString text = alsPdfText(brief);
    for (const char *t : {"Anna Müller", "52 XVII 123/24", "Steuernummer: 214/5678/9012", "Steuer-ID: 12 345 678 901",
                          "Antrag auf Aufwandsentschädigung", "IBAN: DE12370501980012345678", "Amtsgericht Köln"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
}

TEST_F(LibreOfficeAntrag, AssetStatement) {
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) ist nicht installiert: der Umwandlungstest entfällt.";
    ASSERT_FALSE(pdftotext.isEmpty()) << "poppler-utils fehlt";
    beispielDaten();
    VermoegensaufstellungErstellen();
    // This command writes below basis/Dokumente/Kuravio, not into the program folder used by the
    // expense allowance.
    const QString ziel = basis + "/Dokumente/Kuravio/Vermoegensaufstellung_Müller_Anna_20260305_142501.odt";
    ASSERT_TRUE(QFile::exists(ziel)) << meldungen.texts().join('|').toStdString();

    const QString text = alsPdfText(ziel);
    for (const char *t : {"Anna Müller", "Geschäftsnummer: 52 XVII 123/24", "Vermögensaufstellung", "Gesamtvermögen",
                          "13.908,67 €", "7.500,00 €", "Haus Rheinblick"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
}
