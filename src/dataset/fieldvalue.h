#pragma once
// Value handling shared by the dataset engine, its filter and its aggregates:
// null test, conversion to a field type, fast typed reads, ordering, text forms.
#include "basis/apperror.h"
#include "fieldtypes.h"

#include <QCollator>
#include <QVariant>

namespace dsvalue {

// How values of a type compare and convert.
enum class Category { Text, Integer, Float, Boolean, Date, Time, DateTime, Blob };
Category category(FieldType t);

// The type id of a value. QVariant::typeId() is an out-of-line call in Qt 6.4;
// filtering reads it once per record and value, so it is read inline here.
inline int typeOf(const QVariant &v) { return v.data_ptr().typeId(); }

// Null: an invalid variant, or an empty text (the engine keeps no empty texts).
inline bool isNull(const QVariant &v) {
    const int t = typeOf(v);
    if (t == QMetaType::UnknownType)
        return true;
    if (t == QMetaType::QString)
        return static_cast<const QString *>(v.constData())->isEmpty();
    return false;
}

// Converts `v` to the value convention of `type` (see fieldtypes.h). Texts longer than
// `size` (String, WideString), values that do not convert and integers out of range
// raise AppError naming `label`. `size` is the scale for BCD.
QVariant convert(const QVariant &v, FieldType type, int size, const QString &label);

// Fast typed reads; false for null or a value that does not read as that kind.
bool readInt(const QVariant &v, qint64 &out);
bool readDouble(const QVariant &v, double &out);
bool readBool(const QVariant &v, bool &out);
// The text held, or nullptr when the variant holds no QString.
inline const QString *textOf(const QVariant &v) {
    return typeOf(v) == QMetaType::QString ? static_cast<const QString *>(v.constData()) : nullptr;
}
// Wall-clock milliseconds of a naive date-time (whatever zone setting it carries).
qint64 naiveMsecs(const QDateTime &dt);
bool readDateTimeMsecs(const QVariant &v, qint64 &out); // QDateTime or QDate
bool readJulianDay(const QVariant &v, qint64 &out);     // QDate or QDateTime
bool readTimeMsecs(const QVariant &v, qint64 &out);     // QTime or QDateTime

// Order of two values of one column type: nulls first. Texts are compared with
// `collator` when given, otherwise ordinally with `cs`.
int compare(const QVariant &a, const QVariant &b, FieldType type, Qt::CaseSensitivity cs = Qt::CaseSensitive,
            const QCollator *collator = nullptr);

// Text parsing for user input and filter literals.
bool parseNumber(const QString &text, double &out); // "1.234,5" (with comma: German) or "1234.5"

// A number typed by a user, read strictly by the German rules: '.' groups thousands
// (groups of three digits), ',' separates the decimals; an optional sign and euro
// sign. "12.000" is twelve thousand, "1.234,56" and "12,5" read as expected; a text
// these rules do not read unambiguously ("12.5", "1,2,3", "1.23") is refused.
struct GermanNumber {
    bool negative = false;
    QString intDigits;  // digits only, at least one
    QString fracDigits; // digits after the comma (may be empty)
    int exponent = 0;   // from an "e" suffix (as the edit of a very large float shows it)
    double toDouble() const;
};
bool parseGermanNumber(const QString &text, GermanNumber &out);

// Characters an XML 1.0 file cannot hold: controls other than tab, line feed and
// carriage return, U+FFFE, U+FFFF and unpaired surrogates.
bool isXmlChar(char16_t c);
// Removes those characters; returns true when something was removed.
bool removeNonXmlChars(QString &s);
bool parseDate(const QString &text, QDate &out);    // "dd.mm.yyyy" or "yyyy-mm-dd"
bool parseTime(const QString &text, QTime &out);    // "hh:mm[:ss[.zzz]]"
bool parseDateTime(const QString &text, QDateTime &out); // date, optionally followed by a time

// A field's value read as Field::asFloat, asBoolean, asDate and asDateTime read it
// (typed values as they are, texts as typed); for values read without a field object,
// e.g. of another row.
double asFloat(const QVariant &v);
bool asBoolean(const QVariant &v);
QDate asDate(const QVariant &v);
QDateTime asDateTime(const QVariant &v);

// Text of a value: null -> "", numbers and dates in German notation.
QString toText(const QVariant &v, FieldType type);
// Display text: money "1.234,50 €" when `money`, date-times without a midnight time.
QString toDisplay(const QVariant &v, FieldType type, bool money);

} // namespace dsvalue
