// The expense allowance application's text: paragraphs, character styles, escaping and
// the court's address.
#include "documents/aufwandspauschale.h"
#include "documents/briefsatz.h"

#include "qstringprint.h"

#include <gtest/gtest.h>

TEST(AufwandspauschaleTexte, ParagraphsAndCharacterStyles) {
    struct Fall {
        const char *text;
        bool fett;
        int groesse;
        const char *ausrichtung;
        const char *erwartet;
    };
    const Fall faelle[] = {
        {"", true, 14, "center", "<text:p text:style-name=\"AP_Center\"></text:p>\n"},
        {"a<b", false, 10, "left", "<text:p text:style-name=\"AP_Normal\">a&lt;b</text:p>\n"},
        {"T", true, 14, "center",
         "<text:p text:style-name=\"AP_Center\"><text:span text:style-name=\"AP_BoldTitle\">T</text:span></text:p>\n"},
        {"F", true, 10, "right",
         "<text:p text:style-name=\"AP_Right\"><text:span text:style-name=\"AP_Bold\">F</text:span></text:p>\n"},
        {"k", false, 8, "Center",
         "<text:p text:style-name=\"AP_Normal\"><text:span text:style-name=\"AP_Small\">k</text:span></text:p>\n"},
    };
    for (const Fall &f : faelle)
        EXPECT_EQ(AP_OdtAbsatz(QString::fromUtf8(f.text), f.fett, f.groesse, f.ausrichtung), QString::fromUtf8(f.erwartet));
    EXPECT_EQ(brief::xmlText("&amp; 'x' \"y\""), "&amp;amp; &apos;x&apos; &quot;y&quot;");
    const QString content = AP_ContentXml({});
    EXPECT_TRUE(content.contains("  <style:style style:name=\"AP_Center\" style:family=\"paragraph\">\n"
                                 "    <style:paragraph-properties fo:text-align=\"center\" fo:margin-top=\"0cm\" "
                                 "fo:margin-bottom=\"0.12cm\"/>\n    <style:text-properties fo:font-size=\"10pt\"/>\n"));
    EXPECT_TRUE(content.contains("<style:text-properties fo:font-weight=\"bold\" fo:font-size=\"14pt\"/>"));
    EXPECT_TRUE(content.endsWith("<office:text>\n</office:text>\n</office:body>\n</office:document-content>\n"));
}

// A court named with its department ("… – Betreuungsgericht") is addressed with the
// department once, in every letter that uses the court's address.
TEST(GerichtsAnschrift, AbteilungNurEinmal) {
    for (const char *name : {"Amtsgericht Köln – Betreuungsgericht", "Amtsgericht Köln - Betreuungsgericht -",
                             "Amtsgericht Köln"}) {
        AP_Werte w;
        w.gerichtName = QString::fromUtf8(name);
        const QString s = AP_GerichtAbsaetze(w);
        EXPECT_EQ(s.count("Betreuungsgericht"), 1) << name;
        EXPECT_TRUE(s.contains(">Amtsgericht Köln<")) << s.toStdString();
    }
}

// The allowance is due each year on the anniversary of the appointment (§ 1878 Abs. 3
// BGB), and its amount is the one in force on that day: an allowance due in 2025 and
// claimed in 2026 keeps 2025's 425 € with the 24 € supplement.
TEST(AufwandspauschaleTexte, BetragAmFaelligkeitstag) {
    struct Fall {
        QDate bestellt, brief;
        const char *beginn;
    };
    const Fall faelle[] = {
        {QDate(2021, 6, 1), QDate(2026, 3, 5),
         "Die Aufwandspauschale für das Betreuungsjahr vom 01.06.2024 bis 31.05.2025 ist am 01.06.2025 fällig "
         "geworden (§ 1878 Abs. 3 BGB) und beträgt 425,00 € zuzüglich 24,00 € Zuschlag, zusammen 449,00 € (§ 1878"},
        {QDate(2021, 6, 1), QDate(2026, 12, 14),
         "Die Aufwandspauschale für das Betreuungsjahr vom 01.06.2025 bis 31.05.2026 ist am 01.06.2026 fällig "
         "geworden (§ 1878 Abs. 3 BGB) und beträgt 450,00 € (§ 1878"},
        {QDate(2025, 11, 14), QDate(2026, 3, 5),
         "Die Aufwandspauschale wird erstmals am 14.11.2026 fällig, ein Jahr nach der Bestellung (§ 1878 Abs. 3 BGB); "
         "sie beträgt dann 450,00 € (§ 1878"},
        // Without the appointment's date the letter's date decides.
        {QDate(), QDate(2026, 3, 5), "Die Aufwandspauschale beträgt im Jahr 2026 450,00 € (§ 1878"},
    };
    for (const Fall &f : faelle)
        EXPECT_TRUE(AP_PauschaleText(f.brief, f.bestellt).startsWith(QString::fromUtf8(f.beginn)))
            << AP_PauschaleText(f.brief, f.bestellt).toStdString();
}
