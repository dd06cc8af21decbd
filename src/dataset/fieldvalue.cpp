/*
 * Converts, compares, parses and formats the QVariant values that fields hold, following the value
 * conventions of the field types. The read* helpers pull a number, flag, day or millisecond count
 * out of a variant by its stored type without text parsing; convert builds on them to coerce user
 * or file input to a field's type, throwing AppError with a German message when input does not
 * fit. Text goes through strict German number rules (parseGermanNumber) or date and time patterns,
 * and toText writes values in forms those same parsers read back. The as* functions are lenient
 * readers that return a default instead of throwing.
 */
#include "fieldvalue.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace dsvalue {

// The final return covers only values outside the enumerators.
Category category(FieldType t) {
    switch (t) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
    case FieldType::WideMemo:
        return Category::Text;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
        return Category::Integer;
    case FieldType::Boolean:
        return Category::Boolean;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return Category::Float;
    case FieldType::Date:
        return Category::Date;
    case FieldType::Time:
        return Category::Time;
    case FieldType::DateTime:
        return Category::DateTime;
    case FieldType::Blob:
        return Category::Blob;
    }
    return Category::Blob;
}

// Reads the variant's storage directly by its type id, so text such as "12" is not accepted here;
// callers handle text themselves.
bool readInt(const QVariant &v, qint64 &out) {
    switch (typeOf(v)) {
    case QMetaType::Int:
        out = *static_cast<const int *>(v.constData());
        return true;
    case QMetaType::LongLong:
        out = *static_cast<const qlonglong *>(v.constData());
        return true;
    case QMetaType::UInt:
        out = *static_cast<const uint *>(v.constData());
        return true;
    case QMetaType::Short:
        out = *static_cast<const short *>(v.constData());
        return true;
    case QMetaType::UShort:
        out = *static_cast<const ushort *>(v.constData());
        return true;
    case QMetaType::Bool:
        out = *static_cast<const bool *>(v.constData()) ? 1 : 0;
        return true;
    // Unsigned 64-bit values above qint64's maximum are refused rather than wrapped to negatives.
    case QMetaType::ULongLong: {
        const qulonglong u = *static_cast<const qulonglong *>(v.constData());
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return false;
        out = qint64(u);
        return true;
    }
    // Finite doubles are rounded to the nearest whole number (2.5 gives 3). The magnitude limit
    // keeps the rounded result inside qint64.
    case QMetaType::Double: {
        const double d = *static_cast<const double *>(v.constData());
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            return false;
        out = qRound64(d);
        return true;
    }
    default:
        return false;
    }
}

// Any value readInt accepts is also accepted as a double, including bool as 0 or 1.
bool readDouble(const QVariant &v, double &out) {
    switch (typeOf(v)) {
    case QMetaType::Double:
        out = *static_cast<const double *>(v.constData());
        return true;
    case QMetaType::Float:
        out = *static_cast<const float *>(v.constData());
        return true;
    default: {
        qint64 i;
        if (readInt(v, i)) {
            out = double(i);
            return true;
        }
        return false;
    }
    }
}

// Any integer-like value counts, with non-zero meaning true, so 2 reads as true.
bool readBool(const QVariant &v, bool &out) {
    if (typeOf(v) == QMetaType::Bool) {
        out = *static_cast<const bool *>(v.constData());
        return true;
    }
    qint64 i;
    if (readInt(v, i)) {
        out = i != 0;
        return true;
    }
    return false;
}

// Counts milliseconds from the Julian day, ignoring the time zone, so two naive date-times compare
// by wall-clock time alone.
qint64 naiveMsecs(const QDateTime &dt) {
    return dt.date().toJulianDay() * qint64(86400000) + dt.time().msecsSinceStartOfDay();
}

// A QDate is accepted as midnight of that day, so dates and date-times can be compared.
bool readDateTimeMsecs(const QVariant &v, qint64 &out) {
    if (typeOf(v) == QMetaType::QDateTime) {
        const QDateTime &dt = *static_cast<const QDateTime *>(v.constData());
        if (!dt.isValid())
            return false;
        out = naiveMsecs(dt);
        return true;
    }
    if (typeOf(v) == QMetaType::QDate) {
        const QDate &d = *static_cast<const QDate *>(v.constData());
        if (!d.isValid())
            return false;
        out = d.toJulianDay() * qint64(86400000);
        return true;
    }
    return false;
}

// A QDateTime contributes only its date part; the time of day is ignored.
bool readJulianDay(const QVariant &v, qint64 &out) {
    if (typeOf(v) == QMetaType::QDate) {
        const QDate &d = *static_cast<const QDate *>(v.constData());
        if (!d.isValid())
            return false;
        out = d.toJulianDay();
        return true;
    }
    if (typeOf(v) == QMetaType::QDateTime) {
        const QDateTime &dt = *static_cast<const QDateTime *>(v.constData());
        if (!dt.isValid())
            return false;
        out = dt.date().toJulianDay();
        return true;
    }
    return false;
}

// A QDateTime contributes only its time of day.
bool readTimeMsecs(const QVariant &v, qint64 &out) {
    if (typeOf(v) == QMetaType::QTime) {
        const QTime &t = *static_cast<const QTime *>(v.constData());
        if (!t.isValid())
            return false;
        out = t.msecsSinceStartOfDay();
        return true;
    }
    if (typeOf(v) == QMetaType::QDateTime) {
        const QDateTime &dt = *static_cast<const QDateTime *>(v.constData());
        if (!dt.isValid())
            return false;
        out = dt.time().msecsSinceStartOfDay();
        return true;
    }
    return false;
}

namespace {

// Uses only operator<, so two equal values, or a NaN against anything, give 0.
template <typename T> int cmp3(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

QString quoted(const QString &label) { return QLatin1Char('\'') + label + QLatin1Char('\''); }

// The rejected value is cut to 40 characters plus "..." so a pasted block cannot flood the
// message.
[[noreturn]] void badValue(const QVariant &v, const QString &label) {
    QString shown = v.toString();
    if (shown.size() > 40)
        shown = shown.left(40) + QStringLiteral("...");
    throw AppError(QStringLiteral("'%1' ist kein gültiger Wert für Feld %2").arg(shown, quoted(label)));
}

// Text of a non-text value put into a text field.
QString plainText(const QVariant &v) {
    // Numbers, flags and dates go through toText, so they enter a text field in the same German
    // form the parsers read back.
    switch (typeOf(v)) {
    case QMetaType::QString:
        return *static_cast<const QString *>(v.constData());
    case QMetaType::QByteArray:
        return QString::fromUtf8(*static_cast<const QByteArray *>(v.constData()));
    case QMetaType::Double:
    case QMetaType::Float:
        return toText(v, FieldType::Float);
    case QMetaType::Bool:
        return toText(v, FieldType::Boolean);
    case QMetaType::QDate:
        return toText(v, FieldType::Date);
    case QMetaType::QTime:
        return toText(v, FieldType::Time);
    case QMetaType::QDateTime:
        return toText(v, FieldType::DateTime);
    default:
        return v.toString();
    }
}

[[noreturn]] void badNumber(const QString &text, const QString &label) {
    QString shown = text.trimmed();
    if (shown.size() > 40)
        shown = shown.left(40) + QStringLiteral("...");
    throw AppError(QStringLiteral("'%1' ist keine eindeutige Zahl für Feld %2. Bitte Tausender mit Punkt und "
                                  "Nachkommastellen mit Komma trennen, z. B. 1.234,56.")
                       .arg(shown, quoted(label)));
}

// Non-text variants go through readInt; text must pass the German number rules.
qint64 toInteger(const QVariant &v, const QString &label) {
    qint64 i;
    if (readInt(v, i))
        return i;
    if (const QString *s = textOf(v)) {
        GermanNumber n;
        if (!parseGermanNumber(*s, n))
            badNumber(*s, label);
        // Zeros after the comma are allowed, so "1,00" gives 1, but "12,5" or "1e2" is refused
        // even when the value is whole.
        bool fraction = false;
        for (QChar c : std::as_const(n.fracDigits))
            fraction = fraction || c != QLatin1Char('0');
        if (fraction || n.exponent != 0)
            throw AppError(QStringLiteral("'%1' ist keine ganze Zahl: Feld %2 nimmt nur ganze Zahlen auf.")
                               .arg(s->trimmed(), quoted(label)));
        bool ok = false;
        // intDigits holds digits only, so toLongLong fails only when the number exceeds qint64.
        i = n.intDigits.toLongLong(&ok);
        if (!ok)
            throw AppError(QStringLiteral("Die Zahl '%1' ist zu groß für Feld %2.").arg(s->trimmed(), quoted(label)));
        return n.negative ? -i : i;
    }
    badValue(v, label);
}

// An infinite or NaN double, whether stored or parsed, ends in badValue rather than being
// returned.
double toFloat(const QVariant &v, const QString &label) {
    double d;
    if (readDouble(v, d)) {
        if (std::isfinite(d))
            return d;
    } else if (const QString *s = textOf(v)) {
        GermanNumber n;
        if (!parseGermanNumber(*s, n))
            badNumber(*s, label);
        d = n.toDouble();
        if (std::isfinite(d))
            return d;
    }
    badValue(v, label);
}

} // namespace

// Returns an invalid QVariant for null input, or throws AppError. The label appears only in error
// messages.
QVariant convert(const QVariant &v, FieldType type, int size, const QString &label) {
    if (!v.isValid() || typeOf(v) == QMetaType::Nullptr)
        return {};
    const QString *text = textOf(v);
    // An empty text is null for every type.
    if (text && text->isEmpty())
        return {};
    // Blank text is null for non-text types, while a text or blob field keeps the blanks.
    if (text && category(type) != Category::Text && category(type) != Category::Blob && text->trimmed().isEmpty())
        return {};

    switch (category(type)) {
    case Category::Text: {
        QString s = text ? *text : plainText(v);
        // What the file cannot hold is dropped here, so that a pasted control character
        // can never make a whole data file unreadable.
        removeNonXmlChars(s);
        if (s.isEmpty())
            return {};
        // Only String and WideString have a length limit, and it is counted after the removal
        // above; memo types take any length.
        if ((type == FieldType::String || type == FieldType::WideString) && size > 0 && s.size() > size)
            throw AppError(QStringLiteral("Der Text für Feld %1 ist zu lang: höchstens %2 Zeichen sind erlaubt, "
                                          "%3 wurden angegeben.")
                               .arg(quoted(label))
                               .arg(size)
                               .arg(s.size()));
        return s;
    }
    case Category::Integer: {
        const qint64 i = toInteger(v, label);
        // LargeInt takes the full qint64 range without a check; every other integer type is
        // checked and stored as int.
        if (type == FieldType::LargeInt)
            return QVariant(qlonglong(i));
        qint64 lo, hi;
        integerTypeRange(type, lo, hi);
        // For example, 70000 for a Word field fails with the range 0 to 65535. Narrower file type
        // codes are not checked here.
        if (i < lo || i > hi)
            throw AppError(QStringLiteral("Der Wert %1 liegt außerhalb des erlaubten Bereichs von Feld %2 (%3 bis %4).")
                               .arg(i)
                               .arg(quoted(label))
                               .arg(lo)
                               .arg(hi));
        return QVariant(int(i));
    }
    case Category::Float: {
        double d = toFloat(v, label);
        // BCD is rounded to its scale, clamped to 0..18; for example, 3.14159 with scale 2 gives
        // 314.159, which rounds to 314 and becomes 3.14. If the scaled value overflows, the
        // unrounded value is kept.
        if (type == FieldType::BCD) {
            const int scale = qBound(0, size, 18);
            const double f = std::pow(10.0, scale);
            const double r = std::round(d * f) / f;
            if (std::isfinite(r))
                d = r;
        }
        return QVariant(d);
    }
    case Category::Boolean: {
        bool b;
        if (readBool(v, b))
            return QVariant(b);
        // Accepts English and German words as well as 1 and 0, in any case and with blanks around
        // them.
        if (text) {
            const QString t = text->trimmed().toLower();
            if (t == u"true" || t == u"wahr" || t == u"ja" || t == u"1")
                return QVariant(true);
            if (t == u"false" || t == u"falsch" || t == u"nein" || t == u"0")
                return QVariant(false);
        }
        badValue(v, label);
    }
    case Category::Date: {
        // An invalid QDate or QDateTime becomes null instead of an error; only text that cannot be
        // parsed throws.
        if (typeOf(v) == QMetaType::QDate) {
            const QDate d = v.toDate();
            return d.isValid() ? QVariant(d) : QVariant();
        }
        if (typeOf(v) == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            return dt.isValid() ? QVariant(dt.date()) : QVariant();
        }
        QDateTime dt;
        if (text && parseDateTime(text->trimmed(), dt))
            return dt.date();
        badValue(v, label);
    }
    case Category::Time: {
        if (typeOf(v) == QMetaType::QTime) {
            const QTime t = v.toTime();
            return t.isValid() ? QVariant(t) : QVariant();
        }
        if (typeOf(v) == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            return dt.isValid() ? QVariant(dt.time()) : QVariant();
        }
        QTime t;
        if (text && parseTime(text->trimmed(), t))
            return t;
        badValue(v, label);
    }
    case Category::DateTime: {
        if (typeOf(v) == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            if (!dt.isValid())
                return {};
            // A UTC value is already naive and is kept as it is. Any other time spec is rewrapped
            // with the same date and clock time, with no zone conversion.
            if (dt.timeSpec() == Qt::UTC)
                return dt;
            return naiveDateTime(dt.date(), dt.time());
        }
        if (typeOf(v) == QMetaType::QDate) {
            const QDate d = v.toDate();
            return d.isValid() ? QVariant(naiveDateTime(d)) : QVariant();
        }
        QDateTime dt;
        if (text && parseDateTime(text->trimmed(), dt))
            return dt;
        badValue(v, label);
    }
    case Category::Blob:
        // An empty byte array is null. Text is stored as its UTF-8 bytes.
        if (typeOf(v) == QMetaType::QByteArray) {
            const QByteArray &b = *static_cast<const QByteArray *>(v.constData());
            return b.isEmpty() ? QVariant() : v;
        }
        if (text)
            return text->toUtf8();
        badValue(v, label);
    }
    return {};
}

// Returns -1, 0 or 1. Nulls sort before every value, and two nulls are equal.
int compare(const QVariant &a, const QVariant &b, FieldType type, Qt::CaseSensitivity cs, const QCollator *collator) {
    const bool na = isNull(a), nb = isNull(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    switch (category(type)) {
    case Category::Text: {
        const QString *sa = textOf(a), *sb = textOf(b);
        // Non-text values are compared by their toString form.
        const QString ta = sa ? QString() : a.toString(), tb = sb ? QString() : b.toString();
        const QString &x = sa ? *sa : ta, &y = sb ? *sb : tb;
        if (collator)
            return collator->compare(x, y);
        return qBound(-1, QString::compare(x, y, cs), 1);
    }
    case Category::Integer: {
        qint64 x = 0, y = 0;
        if (readInt(a, x) && readInt(b, y))
            return cmp3(x, y);
        break;
    }
    case Category::Float:
    // Booleans are compared as numbers, so false sorts before true.
    case Category::Boolean: {
        double x = 0, y = 0;
        if (readDouble(a, x) && readDouble(b, y))
            return cmp3(x, y);
        break;
    }
    case Category::Date: {
        qint64 x = 0, y = 0;
        if (readJulianDay(a, x) && readJulianDay(b, y))
            return cmp3(x, y);
        break;
    }
    case Category::Time: {
        qint64 x = 0, y = 0;
        if (readTimeMsecs(a, x) && readTimeMsecs(b, y))
            return cmp3(x, y);
        break;
    }
    case Category::DateTime: {
        qint64 x = 0, y = 0;
        if (readDateTimeMsecs(a, x) && readDateTimeMsecs(b, y))
            return cmp3(x, y);
        break;
    }
    case Category::Blob:
        if (typeOf(a) == QMetaType::QByteArray && typeOf(b) == QMetaType::QByteArray)
            return qBound(-1, a.toByteArray().compare(b.toByteArray()), 1);
        break;
    }
    // Reached when either side cannot be read as the category's type. Both are then compared as
    // case-sensitive text, so mixed values still get a stable order.
    return qBound(-1, QString::compare(a.toString(), b.toString()), 1);
}

// More lenient than parseGermanNumber. With a comma present, dots are removed and the comma
// becomes the decimal point, so "1.234,5" gives 1234.5. Without a comma, the text is read in C
// notation, so "1.5" gives 1.5.
bool parseNumber(const QString &text, double &out) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    t.remove(QChar(0x20AC)); // a euro sign typed with a money value
    t = t.trimmed();
    bool ok = false;
    if (t.contains(QLatin1Char(','))) {
        // German notation: '.' groups thousands, ',' is the decimal separator.
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    out = QLocale::c().toDouble(t, &ok);
    return ok;
}

// Rebuilds C-notation text from the parsed parts; for example, intDigits "1234", fracDigits "56",
// exponent 2 give "1234.56e2", which yields 123456.
double GermanNumber::toDouble() const {
    QString t = intDigits;
    if (!fracDigits.isEmpty())
        t += QLatin1Char('.') + fracDigits;
    if (exponent != 0)
        t += QLatin1Char('e') + QString::number(exponent);
    const double d = QLocale::c().toDouble(t);
    return negative ? -d : d;
}

// Accepts a sign (including U+2212), an integer part with optional dot grouping, an optional comma
// fraction and an optional exponent, with nothing left over. A euro sign anywhere is dropped. For
// example, "1.234,56" gives intDigits "1234" and fracDigits "56".
bool parseGermanNumber(const QString &text, GermanNumber &out) {
    out = GermanNumber();
    QString t = text;
    t.remove(QChar(0x20AC)); // a euro sign typed with a money value
    t = t.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+') || t[i] == QChar(0x2212))) {
        out.negative = t[i] != QLatin1Char('+');
        ++i;
    }
    auto isDigit = [&](qsizetype k) { return k < n && t[k] >= QLatin1Char('0') && t[k] <= QLatin1Char('9'); };
    // Integer part: plain digits, or groups of three after a leading group of one to three.
    qsizetype groupLen = 0;
    bool grouped = false;
    while (i < n) {
        if (isDigit(i)) {
            out.intDigits += t[i];
            ++groupLen;
            ++i;
        } else if (t[i] == QLatin1Char('.')) {
            // A dot must follow a first group of one to three digits, or exactly three digits
            // after an earlier dot. So "1234.567" fails at the dot, while "1.234.567" is accepted.
            if (groupLen == 0 || (grouped ? groupLen != 3 : groupLen > 3))
                return false;
            grouped = true;
            groupLen = 0;
            ++i;
        } else {
            break;
        }
    }
    if (grouped && groupLen != 3)
        return false; // "12.5", "1.23", "1."
    if (i < n && t[i] == QLatin1Char(',')) {
        ++i;
        while (isDigit(i))
            out.fracDigits += t[i++];
        // A bare comma with no digits on either side is refused; ",5" is allowed.
        if (out.intDigits.isEmpty() && out.fracDigits.isEmpty())
            return false;
    }
    if (out.intDigits.isEmpty() && out.fracDigits.isEmpty())
        return false;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        bool neg = false;
        if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
            neg = t[i] == QLatin1Char('-');
            ++i;
        }
        QString e;
        while (isDigit(i))
            e += t[i++];
        // Exponents longer than four digits are refused, which keeps toInt from overflowing.
        if (e.isEmpty() || e.size() > 4)
            return false;
        out.exponent = neg ? -e.toInt() : e.toInt();
    }
    if (out.intDigits.isEmpty())
        out.intDigits = QStringLiteral("0");
    // Any trailing text, such as "12 kg", makes the whole input invalid.
    return i == n;
}

// Tab, newline and carriage return are the only control characters allowed, and U+FFFE and U+FFFF
// are excluded. Surrogate halves pass here and are paired by the caller.
bool isXmlChar(char16_t c) {
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

// The first loop finds the first bad character, so a clean string is returned untouched with
// false. Otherwise the clean prefix is copied and the rest is filtered, and the result is true.
bool removeNonXmlChars(QString &s) {
    const qsizetype n = s.size();
    const QChar *d = s.constData();
    qsizetype first = 0;
    for (; first < n; ++first) {
        const char16_t c = d[first].unicode();
        if (!isXmlChar(c))
            break;
        // A surrogate is kept only as a high-low pair; a lone half counts as bad.
        if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && first + 1 < n && d[first + 1].isLowSurrogate()) {
                ++first;
                continue;
            }
            break;
        }
    }
    if (first == n)
        return false;
    QString out;
    out.reserve(n);
    out.append(d, first);
    for (qsizetype i = first; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (!isXmlChar(c))
            continue;
        if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < n && d[i + 1].isLowSurrogate()) {
                out.append(d[i]);
                out.append(d[++i]);
            }
            continue;
        }
        out.append(d[i]);
    }
    s = out;
    return true;
}

// Accepts day.month.year with a four-digit year, or ISO year-month-day. A matching text with an
// impossible day, such as 31 in a 30-day month, returns false.
bool parseDate(const QString &text, QDate &out) {
    static const QRegularExpression german(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = german.match(t);
    if (m.hasMatch()) {
        out = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        return out.isValid();
    }
    m = iso.match(t);
    if (m.hasMatch()) {
        out = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return out.isValid();
    }
    return false;
}

bool parseTime(const QString &text, QTime &out) {
    // Hours and minutes are required; seconds are optional, and a fraction is allowed only after
    // seconds, with a dot or a comma.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,3}))?)?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    int ms = 0;
    // The fraction is padded on the right to milliseconds, so ",5" gives 500 ms and ",05" gives 50
    // ms.
    if (m.capturedLength(4) > 0)
        ms = m.captured(4).leftJustified(3, QLatin1Char('0')).toInt();
    out = QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), ms);
    return out.isValid();
}

bool parseDateTime(const QString &text, QDateTime &out) {
    const QString t = text.trimmed();
    // A 'T' is looked for before a space, so both ISO and German "date time" forms split
    // correctly. Without a separator, the result is midnight of the date.
    int sep = t.indexOf(QLatin1Char('T'));
    if (sep < 0)
        sep = t.indexOf(QLatin1Char(' '));
    QDate d;
    QTime tm(0, 0);
    if (sep < 0) {
        if (!parseDate(t, d))
            return false;
    } else if (!parseDate(t.left(sep), d) || !parseTime(t.mid(sep + 1), tm)) {
        return false;
    }
    out = naiveDateTime(d, tm);
    return true;
}

namespace {
// German whatever the system's locale: these texts are read back by the German rules.
const QLocale &germanGrouped() {
    static const QLocale loc(QLocale::German, QLocale::Germany);
    return loc;
}
const QLocale &germanPlain() {
    static const QLocale loc = [] {
        QLocale l(QLocale::German, QLocale::Germany);
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
    return loc;
}
} // namespace

// Produces the forms the parsers in this file read back. An unreadable value falls back to
// QVariant::toString.
QString toText(const QVariant &v, FieldType type) {
    if (isNull(v))
        return {};
    switch (category(type)) {
    case Category::Text:
        if (const QString *s = textOf(v))
            return *s;
        return plainText(v);
    case Category::Integer: {
        qint64 i;
        return readInt(v, i) ? QString::number(i) : v.toString();
    }
    case Category::Float: {
        double d;
        if (!readDouble(v, d))
            return v.toString();
        // German decimal comma without grouping and with the shortest exact digits; for example,
        // 1234.5 gives "1234,5", which parseGermanNumber accepts.
        return germanPlain().toString(d, 'f', QLocale::FloatingPointShortest);
    }
    case Category::Boolean: {
        bool b;
        if (!readBool(v, b))
            return v.toString();
        return b ? QStringLiteral("True") : QStringLiteral("False");
    }
    case Category::Date:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case Category::Time:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case Category::DateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time at exactly midnight is written as the date alone, which parseDateTime reads
        // back as midnight.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.date().toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') +
               dt.time().toString(QStringLiteral("hh:mm:ss"));
    }
    case Category::Blob:
        return QString::fromUtf8(v.toByteArray());
    }
    return v.toString();
}

// Money is always shown with two decimals and thousands grouping; for example, 1234.5 gives
// "1.234,50 €". Blobs show a fixed placeholder; everything else uses toText.
QString toDisplay(const QVariant &v, FieldType type, bool money) {
    if (isNull(v))
        return {};
    if (money) {
        double d;
        if (readDouble(v, d)) {
            // Values that would round to zero are set to zero before formatting.
            if (std::fabs(d) < 0.005)
                d = 0; // no "-0,00 €"
            return germanGrouped().toString(d, 'f', 2) + QStringLiteral(" €");
        }
    }
    if (type == FieldType::Blob)
        return QStringLiteral("(BLOB)");
    return toText(v, type);
}

// Never throws. Unreadable input and null both give 0, so a bad value cannot be told apart from a
// real zero.
double asFloat(const QVariant &v) {
    double dd;
    if (readDouble(v, dd))
        return dd;
    if (const QString *s = textOf(v))
        if (parseNumber(*s, dd))
            return dd;
    return 0;
}

// Anything not recognised as true, including null and unknown words, gives false.
bool asBoolean(const QVariant &v) {
    bool b;
    if (readBool(v, b))
        return b;
    if (const QString *s = textOf(v)) {
        const QString t = s->trimmed().toLower();
        return t == u"true" || t == u"1" || t == u"ja" || t == u"wahr";
    }
    return false;
}

// Text is parsed as a date-time and its time part dropped. Anything else gives an invalid QDate.
QDate asDate(const QVariant &v) {
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    QDateTime dt;
    if (const QString *s = textOf(v))
        if (parseDateTime(*s, dt))
            return dt.date();
    return {};
}

// A QDateTime in any spec other than UTC is rewrapped with its wall-clock fields. A bare QTime is
// paired with the fixed date 1899-12-30.
QDateTime asDateTime(const QVariant &v) {
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return dt.timeSpec() == Qt::UTC ? dt : naiveDateTime(dt.date(), dt.time());
    }
    if (v.typeId() == QMetaType::QDate)
        return naiveDateTime(v.toDate());
    if (v.typeId() == QMetaType::QTime)
        return naiveDateTime(QDate(1899, 12, 30), v.toTime());
    QDateTime dt;
    if (const QString *s = textOf(v))
        if (parseDateTime(*s, dt))
            return dt;
    return {};
}

} // namespace dsvalue
