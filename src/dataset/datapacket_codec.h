#pragma once
// Small pieces shared by the data-packet reader, the writer and kuravio-dump:
// Windows-1252 and UTF-8, the numeric texts, and the type codes of the file.
#include "fieldtypes.h"

#include <QByteArray>
#include <QString>

namespace dpcodec {

// Windows-1252 byte -> UTF-16. The five bytes Windows leaves undefined map to the
// C1 control of the same number, as Windows itself does, so every byte survives.
char16_t cp1252ToUnicode(unsigned char byte);
// UTF-16 code unit -> Windows-1252 byte, or -1 when the character has none.
int unicodeToCp1252(char16_t ch);
// Windows-1252 bytes as text.
QString cp1252Text(const char *p, qsizetype n);

// Length of the valid UTF-8 sequence of two to four bytes at p (p < e), or 0 when the
// byte at p (0x80 or above) starts none. Strict: no overlongs, no surrogates, nothing
// above U+10FFFF.
int utf8SequenceAt(const unsigned char *p, const unsigned char *e);
// What bytes hold in UTF-8 terms: whether there is a valid multi-byte sequence, and
// the bytes that start none (each counted alone; the scan goes on with the next byte).
struct Utf8Scan {
    bool anyMultiByte = false;
    qsizetype invalid = 0;
    qsizetype firstInvalid = -1; // offset from the start
};
Utf8Scan scanUtf8(const char *data, qsizetype size);

// C locale, '.', shortest text that reads back to the same double; plain decimal
// for 1e-7 <= |v| < 1e21, exponent form outside. Negative zero is written "0".
void appendDouble(QByteArray &out, double v);
// The same written at `at` (room for kMaxNumberText bytes); returns the end.
inline constexpr int kMaxNumberText = 400;
char *writeDouble(char *at, double v);
// Fixed-point text with exactly `scale` fractional digits ("12.500"); "-0.00" is "0.00".
QByteArray fixedText(double v, int scale);

// The decimal text of an integer.
void appendInt(QByteArray &out, qint64 v);
char *writeInt(char *at, qint64 v); // room for 24 bytes

} // namespace dpcodec
