#include "clock.h"

#include "dataset/dataset.h"

namespace {
QDateTime g_fixed;
}

QDateTime clockNow() { return g_fixed.isValid() ? g_fixed : naiveNow(); }
QDate clockToday() { return clockNow().date(); }
void setClockForTesting(const QDateTime &fixedNow) { g_fixed = fixedNow; }
