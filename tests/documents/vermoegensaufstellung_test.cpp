// The asset statement's text helpers: the court's name, the remarks, the table cells.
#include "documents/vermoegensaufstellung.h"

#include "qstringprint.h"

#include <gtest/gtest.h>

// The suffix "Betreuungsgericht" is cut off when it stands apart after an en dash, a hyphen with
// or without spaces, trailing hyphens, parentheses or a slash, in either letter case. A name that
// is only that word, or where the word is part of a longer word, comes back unchanged.
TEST(VermoegenTexte, CourtNameWithoutItsSuffix) {
    const std::pair<QString, QString> faelle[] = {
        {"Amtsgericht Köln", "Amtsgericht Köln"},
        {"Amtsgericht Köln – Betreuungsgericht", "Amtsgericht Köln"},
        {"Amtsgericht Köln - Betreuungsgericht -", "Amtsgericht Köln"},
        {"Amtsgericht Köln -Betreuungsgericht-  ", "Amtsgericht Köln"},
        {"Amtsgericht Köln (Betreuungsgericht)", "Amtsgericht Köln"},
        {"Amtsgericht Köln / betreuungsgericht", "Amtsgericht Köln"},
        {"Betreuungsgericht", "Betreuungsgericht"},
        {"Amtsgericht Betreuungsgerichtshof", "Amtsgericht Betreuungsgerichtshof"},
    };
    // Streaming the input name makes a failing case show which court name went wrong.
    for (const auto &[name, erwartet] : faelle)
        EXPECT_EQ(GerichtOhneBetreuungsgericht(name), erwartet) << name.toStdString();
}

// The remarks read as one sentence of separate items.
TEST(VermoegenBemerkungen, AsOneSentence) {
    // One case pairs a list of remarks with the one sentence expected from it.
    struct Fall {
        QStringList bemerkungen;
        QString satz;
    };
    // An empty list gives an empty string, a single item gets a closing period, and items are
    // joined with "; ". Items already ending in "." or "?" are joined with a space and get no
    // extra period. Line breaks and double spaces become single spaces, and blank items drop out.
    // A trailing ";" is no sentence end, so "Ende;" still gets its period.
    const Fall faelle[] = {
        {{}, ""},
        {{"Laufendes Konto"}, "Laufendes Konto."},
        {{"Laufendes Konto", "Rückkaufswert"}, "Laufendes Konto; Rückkaufswert."},
        {{"Wird verwahrt.", "Noch offen?"}, "Wird verwahrt. Noch offen?"},
        {{"Zeile 1\r\nZeile  2\n", "  ", "Ende;"}, "Zeile 1 Zeile 2; Ende;."},
    };
    for (const Fall &f : faelle)
        EXPECT_EQ(BemerkungenAlsSatz(f.bemerkungen), f.satz) << f.bemerkungen.join('|').toStdString();
}

TEST(VermoegenTexte, HelpersOfTheDocument) {
    // Text of only spaces gives a self-closing paragraph; other text keeps its outer spaces and
    // has "&" escaped.
    EXPECT_EQ(OdtP("PGap", "  "), "<text:p text:style-name=\"PGap\"/>\n");
    EXPECT_EQ(OdtP("PNormal", " a&b "), "<text:p text:style-name=\"PNormal\"> a&amp;b </text:p>\n");
    // Section 1 is the row's second line, its first cell: a non-head row uses the "CellNormal"
    // style and escapes "<".
    EXPECT_EQ(OdtRow3("x<y", "", "", false).section('\n', 1, 1),
              "<table:table-cell table:style-name=\"CellNormal\" office:value-type=\"string\">"
              "<text:p text:style-name=\"TableText\">x&lt;y</text:p></table:table-cell>");
    // With the last argument true, the cells use the "CellHead" style.
    EXPECT_TRUE(OdtRow3("a", "b", "c", true).startsWith("<table:table-row>\n<table:table-cell table:style-name=\"CellHead\""));
    EXPECT_TRUE(OdtRow3("a", "b", "c", true).endsWith("</table:table-cell>\n</table:table-row>\n"));
    // Each part is trimmed and empty parts are left out, so the separator appears only between two
    // non-empty parts.
    EXPECT_EQ(JoinNonEmpty(" a ", " ", ", "), "a");
    EXPECT_EQ(JoinNonEmpty("", " b", ", "), "b");
    EXPECT_EQ(JoinNonEmpty("a", "b", " "), "a b");
}
