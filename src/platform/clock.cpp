#include "clock.h"


namespace {
QDateTime g_fixed;
}

// A naive wall-clock time held with Qt::UTC, as the engine holds date-times, so that
// no daylight-saving gap can shift it.
QDateTime clockNow() {
    if (g_fixed.isValid())
        return g_fixed;
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}
QDate clockToday() { return clockNow().date(); }
void setClockForTesting(const QDateTime &fixedNow) { g_fixed = fixedNow; }
