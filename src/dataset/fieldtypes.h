#pragma once
// The types the dataset engine shares with its value codec, filter, aggregates and
// the data-packet reader and writer: field types, stored column declarations, the
// file variants and the option flags. Nothing here knows a dataset.
//
// Value conventions (QVariant held by a field; an invalid QVariant is null):
//   String, WideString, Memo, WideMemo   QString
//   SmallInt, Integer, Word, AutoInc     int
//   LargeInt                             qint64
//   Boolean                              bool
//   Float, Currency, BCD                 double (BCD rounded to its scale)
//   Date                                 QDate
//   Time                                 QTime
//   DateTime                             QDateTime, naive wall-clock time held with
//                                        Qt::UTC so that no daylight-saving gap can
//                                        shift it; build with naiveDateTime()
//   Blob                                 QByteArray
#include <QDateTime>
#include <QFlags>
#include <QString>

enum class FieldType {
    String,     // 8-bit text (Windows-1252 in the plain file variant), size = characters
    WideString, // Unicode text, size = characters
    SmallInt,
    Integer,
    Word,
    AutoInc, // assigned by the engine when an inserted record is posted; read-only
    LargeInt,
    Boolean,
    Float,
    Currency, // floating point, shown as money
    BCD,      // decimal: precision digits, size = scale
    Date,
    Time,
    DateTime,
    Memo,
    WideMemo,
    Blob,
};

enum class FilterOption { CaseInsensitive = 0x1, NoPartialCompare = 0x2 };
Q_DECLARE_FLAGS(FilterOptions, FilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(FilterOptions)

enum class LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// The two XML variants of a data-packet file.
enum class XmlFormat {
    Plain, // no encoding declaration; 8-bit texts as Windows-1252 bytes
    Utf8,  // encoding="UTF-8"
};

// A naive date-time (see the value conventions above).
QDateTime naiveDateTime(const QDate &date, const QTime &time = QTime(0, 0));

// True for the types whose values are texts (String, WideString, Memo, WideMemo).
bool isTextType(FieldType t);
// True for the integer types (SmallInt, Integer, Word, AutoInc, LargeInt).
bool isIntegerType(FieldType t);
// A readable type name for messages and for kuravio-dump ("string", "integer", ...).
QString fieldTypeName(FieldType t);

// A stored column: what the data-packet file declares.
struct FieldDef {
    QString name; // exact, trailing blanks included
    FieldType type = FieldType::String;
    int size = 0;      // characters for String/WideString; scale for BCD; 0 otherwise
    int precision = 0; // BCD only (32 when unspecified)
    bool required = false;
    bool readOnly = false;
    QString subtype; // file SUBTYPE kept for a faithful rewrite (e.g. "FixedChar"); may be empty
    // The file's type code when it is one the engine holds as its nearest type
    // ("i1", "ui1" -> SmallInt/Word, "ui4" -> LargeInt, "r4", "r10" -> Float); written
    // back unchanged, and values are kept within its range. Empty otherwise.
    QString typeCode;
};

// The whole numbers a field of an integer type holds (LargeInt: all of qint64).
void integerTypeRange(FieldType t, qint64 &lo, qint64 &hi);
// The value range of a narrower integer type code ("i1", "ui1", "ui4"); false for others.
bool integerCodeRange(const QString &typeCode, qint64 &lo, qint64 &hi);
