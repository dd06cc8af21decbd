// The letter kit: paragraphs, tables and the content frame, with the one escape
// (its cases in texte_test.cpp).
#include "documents/briefsatz.h"

#include "qstringprint.h"

#include <gtest/gtest.h>

TEST(Briefsatz, ParagraphsAndTables) {
    // An empty text still yields an opening and a closing tag; only leererAbsatz gives the
    // self-closing form checked below.
    EXPECT_EQ(brief::absatz("P", ""), "<text:p text:style-name=\"P\"></text:p>\n");
    // Apostrophe and ampersand become entities, while umlauts and the raw line break pass through
    // unchanged.
    EXPECT_EQ(brief::absatz("P", "O'Neil & Söhne\nKöln"),
              "<text:p text:style-name=\"P\">O&apos;Neil &amp; Söhne\nKöln</text:p>\n");
    // A third argument wraps the text in a span of that style; "%1" stays literal and the angle
    // brackets are escaped.
    EXPECT_EQ(brief::absatz("P", "%1 <b>", "Z"),
              "<text:p text:style-name=\"P\"><text:span text:style-name=\"Z\">%1 &lt;b&gt;</text:span></text:p>\n");
    EXPECT_EQ(brief::leererAbsatz("Gap"), "<text:p text:style-name=\"Gap\"/>\n");
    // Each column style becomes one column element in the given order; the double quote in a cell
    // is escaped, and an empty cell still carries its paragraph.
    EXPECT_EQ(brief::tabelle("T", {"A", "B"}, brief::zeile({brief::zelle("Z", "P", "x\"y"), brief::zelle("Z", "P", "")})),
              "<table:table table:name=\"T\">\n"
              "<table:table-column table:style-name=\"A\"/>\n<table:table-column table:style-name=\"B\"/>\n"
              "<table:table-row>\n"
              "<table:table-cell table:style-name=\"Z\" office:value-type=\"string\"><text:p text:style-name=\"P\">"
              "x&quot;y</text:p></table:table-cell>\n"
              "<table:table-cell table:style-name=\"Z\" office:value-type=\"string\"><text:p text:style-name=\"P\">"
              "</text:p></table:table-cell>\n"
              "</table:table-row>\n</table:table>\n");
}

TEST(Briefsatz, ContentFrameOfBothForms) {
    const QString text = brief::inhalt(brief::Form::Brief, {"office", "text"}, "S\n", "K\n");
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content xmlns:office="));
    EXPECT_TRUE(text.endsWith(" office:version=\"1.2\">\n<office:automatic-styles>\nS\n</office:automatic-styles>\n"
                               "<office:body>\n<office:text>\nK\n</office:text>\n</office:body>\n"
                               "</office:document-content>\n"));
    // The Aufstellung form writes the body and text tags on one line, unlike the Brief form above.
    EXPECT_TRUE(brief::inhalt(brief::Form::Aufstellung, {"office"}, "", "K\n")
                    .endsWith("<office:body><office:text>\nK\n</office:text></office:body>\n</office:document-content>\n"));
}
