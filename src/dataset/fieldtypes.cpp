/*
 * Small helpers over FieldType: they build naive date-times, classify types as text or integer,
 * give the whole-number range of an integer type or a narrower file type code, and name types for
 * messages and the dump output.
 */
#include "fieldtypes.h"

#include <limits>

QDateTime naiveDateTime(const QDate &date, const QTime &time) { return QDateTime(date, time, Qt::UTC); }

bool isTextType(FieldType t) {
    return t == FieldType::String || t == FieldType::WideString || t == FieldType::Memo || t == FieldType::WideMemo;
}

bool isIntegerType(FieldType t) {
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::Word || t == FieldType::AutoInc ||
           t == FieldType::LargeInt;
}

// Starts from the qint32 range, which Integer, AutoInc and every non-integer type keep. Only
// SmallInt, Word and LargeInt change it.
void integerTypeRange(FieldType t, qint64 &lo, qint64 &hi) {
    lo = std::numeric_limits<qint32>::min();
    hi = std::numeric_limits<qint32>::max();
    if (t == FieldType::SmallInt) {
        lo = -32768;
        hi = 32767;
    } else if (t == FieldType::Word) {
        lo = 0;
        hi = 65535;
    } else if (t == FieldType::LargeInt) {
        lo = std::numeric_limits<qint64>::min();
        hi = std::numeric_limits<qint64>::max();
    }
}

// Only the three listed codes return true; for any other code, lo and hi are left untouched. The
// ui4 upper bound is beyond qint32, so only a LargeInt can hold the full range.
bool integerCodeRange(const QString &typeCode, qint64 &lo, qint64 &hi) {
    if (typeCode == QLatin1String("i1")) {
        lo = -128;
        hi = 127;
    } else if (typeCode == QLatin1String("ui1")) {
        lo = 0;
        hi = 255;
    } else if (typeCode == QLatin1String("ui4")) {
        lo = 0;
        hi = 4294967295LL;
    } else {
        return false;
    }
    return true;
}

// Each enumerator has its own lower-case name, and the dump writes it into each field's "type"
// entry.
QString fieldTypeName(FieldType t) {
    switch (t) {
    case FieldType::String:
        return QStringLiteral("string");
    case FieldType::WideString:
        return QStringLiteral("widestring");
    case FieldType::SmallInt:
        return QStringLiteral("smallint");
    case FieldType::Integer:
        return QStringLiteral("integer");
    case FieldType::Word:
        return QStringLiteral("word");
    case FieldType::AutoInc:
        return QStringLiteral("autoinc");
    case FieldType::LargeInt:
        return QStringLiteral("largeint");
    case FieldType::Boolean:
        return QStringLiteral("boolean");
    case FieldType::Float:
        return QStringLiteral("float");
    case FieldType::Currency:
        return QStringLiteral("currency");
    case FieldType::BCD:
        return QStringLiteral("bcd");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::Time:
        return QStringLiteral("time");
    case FieldType::DateTime:
        return QStringLiteral("datetime");
    case FieldType::Memo:
        return QStringLiteral("memo");
    case FieldType::WideMemo:
        return QStringLiteral("widememo");
    case FieldType::Blob:
        return QStringLiteral("blob");
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return QStringLiteral("unknown");
}
