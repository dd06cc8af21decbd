/*
 * Maps Windows-1252 bytes to UTF-16 and back through one 32-entry table for 0x80..0x9F, since
 * every other byte equals its Latin-1 code point. scanUtf8 skips ASCII eight bytes at a time and
 * checks each other byte with utf8SequenceAt. The writeX functions put numbers as C-locale text
 * into a caller's buffer and return its end, and the appendX ones wrap them.
 */
#include "datapacket_codec.h"

#include <charconv>
#include <cstring>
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
    // Outside the Latin-1 range the 32 table entries are searched in order, so an entry's position
    // gives the byte.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == ch)
            return 0x80 + i;
    return -1;
}

QString cp1252Text(const char *p, qsizetype n) {
    QString s(n, Qt::Uninitialized);
    QChar *d = s.data();
    for (qsizetype i = 0; i < n; ++i)
        d[i] = QChar(cp1252ToUnicode(static_cast<unsigned char>(p[i])));
    return s;
}

int utf8SequenceAt(const unsigned char *p, const unsigned char *e) {
    const unsigned c = *p;
    int len;
    unsigned cp;
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms; cp starts
    // with the lead byte's payload bits.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (e - p < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // E2 82 AC gives cp 0x2, then 0x82, then 0x20AC, which is valid for three bytes; E0 80 80 ends
    // at 0 and is rejected as overlong.
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return len;
}

Utf8Scan scanUtf8(const char *data, qsizetype size) {
    Utf8Scan scan;
    const auto *begin = reinterpret_cast<const unsigned char *>(data);
    const auto *p = begin;
    const auto *e = p + size;
    while (p < e) {
        // ASCII runs are by far the most common: test eight bytes at a time.
        while (e - p >= 8) {
            quint64 w;
            // memcpy avoids an unaligned read; the mask tests the top bit of all eight bytes, and
            // one hit falls back to the byte-wise checks.
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p >= e)
            break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        if (const int len = utf8SequenceAt(p, e)) {
            scan.anyMultiByte = true;
            p += len;
            continue;
        }
        if (scan.invalid++ == 0)
            scan.firstInvalid = p - begin;
        ++p;
    }
    return scan;
}

char *writeDouble(char *at, double v) {
    if (v == 0) { // also -0
        *at = '0';
        return at + 1;
    }
    const double a = std::fabs(v);
    // Only the notation is chosen here; with no precision given, to_chars writes the shortest
    // digits that read back, so 0.5 gives "0.5" and 1e21 gives "1e+21".
    const auto fmt = (a >= 1e-7 && a < 1e21) ? std::chars_format::fixed : std::chars_format::scientific;
    return std::to_chars(at, at + kMaxNumberText, v, fmt).ptr;
}

void appendDouble(QByteArray &out, double v) {
    char buf[kMaxNumberText];
    out.append(buf, writeDouble(buf, v) - buf);
}

QByteArray fixedText(double v, int scale) {
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, scale);
    QByteArray text(buf, res.ptr - buf);
    // A negative value that rounds to zero has only zeros besides the sign and, with scale above
    // 0, the point: "-0.00" is 5 bytes with 3 zeros, and 5-1-1 is 3.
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
