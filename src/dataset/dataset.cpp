#include "dataset.h"

QDateTime naiveDateTime(const QDate &date, const QTime &time) { return QDateTime(date, time, Qt::UTC); }

QDateTime naiveNow() {
    const QDateTime local = QDateTime::currentDateTime();
    return naiveDateTime(local.date(), local.time());
}
