/*
 * Checks that naiveDateTime keeps the given wall-clock time, 02:30.
 */
#include <gtest/gtest.h>
#include "dataset/dataset.h"
TEST(Smoke, NaiveDateTimeKeepsWallClock) {
    EXPECT_EQ(naiveDateTime(QDate(2026, 3, 29), QTime(2, 30)).time(), QTime(2, 30));
}
