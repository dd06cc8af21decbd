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
