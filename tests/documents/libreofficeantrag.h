#pragma once
// The court letters as the installed office program converts them: the PDF/A-2b the
// background conversion puts beside the ODT, and its text.
#include "antraegetest.h"

class LibreOfficeAntrag : public AntragTest {
protected:
    void SetUp() override {
        AntragTest::SetUp();
        setOfficeSuchorteForTesting(std::nullopt); // the installed office program
        soffice = BA_FindLibreOfficeExe();
        pdftotext = QStandardPaths::findExecutable("pdftotext");
        SetzePdfMitspeichern(true);
    }

    // Waits for the background conversion; then the PDF beside the ODT must be there,
    // owner-only, named in the final message, PDF/A-2, with no working folder left.
    // Its text, "" when it is missing.
    QString pdfText(const QString &odt) {
        EXPECT_TRUE(WarteAufPdfUmwandlungenForTesting(300000)) << "die Umwandlung wurde nicht fertig";
        const QString pdf = QFileInfo(odt).absolutePath() + "/" + QFileInfo(odt).completeBaseName() + ".pdf";
        EXPECT_TRUE(QFile::exists(pdf)) << meldungen.texts().join('|').toStdString();
        EXPECT_EQ(dateiModus(pdf), 0600);
        EXPECT_EQ(meldungen.log.size(), 1);
        EXPECT_TRUE(meldungen.texts().value(0).endsWith(
            "\n\nPDF für die elektronische Einreichung (PDF/A-2b) gespeichert:\n" + pdf))
            << meldungen.texts().join('|').toStdString();
        const QByteArray bytes = testsupport::readAll(pdf);
        EXPECT_TRUE(bytes.contains("<pdfaid:part>2</pdfaid:part>")) << "keine PDF/A-2-Kennung in den XMP-Metadaten";
        EXPECT_EQ(QDir(QDir::tempPath()).entryList({"Kuravio_*"}, QDir::AllEntries | QDir::Hidden), QStringList{});
        if (!QFile::exists(pdf))
            return {};
        return testsupport::ausgabeVon(pdftotext, {"-enc", "UTF-8", "-layout", pdf, "-"});
    }

    QString soffice, pdftotext;
};
