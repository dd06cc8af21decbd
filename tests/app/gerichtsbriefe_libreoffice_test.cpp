// Both court letters as a real office program reads them: the commands write the ODT
// and, in the background, the PDF/A-2b beside it; the court's essentials are found
// in the PDF text and the PDF declares itself PDF/A part 2.
#include "../documents/libreofficeantrag.h"
#include "app/gerichtsbriefe.h"

#include "documents/aufwandspauschale.h"
#include "documents/vermoegensaufstellung.h"
#include "umgebung.h"

TEST_F(LibreOfficeAntrag, ExpenseAllowanceApplication) {
    // Skipping keeps machines without the office program passing, while pdftotext is required once
    // the office program exists, because every check below reads the PDF through it.
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) ist nicht installiert: der Umwandlungstest entfällt.";
    ASSERT_FALSE(pdftotext.isEmpty()) << "poppler-utils fehlt";
    beispielDaten();
    AufwandspauschaleErstellen();
    // The folder joins surname, first name and the ward id 7 from the sample data, and the ODT's
    // name carries the same date-and-time stamp as the PDF and XML listed further down.
    const QString brief = basis + "/Dokumente/Kuravio/Müller_Anna_7/Aufwandspauschale_Müller_Anna_20260305_142501.odt";
    // On failure, the collected messages are printed so the reason the letter is missing shows in
    // the test output.
    ASSERT_TRUE(QFile::exists(brief)) << meldungen.texts().join('|').toStdString();
    // Exactly one start goes through the recorded shell, so the test opens nothing on screen and
    // counts that the letter was handed over once.
    ASSERT_EQ(shellStarts.starts.size(), 1) << "the office program was asked to open it, through the recorded shell";
    EXPECT_TRUE(meldungen.log.isEmpty()) << "the final message waits for the PDF";

    // Every check below reads the PDF's text rather than the ODT, so it proves that the content
    // reached the converted file.
    const QString text = pdfText(brief);
    // QString::fromUtf8 keeps the umlauts and the section sign intact for the comparison, and the
    // whole text is printed with any missing piece.
    for (const char *t : {"Anna Müller", "52 XVII 123/24", "Steuernummer: 214/5678/9012", "Steuer-ID: 12 345 678 901",
                          "Antrag auf Aufwandsentschädigung", "IBAN: DE12370501980012345678", "Amtsgericht Köln",
                          "Aufwandspauschale nach § 1878 BGB"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
    // The list must hold exactly these three names, in this order, so a working file left in the
    // ward's folder fails the test.
    EXPECT_EQ(dateienIn(basis + "/Dokumente/Kuravio/Müller_Anna_7"),
              (QStringList{"Aufwandspauschale_Müller_Anna_20260305_142501.odt",
                           "Aufwandspauschale_Müller_Anna_20260305_142501.pdf",
                           "Aufwandspauschale_Müller_Anna_20260305_142501.xml"}));
}

// A locale named in LANG but not installed: the file name's umlauts still reach the
// office program, and the PDF is made.
TEST_F(LibreOfficeAntrag, UmlautNameUnderALocaleThatIsNotInstalled) {
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) ist nicht installiert: der Umwandlungstest entfällt.";
    ASSERT_FALSE(pdftotext.isEmpty()) << "poppler-utils fehlt";
    // Emptying LC_ALL and LC_CTYPE leaves LANG as the only setting that names the locale, so the
    // uninstalled de_AT locale is what the conversion meets.
    const testsupport::Umgebung env({{"LANG", "de_AT.UTF-8"}, {"LC_ALL", QByteArray()}, {"LC_CTYPE", QByteArray()}});
    beispielDaten();
    VermoegensaufstellungErstellen();
    const QString ziel = basis + "/Dokumente/Kuravio/Müller_Anna_7/Vermoegensaufstellung_Müller_Anna_20260305_142501.odt";
    ASSERT_TRUE(QFile::exists(ziel)) << meldungen.texts().join('|').toStdString();
    // Finding the ward's name in the PDF shows that the ODT whose path holds umlauts was
    // converted.
    EXPECT_TRUE(pdfText(ziel).contains("Anna Müller"));
}

TEST_F(LibreOfficeAntrag, AssetStatement) {
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) ist nicht installiert: der Umwandlungstest entfällt.";
    ASSERT_FALSE(pdftotext.isEmpty()) << "poppler-utils fehlt";
    beispielDaten();
    VermoegensaufstellungErstellen();
    const QString ziel = basis + "/Dokumente/Kuravio/Müller_Anna_7/Vermoegensaufstellung_Müller_Anna_20260305_142501.odt";
    ASSERT_TRUE(QFile::exists(ziel)) << meldungen.texts().join('|').toStdString();

    const QString text = pdfText(ziel);
    // value(0) yields an empty string when no message was logged, so this check fails cleanly
    // instead of indexing past the end.
    EXPECT_TRUE(meldungen.texts().value(0).startsWith("Vermögensaufstellung wurde erstellt:\n\n" + ziel + "\n\n"));
    for (const char *t : {"Anna Müller", "Steuernummer: 214/5678/9012", "Geschäftszeichen: 52 XVII 123/24",
                          "Vermögensaufstellung", "Gesamtvermögen", "13.908,67 €", "7.500,00 €", "Haus Rheinblick"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t << "\n" << text.toStdString();
}

// The screenshot tool's sample ward: the giro account of 3.046,34 € is an asset row and
// an account; the court reads it counted once.
TEST_F(LibreOfficeAntrag, AssetStatementCountsAnAccountOnce) {
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) ist nicht installiert: der Umwandlungstest entfällt.";
    ASSERT_FALSE(pdftotext.isEmpty()) << "poppler-utils fehlt";
    beispielDaten();
    // Two asset rows: the giro account with 3046.34 and a life insurance with 7500.0.
    setzeSaetze(m().cdsVermoegen, {{{"ID", 1}, {"BetreuteID", 7}, {"Art", "Girokonto"}, {"Bezeichnung", "Sparkasse KölnBonn"},
                                    {"Betrag", 3046.34}},
                                   {{"ID", 2}, {"BetreuteID", 7}, {"Art", "Lebensversicherung"},
                                    {"Bezeichnung", "Allianz Police 4711"}, {"Betrag", 7500.0}}});
    // The accounts repeat the giro account with the same balance, 3046.34, beside a savings
    // account with 4802.0.
    setzeSaetze(m().cdsKonten, {{{"KontoID", 3}, {"BetreuteID", 7}, {"KontoArt", "Girokonto"},
                                 {"IBAN", "DE89370400440532013000"}, {"KontoStand", 3046.34}},
                                {{"KontoID", 4}, {"BetreuteID", 7}, {"KontoArt", "Sparkonto"},
                                 {"IBAN", "DE44500105175407324931"}, {"KontoStand", 4802.0}}});
    // Here the command's returned string must be empty.
    EXPECT_EQ(VermoegensaufstellungErstellen(), "");
    const QString ziel = basis + "/Dokumente/Kuravio/Müller_Anna_7/Vermoegensaufstellung_Müller_Anna_20260305_142501.odt";
    ASSERT_TRUE(QFile::exists(ziel)) << meldungen.texts().join('|').toStdString();
    const QString text = pdfText(ziel);
    // Counting the giro account once gives 3046.34 + 4802.0 + 7500.0 = 15348.34.
    EXPECT_TRUE(text.contains("15.348,34 €")) << text.toStdString();
    // 18.394,68 is 15348.34 plus the giro's 3046.34 a second time, the total the statement must
    // not show.
    EXPECT_FALSE(text.contains("18.394,68")) << text.toStdString();
    EXPECT_TRUE(text.contains("Stichtag: 05.03.2026")) << text.toStdString();
    // simplified() folds the line breaks pdftotext puts into wrapped text, so the sentence matches
    // across lines.
    EXPECT_TRUE(text.simplified().contains("Als Konto gezählt und nur einmal im Gesamtvermögen enthalten: Girokonto "
                                           "(Sparkasse KölnBonn)."))
        << text.toStdString();
}
