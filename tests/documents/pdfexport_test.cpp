// The setting that puts a PDF beside each court letter.
#include "antraegetest.h"

#include "store/einstellungen.h"

namespace {

class PdfEinstellung : public AntragTest {};

} // namespace

// The setting lives in an owner-only file in the data folder; other lines in it stay.
TEST_F(PdfEinstellung, SettingFile) {
    QFile::remove(EinstellungenDatei());
    EXPECT_TRUE(PdfMitspeichern()) << "on without a file";
    testsupport::writeAll(EinstellungenDatei(), "Anderes=ja\nPdfMitspeichern=1\n");
    SetzePdfMitspeichern(false);
    EXPECT_FALSE(PdfMitspeichern());
    EXPECT_EQ(testsupport::readAll(EinstellungenDatei()), "Anderes=ja\nPdfMitspeichern=0\n");
    EXPECT_EQ(dateiModus(EinstellungenDatei()), 0600);
    EXPECT_EQ(EinstellungenDatei(), programm + "/DATA/Einstellungen.ini");
    testsupport::writeAll(EinstellungenDatei(), "\xFF\xFE kaputt");
    EXPECT_TRUE(PdfMitspeichern());
}
