#pragma once
// Trimming as the documents need it: blanks and every control character at both ends.
#include <QString>

inline QString trimmeRand(const QString &text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(start, end - start);
}
