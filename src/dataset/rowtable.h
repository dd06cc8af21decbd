#pragma once
// Records held compactly: one array per column, typed by what the column holds
// (whole numbers, floating point numbers, dates and times as numbers, texts as
// characters in shared blocks), instead of a QVariant of 32 bytes per value, a
// vector per record and a heap block per text. A large office's hundred thousand
// bookings take a third of the memory this way.
//
// The kind of a column is taken from its first value that is not null. A later
// value of another kind (a number in a column of texts, a date-time that is not
// held as naive time) turns that column into plain QVariants: whatever was stored
// is given back unchanged, of the same type.
//
// Reading is const and may happen on several threads at once while nothing changes
// the table.
#include <QStringView>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

class RowTable {
public:
    RowTable() = default;
    explicit RowTable(int width) { reset(width); }
    RowTable(RowTable &&) noexcept = default;
    RowTable &operator=(RowTable &&) noexcept = default;
    RowTable(const RowTable &) = delete;
    RowTable &operator=(const RowTable &) = delete;

    // Empties the table and gives it `width` columns.
    void reset(int width);
    void clear() { reset(width()); }
    int width() const { return int(m_cols.size()); }
    size_t size() const { return m_rows; }

    // `vals` holds one value per column.
    void appendRow(const QVariant *vals);
    void appendNull();
    void setRow(size_t r, const QVariant *vals);
    void setNull(size_t r);
    void setValue(size_t r, int c, const QVariant &v);
    // Puts `vals` into row r and gives back what it held there.
    void swapRow(size_t r, QVector<QVariant> &vals);
    // The rows of all `parts` (of one width) in their order.
    static RowTable join(std::vector<RowTable> &&parts);
    // A table of the rows `rows` of this one, in that order, for reading only (it
    // shares the characters of the texts, which stay valid when this table changes).
    RowTable select(const std::vector<quint32> &rows) const;

    QVariant value(size_t r, int c) const;
    QVector<QVariant> row(size_t r) const;
    void rowInto(size_t r, QVector<QVariant> &out) const;

    // The same answers as dsvalue's isNull, readInt, ... give for value(r, c).
    bool isNull(size_t r, int c) const;
    bool readInt(size_t r, int c, qint64 &out) const;
    bool readDouble(size_t r, int c, double &out) const;
    bool readBool(size_t r, int c, bool &out) const;
    bool readJulianDay(size_t r, int c, qint64 &out) const;
    bool readDateTimeMsecs(size_t r, int c, qint64 &out) const;
    bool readTimeMsecs(size_t r, int c, qint64 &out) const;
    // The text held, without a copy; valid until the table changes. False when the
    // value is no text (null included).
    bool textView(size_t r, int c, QStringView &out) const;

    // A whole number, floating point number or date-time as the column stores it, for
    // a reader that needs no QVariant: `kind` says which, `null` whether it is null,
    // `bits` the number (a floating point number's bits; a date-time's milliseconds
    // since the start of Julian day 0). False for every other column.
    enum class Stored { Whole, Real, DateTime };
    bool stored(size_t r, int c, Stored &kind, bool &null, qint64 &bits) const;
    static constexpr qint64 kMsecsPerDay = 86400000;

private:
    struct TextStore;
    struct Col {
        enum Kind : quint8 { Unset, Int, Long, Bool, Double, Date, Time, DateTime, Text, Var };
        Kind kind = Unset;
        std::vector<qint64> num;       // Int ... DateTime: the value; Double as its bits
        std::vector<bool> null;        // Int ... DateTime
        std::vector<const char16_t *> text; // Text: nullptr is null
        std::vector<quint32> len;      // Text
        std::shared_ptr<TextStore> chars; // Text: the blocks the characters lie in
        std::vector<QVariant> var;     // Var
    };

    static Col::Kind kindOf(const QVariant &v);
    void put(Col &col, size_t r, const QVariant &v, bool append);
    void toVar(Col &col);
    void appendColumn(Col &a, size_t aRows, Col &b, size_t bRows, size_t room);
    static QVariant valueOf(const Col &col, size_t r);
    void compactText(Col &col);

    std::vector<Col> m_cols;
    size_t m_rows = 0;
};
