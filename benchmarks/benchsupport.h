#pragma once
// What every row set of the bench uses: timing, the median, memory figures from
// /proc, and the printed row with its goal and verdict.
#include <QString>

#include <functional>
#include <vector>

namespace bench {

double median(std::vector<double> v); // 0 for none
double threadCpuMs();                  // CPU time of this thread so far
// Wall time of `f` in ms; its CPU time is added to `cpu` when given (what the code
// costs on a busy machine).
double timeMs(const std::function<void()> &f, std::vector<double> *cpu = nullptr);
// kB from a line of /proc/self/status ("VmHWM:", "VmRSS:"); -1 where there is none.
qint64 statusKb(const char *key);

QString fmtMs(double ms);
QString fmtMb(double bytes);
QString verdict(bool ok); // "erfüllt" / "VERFEHLT"
// One line: what, value, goal, verdict; padded by characters (the texts hold umlauts).
void row(const QString &what, const QString &value, const QString &target = {}, const QString &verdict = {});

} // namespace bench
