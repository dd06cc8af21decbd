// File-name parts and the report builder's text helpers.
#include "documents/briefsatz.h"
#include "documents/berichtbauer.h"
#include "documents/dateiname.h"
#include "documents/dokumentablage.h"
#include "testsupport.h"

#include <QFileInfo>

#include "qstringprint.h"

#include <gtest/gtest.h>

// Three cleaners side by side. BA_ and AP_ trim, then turn every forbidden or control character
// into its own "_", keep inner spaces, and give a fixed word when nothing is left ("Bericht" or
// "Antrag"). SafeFilePart also folds whitespace runs into one space. For example, "Wort\r\n  zwei"
// gives "Wort__  zwei" from the first two but "Wort zwei" from SafeFilePart.
TEST(DateiName, SafeNameParts) {
    struct Case {
        QString in, bericht, antrag, safePart;
    };
    const Case cases[] = {
        {"   ", "Bericht", "Antrag", "Vermoegensaufstellung"},
        {"", "Bericht", "Antrag", "Vermoegensaufstellung"},
        {"A/B:C", "A_B_C", "A_B_C", "A_B_C"},
        {"\\/:*?\"<>|", "_________", "_________", "_________"},
        {" Müller  Anna\t", "Müller  Anna", "Müller  Anna", "Müller Anna"},
        // Control characters inside a name become "_".
        {"Wort\r\n  zwei", "Wort__  zwei", "Wort__  zwei", "Wort zwei"},
        {"a\nb\rc", "a_b_c", "a_b_c", "a b c"},
        {"X\x1bY\tZ\x7f!", "X_Y_Z_!", "X_Y_Z_!", "X_Y_Z_!"},
        {QString("N") + QChar(0) + "U" + QChar(0x85) + "L", "N_U_L", "N_U_L", "N_U_L"},
        {"_", "_", "_", "_"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(BA_DateiNameSicher(c.in), c.bericht);
        EXPECT_EQ(AP_DateiNameSicher(c.in), c.antrag);
        EXPECT_EQ(SafeFilePart(c.in), c.safePart);
    }
}

TEST(DateiName, CleanText) {
    // Line breaks and blank runs fold to single spaces, the control character goes, and the ends
    // are trimmed.
    EXPECT_EQ(CleanText("  a\r\n\r\nb    c \x01"), "a b c");
    EXPECT_EQ(CleanText("\r\n"), "");
}

// xmlText escapes the five XML special characters and drops characters XML cannot hold, but keeps
// line breaks. BA_OdtText then turns each \r\n, lone \r or lone \n into one line break, a tab into
// text:tab, and two or more blanks into text:s with their count. A single blank stays as it is.
TEST(BerichtText, EscapingAndLineBreaks) {
    struct Case {
        QString in, escaped, odt;
    };
    const Case cases[] = {
        {"A & <B>", "A &amp; &lt;B&gt;", "A &amp; &lt;B&gt;"},
        {"Maier's \"Haus\"", "Maier&apos;s &quot;Haus&quot;", "Maier&apos;s &quot;Haus&quot;"},
        {"&amp;", "&amp;amp;", "&amp;amp;"},
        {"eins\r\nzwei", "eins\r\nzwei", "eins<text:line-break/>zwei"},
        {"ende\n", "ende\n", "ende<text:line-break/>"},
        {"a\rb\n\rc", "a\rb\n\rc", "a<text:line-break/>b<text:line-break/><text:line-break/>c"},
        {"\tzwei  Blanks", "\tzwei  Blanks", "<text:tab/>zwei<text:s text:c=\"2\"/>Blanks"},
        {"ein Blank", "ein Blank", "ein Blank"},
        {QString("x\v\f") + QChar(0xFFFE) + "y", "xy", "xy"},
        {"Größe", "Größe", "Größe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(brief::xmlText(c.in), c.escaped);
        EXPECT_EQ(BA_OdtText(c.in), c.odt);
    }
    // A CRLF pair must become exactly one break, not two.
    EXPECT_EQ(BA_OdtText("eins\r\nzwei").count("<text:line-break/>"), 1);
}

TEST(BerichtText, Paragraphs) {
    // An empty text still gives a paragraph carrying its style.
    EXPECT_EQ(BA_OdtAbsatz("", "BA_Normal"), "<text:p text:style-name=\"BA_Normal\"></text:p>\n");
    EXPECT_EQ(BA_OdtAbsatz("A & B\nC", "BA_Title"),
              "<text:p text:style-name=\"BA_Title\">A &amp; B<text:line-break/>C</text:p>\n");
}

TEST(BerichtText, NamesAndAddressLines) {
    // The firm name is used only when both first and last name are empty, and it is trimmed.
    EXPECT_EQ(BA_NameZusammen("", "", "  Firma GmbH  "), "Firma GmbH");
    EXPECT_EQ(BA_NameZusammen("Anna", "", "X"), "Anna");
    EXPECT_EQ(BA_NameZusammen("", "Meier", "X"), "Meier");
    EXPECT_EQ(BA_NameZusammen("Anna", "Meier", "X"), "Anna Meier");
    EXPECT_EQ(BA_ZeilePLZOrt("", "Köln"), "Köln");
    EXPECT_EQ(BA_ZeilePLZOrt("50667", "Köln"), "50667 Köln");
    EXPECT_EQ(BA_ZeilePLZOrt("50667", ""), "50667");
}

TEST(BerichtText, PrefixRemoval) {
    EXPECT_EQ(BA_PrefixEntfernen("cdsUserDatTelefon", "cdsUserDat"), "Telefon");
    // The prefix matches regardless of case. A name equal to the prefix alone stays whole, so the
    // result is never empty.
    EXPECT_EQ(BA_PrefixEntfernen("CDSUSERDATtelefon", "cdsUserDat"), "telefon");
    EXPECT_EQ(BA_PrefixEntfernen("cdsUserDat", "cdsUserDat"), "cdsUserDat");
    EXPECT_EQ(BA_PrefixEntfernen("Telefon", "cdsUserDat"), "Telefon");
}

// Names the courts' systems accept: letters of the German alphabet, digits, "_" and
// "-", one dot before the extension, at most 90 characters.
TEST(DateiName, GerichtsDateiNamen) {
    // Built to be one character over the limit. The expected output shortens the run of x rather
    // than the name, date or extension.
    const QString lang91 = "Jahresbericht_" + QString(51, 'x') + "_Mustermann_2026-05-04.pdf";
    ASSERT_EQ(lang91.size(), 91);
    struct Case {
        QString in, out;
    };
    // The cases show the rules. A slash or backslash becomes "-", dots in the stem become "_", the
    // extension is lowercased, and umlauts and ß stay while other accents are stripped (René gives
    // Rene). Symbols vanish without doubling underscores, and an empty stem becomes "Dokument".
    const Case cases[] = {
        {"XVII 123/26.pdf", "XVII_123-26.pdf"},
        {"Bericht Müller Jürgen Öß Ä Ü.odt", "Bericht_Müller_Jürgen_Öß_Ä_Ü.odt"},
        {"Bericht 04.05.2026.PDF", "Bericht_04_05_2026.pdf"},
        {"Termin 10:15 Uhr.odt", "Termin_10_15_Uhr.odt"},
        {"René & Zoë (Kopie).pdf", "Rene_Zoe_Kopie.pdf"},
        {"a\\b*c?\"d<e>f|g.pdf", "a-b_c_d_e_f_g.pdf"},
        {"  .pdf", "Dokument.pdf"},
        {"ohne Endung", "ohne_Endung"},
        {lang91, "Jahresbericht_" + QString(50, 'x') + "_Mustermann_2026-05-04.pdf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        const QString out = GerichtsDateiName(c.in);
        EXPECT_EQ(out, c.out);
        EXPECT_LE(out.size(), kGerichtsDateiNameMax);
        // Whatever the input, at most one dot remains, the one before the extension.
        EXPECT_LE(out.count('.'), 1);
    }
    EXPECT_EQ(GerichtsNamensTeil("XVII 123/26"), "XVII_123-26");
    // Even longer input is cut to exactly the limit.
    EXPECT_EQ(GerichtsDateiName("Bericht_" + lang91).size(), kGerichtsDateiNameMax);
}

// The documents the program names itself get names the courts accept; a taken name
// gets "_2" within the limit.
TEST(DateiName, FreierDokumentPfadNachGerichtsregeln) {
    const QString ordner = testsupport::freshDir("freier_pfad");
    const QString basis = "Jahresbericht_von Albers_Anna Maria 04.05.2026";
    // The base gets the court rules and .odt: spaces and dots become "_".
    const QString erster = FreierDokumentPfad(ordner, basis);
    EXPECT_EQ(erster, ordner + "/Jahresbericht_von_Albers_Anna_Maria_04_05_2026.odt");
    testsupport::writeAll(erster, "x");
    // Once the first name is taken, "_2" is appended before the extension.
    EXPECT_EQ(FreierDokumentPfad(ordner, basis), ordner + "/Jahresbericht_von_Albers_Anna_Maria_04_05_2026_2.odt");
    const QString lang = FreierDokumentPfad(ordner, "Bericht_" + QString(100, 'x') + "_20260504");
    // An overlong base is cut to the limit while its date tail and extension survive.
    EXPECT_EQ(QFileInfo(lang).fileName().size(), kGerichtsDateiNameMax);
    EXPECT_TRUE(lang.endsWith("_20260504.odt")) << lang.toStdString();
}
