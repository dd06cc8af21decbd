#include "datapacket_codec.h"

#include <charconv>
#include <cmath>

namespace dpcodec {

namespace {
// 0x80..0x9F of Windows-1252; the undefined bytes keep their C1 value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

char16_t cp1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0)
        return kHigh[byte - 0x80];
    return byte;
}

int unicodeToCp1252(char16_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == ch)
            return 0x80 + i;
    return -1;
}

char *writeDouble(char *at, double v) {
    if (v == 0) { // also -0
        *at = '0';
        return at + 1;
    }
    const double a = std::fabs(v);
    const auto fmt = (a >= 1e-7 && a < 1e21) ? std::chars_format::fixed : std::chars_format::scientific;
    return std::to_chars(at, at + kMaxNumberText, v, fmt).ptr;
}

void appendDouble(QByteArray &out, double v) {
    char buf[kMaxNumberText];
    out.append(buf, writeDouble(buf, v) - buf);
}

QByteArray doubleText(double v) {
    QByteArray out;
    appendDouble(out, v);
    return out;
}

QByteArray fixedText(double v, int scale) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, scale);
    QByteArray text(buf, res.ptr - buf);
    if (text.startsWith('-') && text.count('0') == text.size() - 1 - (scale > 0 ? 1 : 0))
        text.remove(0, 1); // "-0.00" -> "0.00"
    return text;
}

char *writeInt(char *at, qint64 v) { return std::to_chars(at, at + 24, v).ptr; }

void appendInt(QByteArray &out, qint64 v) {
    char buf[24];
    out.append(buf, writeInt(buf, v) - buf);
}

} // namespace dpcodec
