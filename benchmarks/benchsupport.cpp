/*
 * Helpers shared by the bench rows: the median of samples, thread CPU time and wall time of one
 * call, memory figures read from /proc/self/status, and number formats plus a padded row printer.
 * timeMs reads the thread's CPU clock around the same call it times, so both figures come from one
 * run.
 */
#include "benchsupport.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace bench {

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // Even counts average the middle pair: {4, 1, 3, 2} sorts to 1, 2, 3, 4 and gives (2 + 3) / 2
    // = 2.5.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double timeMs(const std::function<void()> &f, std::vector<double> *cpu) {
    QElapsedTimer t;
    const double c0 = threadCpuMs();
    t.start();
    f();
    const double wall = double(t.nsecsElapsed()) / 1e6;
    if (cpu)
        cpu->push_back(threadCpuMs() - c0);
    return wall;
}

qint64 statusKb(const char *key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// 0.5 gives "0.500 ms", 5 gives "5.00 ms", 50 gives "50.0 ms".
QString fmtMs(double ms) { return QString::number(ms, 'f', ms < 1 ? 3 : ms < 10 ? 2 : 1) + " ms"; }
QString fmtMb(double bytes) { return QString::number(bytes / 1e6, 'f', 1) + " MB"; }
QString verdict(bool ok) { return ok ? QStringLiteral("erfüllt") : QStringLiteral("VERFEHLT"); }

void row(const QString &what, const QString &value, const QString &target, const QString &verdict) {
    QString line = what.leftJustified(50) + value.rightJustified(12) + "   " + target.leftJustified(9) + verdict;
    // Removes the padding left by empty goal and verdict columns.
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    std::printf("%s\n", line.toUtf8().constData());
}

} // namespace bench
