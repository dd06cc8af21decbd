#pragma once
// The program's one clock, so that tests can fix "today" and "now".
#include <QDateTime>

// Current local wall-clock time as a naive date-time (see dataset.h).
QDateTime clockNow();
QDate clockToday();
// Tests: fix the clock (an invalid value lets it run again).
void setClockForTesting(const QDateTime &fixedNow);
