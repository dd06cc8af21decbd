// The wording of the ward's declaration of self-managed banking.
#include "documents/kontoselbstverwaltung.h"

#include "qstringprint.h"

#include <gtest/gtest.h>

// Checks the four shapes of the period phrase: both dates give "vom … bis", only a start gives "ab
// dem", only an end gives "bis zum", and a blank-only start with no end falls back to the general
// wording.
TEST(Selbstverwaltung, PeriodPhrase) {
    EXPECT_EQ(SelbstverwaltungZeitraum("01.01.2024", "31.12.2024"), "im Berichtszeitraum vom 01.01.2024 bis 31.12.2024");
    EXPECT_EQ(SelbstverwaltungZeitraum("01.01.2024", ""), "im Berichtszeitraum ab dem 01.01.2024");
    EXPECT_EQ(SelbstverwaltungZeitraum("", "31.12.2024"), "im Berichtszeitraum bis zum 31.12.2024");
    EXPECT_EQ(SelbstverwaltungZeitraum(" ", ""), "im maßgeblichen Berichtszeitraum");
}
