#pragma once
// Small pieces shared by the data-packet reader, the writer and kuravio-dump:
// Windows-1252, the numeric texts, and the type codes of the file.
#include "fieldtypes.h"

#include <QByteArray>
#include <QString>

namespace dpcodec {

// Windows-1252 byte -> UTF-16. The five bytes Windows leaves undefined map to the
// C1 control of the same number, as Windows itself does, so every byte survives.
char16_t cp1252ToUnicode(unsigned char byte);
// UTF-16 code unit -> Windows-1252 byte, or -1 when the character has none.
int unicodeToCp1252(char16_t ch);

// C locale, '.', shortest text that reads back to the same double; plain decimal
// for 1e-7 <= |v| < 1e21, exponent form outside. Negative zero is written "0".
void appendDouble(QByteArray &out, double v);
// The same written at `at` (room for kMaxNumberText bytes); returns the end.
inline constexpr int kMaxNumberText = 400;
char *writeDouble(char *at, double v);
QByteArray doubleText(double v);
// Fixed-point text with exactly `scale` fractional digits ("12.500"); "-0.00" is "0.00".
QByteArray fixedText(double v, int scale);

// The decimal text of an integer.
void appendInt(QByteArray &out, qint64 v);
char *writeInt(char *at, qint64 v); // room for 24 bytes

} // namespace dpcodec
