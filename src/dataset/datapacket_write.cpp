// Writing XML data packets exactly as the original engine does, so that its readers
// (the engine itself and a few text patches elsewhere in this program) find what
// they expect: one line, fixed attribute order, its escaping and value encodings.
#include "datapacket.h"

#include "datapacket_codec.h"
#include "fieldvalue.h"
#include "basis/dateischreiben.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include <QThread>

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The file's bytes as they are written: room is made in large steps and the pieces
// are copied in directly, since a save appends a few small pieces per value and
// going through QByteArray::append for each would dominate its time.
class OutBuffer {
public:
    // The byte array itself is resized, not just its capacity, so m_data.size() is the room and
    // m_len the bytes in use; m_base must be refreshed after each resize because the data may
    // move.
    void reserve(qsizetype total) {
        if (total > m_data.size()) {
            m_data.resize(total);
            m_base = m_data.data();
        }
    }
    // Room for `n` more bytes; returns where they go (commit with advance()).
    char *room(qsizetype n) {
        // Doubles the room, or grows to what is needed plus 4096 bytes if that is more. A pointer
        // from an earlier room() call is stale after growth, so callers write and advance() before
        // asking again.
        if (m_len + n > m_data.size())
            reserve(std::max(m_data.size() * 2, m_len + n + 4096));
        return m_base + m_len;
    }
    // Sets the length to the end of what was written at the pointer room() gave; this is how the
    // results of writeInt and writeDouble are committed.
    void advance(char *end) { m_len = end - m_base; }
    void append(const char *s, qsizetype n) {
        if (n <= 0)
            return;
        std::memcpy(room(n), s, size_t(n));
        m_len += n;
    }
    void append(const char *s) { append(s, qsizetype(std::strlen(s))); }
    void append(char c) { *room(1) = c, ++m_len; }
    void append(const QByteArray &b) { append(b.constData(), b.size()); }
    qsizetype size() const { return m_len; }
    const char *data() const { return m_base; }
    QByteArray mid(qsizetype from) const { return QByteArray(m_base + from, m_len - from); }
    // Only ever shortens; used to drop what was written after a mark, such as an attribute whose
    // value turned out not to fit its field.
    void truncate(qsizetype n) { m_len = std::min(m_len, n); }
    // Cuts the array to the used length and hands it over; the buffer is empty afterwards.
    QByteArray take() {
        m_data.resize(m_len);
        m_base = nullptr;
        m_len = 0;
        return std::move(m_data);
    }

private:
    QByteArray m_data;
    char *m_base = nullptr;
    qsizetype m_len = 0;
};

// Composes one packet: write() lays out the header, FIELDS and PARAMS, then hands the rows to
// writeRowsInParts. Every method appends to m_out, and every error is thrown as AppError that
// names m_target when one was given.
class PacketWriter {
public:
    PacketWriter(const DataPacket &packet, XmlFormat format, const QString &target, const RowTable *table = nullptr)
        : m_packet(packet), m_table(table), m_format(format), m_target(target) {}

    QByteArray write();

private:
    // An empty target, as serializeDataPacket passes, leaves the file name out of the message.
    [[noreturn]] void fail(const QString &what) const {
        if (m_target.isEmpty())
            throw AppError(what);
        throw AppError(QStringLiteral("%1 (Datei %2)").arg(what, m_target));
    }
    // m_row is zero-based, so the message counts rows from 1.
    [[noreturn]] void badValue(int col, const QString &why) const {
        fail(QStringLiteral("Der Wert in Feld '%1', Zeile %2 kann nicht gespeichert werden: %3")
                 .arg(m_packet.fields[col].name)
                 .arg(m_row + 1)
                 .arg(why));
    }

    // Text escaped as the engine escapes it. Wide: every code unit from 0x80 on as a
    // decimal reference (the file stays ASCII). Otherwise UTF-8 in the UTF-8 variant
    // and Windows-1252 bytes in the plain one.
    void appendText(QStringView s, bool wide, int col);
    void appendDate(int y, int m, int d);
    void appendTime(const QTime &time);
    // A value as the table stores it; false, with nothing written, when the field
    // cannot take it this way.
    bool appendStored(int col, RowTable::Stored kind, qint64 bits);
    // Subtypes are written narrow, and col -1 makes an unencodable character be reported as a
    // packet parameter.
    void appendAttr(const char *name, QStringView value) {
        m_out.append(' ');
        m_out.append(name);
        m_out.append("=\"");
        appendText(value, false, -1);
        m_out.append('"');
    }
    void appendField(int col, const QString &attr);
    void appendValue(int col, const QVariant &v);
    void appendTextValue(int col, QStringView s);
    [[noreturn]] void unencodable(int col, QChar ch) const;
    void writeRows(qsizetype from, qsizetype to, const QList<QByteArray> &attrs);
    void writeRowsInParts(const QList<QByteArray> &attrs);

    const DataPacket &m_packet;
    const RowTable *m_table; // when set, the records are here instead of in m_packet.rows

    // The row count comes from whichever source holds the records.
    qsizetype rowCount() const { return m_table ? qsizetype(m_table->size()) : m_packet.rows.size(); }
    XmlFormat m_format;
    QString m_target;
    OutBuffer m_out;
    // The row being written, -1 outside writeRows; unencodable uses it to tell a value from a
    // field name.
    int m_row = -1;
};

// Picks the message by context: a value when both a column and a row are known, a field name when
// only the column is, a parameter otherwise. Surrogates are shown as U+ codes because a lone half
// cannot be displayed.
void PacketWriter::unencodable(int col, QChar ch) const {
    const QString shown = ch.isSurrogate() ? QStringLiteral("U+%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'))
                                           : QString(ch);
    const QString why = QStringLiteral("das Zeichen '%1' hat im einfachen XML-Format (Windows-1252) keine Entsprechung").arg(shown);
    if (col >= 0 && m_row >= 0)
        badValue(col, why);
    if (col >= 0)
        fail(QStringLiteral("Der Feldname '%1' kann nicht gespeichert werden: %2").arg(m_packet.fields[col].name, why));
    fail(QStringLiteral("Ein Parameter des Datenpakets kann nicht gespeichert werden: %1").arg(why));
}

void PacketWriter::appendText(QStringView s, bool wide, int col) {
    const bool plain = m_format == XmlFormat::Plain;
    const qsizetype n = s.size();
    const QChar *d = s.data();
    // One code unit becomes at most 8 bytes ("&#65535;"); room for all at once.
    char *buf = m_out.room(n * 8 + 16);
    // k counts the bytes placed in buf; they become part of the output only at advance().
    qsizetype k = 0;
    auto put = [&](const char *text, int len) {
        std::memcpy(buf + k, text, size_t(len));
        k += len;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c < 0x80) {
            switch (c) {
            case '<': put("&lt;", 4); break;
            case '>': put("&gt;", 4); break;
            case '&': put("&amp;", 5); break;
            case '"': put("&quot;", 6); break;
            case '\'': put("&apos;", 6); break;
            case '\\': put("&#092;", 6); break;
            default:
                if (c < 0x20) { // CR, LF and TAB: "&#013;"; other controls XML cannot hold
                    if (c != 0x09 && c != 0x0A && c != 0x0D)
                        continue;
                    // The code is written with two digits after a leading zero: TAB 9 gives
                    // "&#009;", LF 10 gives "&#010;".
                    const char ref[6] = {'&', '#', '0', char('0' + c / 10), char('0' + c % 10), ';'};
                    put(ref, 6);
                } else {
                    buf[k++] = char(c);
                }
            }
            continue;
        }
        if (c == 0xFFFE || c == 0xFFFF)
            continue; // not a character XML can hold
        // A high surrogate followed by a low one; the branches below write both halves together.
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < n && d[i + 1].isLowSurrogate();
        if (QChar::isSurrogate(c) && !pair)
            continue; // an unpaired half of a surrogate pair is no character at all
        // Each code unit gets its own reference, so a surrogate pair becomes two references, one
        // per half.
        if (wide) {
            auto ref = [&](char16_t unit) {
                char r[12];
                r[0] = '&';
                r[1] = '#';
                // r holds "&#", at most five digits and the ';' within its twelve bytes.
                const auto res = std::to_chars(r + 2, r + sizeof r, unsigned(unit));
                *res.ptr = ';';
                put(r, int(res.ptr + 1 - r));
            };
            ref(c);
            if (pair)
                ref(d[++i].unicode());
        } else if (plain) {
            // A result below zero throws through unencodable, so nothing of this text is
            // committed.
            const int b = dpcodec::unicodeToCp1252(c);
            if (b < 0)
                unencodable(col, d[i]);
            buf[k++] = char(b);
        } else if (c < 0x800) {
            buf[k++] = char(0xC0 | (c >> 6));
            buf[k++] = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && d[i + 1].isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(c, d[i + 1].unicode());
            ++i;
            buf[k++] = char(0xF0 | (cp >> 18));
            buf[k++] = char(0x80 | ((cp >> 12) & 0x3F));
            buf[k++] = char(0x80 | ((cp >> 6) & 0x3F));
            buf[k++] = char(0x80 | (cp & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            unencodable(col, d[i]); // a lone surrogate has no UTF-8 form either
        } else {
            // Three-byte UTF-8 for the rest of the basic plane: U+20AC gives 0xE2 0x82 0xAC.
            buf[k++] = char(0xE0 | (c >> 12));
            buf[k++] = char(0x80 | ((c >> 6) & 0x3F));
            buf[k++] = char(0x80 | (c & 0x3F));
        }
    }
    // Commits only the bytes actually produced; the rest of the reserved room is left for later
    // writes.
    m_out.advance(buf + k);
}

// The engine's attribute name for a column: its name with a few characters replaced
// by '_'. We also replace what would break an XML attribute name (quotes, '<', '&',
// '=', controls); whenever anything was replaced the real name goes into "fieldname",
// which every reader takes as the column name.
QString attrNameFor(const QString &name) {
    // Each UTF-16 unit is tested alone, and characters above ASCII pass unchanged; write() then
    // encodes the result with appendText, which also checks it against the plain variant's code
    // page.
    QString out = name;
    for (QChar &ch : out) {
        const char16_t c = ch.unicode();
        if (c <= 0x20 || c == '(' || c == ')' || c == '#' || c == '*' || c == '!' || c == '$' || c == '%' || c == '?' ||
            c == '"' || c == '\'' || c == '<' || c == '>' || c == '&' || c == '=' || c == '/' || c == '\\' || c == 0x7F)
            ch = QLatin1Char('_');
    }
    return out;
}

// Writes one FIELD element with its attributes in a fixed order: fieldname when it differs,
// attrname, fieldtype, readonly, required, SUBTYPE, DECIMALS, WIDTH.
void PacketWriter::appendField(int col, const QString &attr) {
    const FieldDef &f = m_packet.fields[col];
    m_out.append("<FIELD");
    if (attr != f.name) {
        m_out.append(" fieldname=\"");
        appendText(f.name, false, col);
        m_out.append('"');
    }
    m_out.append(" attrname=\"");
    appendText(attr, false, col);
    m_out.append('"');

    const char *type = nullptr;
    QString subtype;
    int width = -1;
    int decimals = 0;
    switch (f.type) {
    case FieldType::String:
        type = "string";
        subtype = f.subtype;
        width = f.size;
        break;
    case FieldType::WideString:
        type = "string.uni";
        subtype = f.subtype;
        // WIDTH counts bytes, two per character: size 10 gives 20. A size above half the limit is
        // set just past the limit, so the width check below rejects it.
        width = f.size > MaxFieldWidthBytes / 2 ? MaxFieldWidthBytes + 1 : 2 * f.size;
        break;
    case FieldType::SmallInt: type = "i2"; break;
    case FieldType::Integer: type = "i4"; break;
    case FieldType::Word: type = "ui2"; break;
    case FieldType::AutoInc:
        type = "i4";
        subtype = QStringLiteral("Autoinc");
        break;
    case FieldType::LargeInt: type = "i8"; break;
    case FieldType::Boolean: type = "boolean"; break;
    case FieldType::Float: type = "r8"; break;
    case FieldType::Currency:
        type = "r8";
        subtype = QStringLiteral("Money");
        break;
    case FieldType::BCD:
        type = "fixed";
        // For fixed, DECIMALS holds the field's size, the digits after the point, and WIDTH its
        // precision, 32 when none is set.
        decimals = f.size;
        width = f.precision > 0 ? f.precision : 32;
        break;
    case FieldType::Date: type = "date"; break;
    case FieldType::Time: type = "time"; break;
    case FieldType::DateTime: type = "dateTime"; break;
    case FieldType::Memo:
        type = "bin.hex";
        subtype = QStringLiteral("Text");
        break;
    case FieldType::WideMemo:
        type = "bin.hex";
        subtype = QStringLiteral("WideText");
        break;
    case FieldType::Blob:
        type = "bin.hex";
        subtype = f.subtype.isEmpty() ? QStringLiteral("Binary") : f.subtype;
        break;
    }
    // typeCode is taken as Latin-1 and replaces the type name only for integer and float fields.
    const QByteArray keptCode = f.typeCode.toLatin1();
    if (!keptCode.isEmpty() && (isIntegerType(f.type) || f.type == FieldType::Float))
        type = keptCode.constData(); // a narrower type of the file keeps its code
    m_out.append(" fieldtype=\"");
    m_out.append(type);
    m_out.append('"');
    if (f.readOnly)
        m_out.append(" readonly=\"true\"");
    if (f.required)
        m_out.append(" required=\"true\"");
    if (!subtype.isEmpty())
        appendAttr("SUBTYPE", subtype);
    if (decimals > 0) {
        m_out.append(" DECIMALS=\"");
        m_out.advance(dpcodec::writeInt(m_out.room(24), decimals));
        m_out.append('"');
    }
    // BCD is left out of this check because its WIDTH holds the precision rather than a text
    // width.
    if (width > MaxFieldWidthBytes && f.type != FieldType::BCD)
        fail(QStringLiteral("Feld '%1' ist mit %2 Zeichen breiter als eine Datei halten kann.").arg(f.name).arg(f.size));
    if (width >= 0) {
        m_out.append(" WIDTH=\"");
        m_out.advance(dpcodec::writeInt(m_out.room(24), width));
        m_out.append('"');
    }
    m_out.append("/>");
}

namespace {

// The whole numbers a field of an integer type can hold.
void integerRange(const FieldDef &f, qint64 &lo, qint64 &hi) {
    // The bounds of the type are passed on with the kept type code, when there is one, to
    // integerCodeRange.
    integerTypeRange(f.type, lo, hi);
    if (!f.typeCode.isEmpty())
        integerCodeRange(f.typeCode, lo, hi);
}

// Zero-padded, filled right to left, and higher digits beyond count are dropped: value 7 with
// count 4 gives "0007".
void putDigits(char *at, int value, int count) {
    for (int i = count - 1; i >= 0; --i, value /= 10)
        at[i] = char('0' + value % 10);
}

} // namespace

// Eight digits with no separators, year first, the year always four digits wide.
void PacketWriter::appendDate(int y, int m, int d) {
    char buf[8];
    putDigits(buf, y, 4);
    putDigits(buf + 4, m, 2);
    putDigits(buf + 6, d, 2);
    m_out.append(buf, 8);
}

void PacketWriter::appendTime(const QTime &time) {
    char buf[11];
    putDigits(buf, time.hour(), 2);
    buf[2] = ':';
    putDigits(buf + 3, time.minute(), 2);
    buf[5] = ':';
    // Seconds and milliseconds share five digits: 12 s 345 ms gives "12345", so 09:05:12.345
    // becomes "09:05:12345".
    putDigits(buf + 6, time.second() * 1000 + time.msec(), 5);
    m_out.append(buf, 11);
}

// The fast path for table cells: returns false before writing anything when the kind or range
// doesn't fit, so the caller can cut back and take the QVariant path.
bool PacketWriter::appendStored(int col, RowTable::Stored kind, qint64 bits) {
    const FieldDef &f = m_packet.fields[col];
    switch (f.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt: {
        qint64 lo, hi;
        integerRange(f, lo, hi);
        // Only whole-number storage within the field's range qualifies; anything else goes to
        // appendValue, which reports it.
        if (kind != RowTable::Stored::Whole || bits < lo || bits > hi)
            return false;
        m_out.advance(dpcodec::writeInt(m_out.room(24), bits));
        return true;
    }
    case FieldType::Float:
    case FieldType::Currency: {
        double x;
        // The bits carry the double's own representation, copied out bit for bit.
        std::memcpy(&x, &bits, sizeof x);
        if (kind != RowTable::Stored::Real || !std::isfinite(x))
            return false;
        m_out.advance(dpcodec::writeDouble(m_out.room(dpcodec::kMaxNumberText), x));
        return true;
    }
    case FieldType::Date:
    case FieldType::DateTime: {
        if (kind != RowTable::Stored::DateTime || bits < 0)
            return false;
        // bits counts milliseconds whose day part is a Julian day number and whose remainder is
        // the time of day; negatives were rejected above, so the remainder is never negative.
        const QDate date = QDate::fromJulianDay(bits / RowTable::kMsecsPerDay);
        int y = 0, m = 0, d = 0;
        if (date.isValid())
            date.getDate(&y, &m, &d);
        if (!date.isValid() || y < 1 || y > 9999)
            return false;
        appendDate(y, m, d);
        const int msecs = int(bits % RowTable::kMsecsPerDay);
        if (f.type == FieldType::Date || msecs == 0)
            return true; // midnight: the date alone
        m_out.append('T');
        appendTime(QTime::fromMSecsSinceStartOfDay(msecs));
        return true;
    }
    default:
        return false;
    }
}

// Writes the attribute text of one non-null value by field type, or throws through badValue; the
// caller writes the attribute name and closing quote.
void PacketWriter::appendValue(int col, const QVariant &v) {
    const FieldDef &f = m_packet.fields[col];
    switch (f.type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
    case FieldType::WideMemo: {
        // The held QString is used in place when textOf finds one; only otherwise is a converted
        // copy made.
        const QString *held = dsvalue::textOf(v);
        const QString other = held ? QString() : v.toString();
        appendTextValue(col, held ? *held : other);
        return;
    }
    case FieldType::Blob:
        m_out.append(v.toByteArray().toBase64());
        return;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt: {
        qint64 n = 0;
        // readInt is not asked for a bool; a bool, like any value readInt refuses, goes to
        // toLongLong below.
        bool ok = dsvalue::typeOf(v) != QMetaType::Bool && dsvalue::readInt(v, n);
        if (!ok)
            n = v.toLongLong(&ok);
        qint64 lo, hi;
        integerRange(f, lo, hi);
        if (!ok || n < lo || n > hi)
            badValue(col, QStringLiteral("'%1' ist keine passende ganze Zahl").arg(v.toString()));
        m_out.advance(dpcodec::writeInt(m_out.room(24), n));
        return;
    }
    case FieldType::Boolean:
        m_out.append(v.toBool() ? "TRUE" : "FALSE");
        return;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: {
        bool ok = dsvalue::typeOf(v) == QMetaType::Double;
        const double x = ok ? *static_cast<const double *>(v.constData()) : v.toDouble(&ok);
        if (!ok || !std::isfinite(x))
            badValue(col, QStringLiteral("'%1' ist keine Zahl").arg(v.toString()));
        if (f.type != FieldType::BCD) {
            m_out.advance(dpcodec::writeDouble(m_out.room(dpcodec::kMaxNumberText), x));
            return;
        }
        // BCD: fixed text with size decimals, whose integer digits must fit in precision minus
        // size. With size 2 and precision 5, 1234.5 becomes "1234.50" with 4 integer digits, more
        // than 3, and fails; "0.50" passes even when no integer digits are allowed.
        const QByteArray text = dpcodec::fixedText(x, f.size);
        const qsizetype point = text.indexOf('.');
        const qsizetype intDigits = (point < 0 ? text.size() : point) - (text.startsWith('-') ? 1 : 0);
        const int precision = f.precision > 0 ? f.precision : 32;
        if (intDigits > precision - f.size && !(intDigits == 1 && text[text.startsWith('-') ? 1 : 0] == '0'))
            badValue(col, QStringLiteral("%1 hat mehr als %2 Vorkommastellen").arg(QString::fromLatin1(text)).arg(precision - f.size));
        m_out.append(text);
        return;
    }
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Time: {
        QDate date;
        QTime time;
        // A QDate alone means midnight; a QTime alone leaves the date invalid, which only a Time
        // field accepts; any other type goes through toDateTime.
        if (v.metaType().id() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            date = dt.date();
            time = dt.time();
        } else if (v.metaType().id() == QMetaType::QDate) {
            date = v.toDate();
            time = QTime(0, 0);
        } else if (v.metaType().id() == QMetaType::QTime) {
            time = v.toTime();
        } else {
            const QDateTime dt = v.toDateTime();
            date = dt.date();
            time = dt.time();
        }
        if (f.type != FieldType::Time) {
            int y = 0, m = 0, d = 0;
            if (date.isValid())
                date.getDate(&y, &m, &d); // one calendar conversion instead of three
            if (!date.isValid() || y < 1 || y > 9999)
                badValue(col, QStringLiteral("'%1' ist kein gültiges Datum").arg(v.toString()));
            appendDate(y, m, d);
        }
        if (f.type == FieldType::Date)
            return;
        if (!time.isValid())
            badValue(col, QStringLiteral("'%1' ist keine gültige Uhrzeit").arg(v.toString()));
        // DateTime writes 'T' before the time; a Time field writes the time alone.
        if (f.type == FieldType::DateTime) {
            if (time == QTime(0, 0))
                return; // midnight: the date alone
            m_out.append('T');
        }
        appendTime(time);
        return;
    }
    }
}

// A text of a text field: within the field's width (memos have none).
void PacketWriter::appendTextValue(int col, QStringView s) {
    // The width is compared with the count of UTF-16 units in the text.
    const FieldDef &f = m_packet.fields[col];
    const bool memo = f.type == FieldType::Memo || f.type == FieldType::WideMemo;
    if (!memo && s.size() > f.size)
        badValue(col, QStringLiteral("der Text ist länger als die Feldbreite von %1 Zeichen").arg(f.size));
    appendText(s, f.type == FieldType::WideString || f.type == FieldType::WideMemo, col);
}

// Writes the ROW elements for rows from up to to-1, one attribute per non-null value, named from
// attrs. With a table, texts and stored numbers are read in place; everything else goes through a
// QVariant and appendValue.
void PacketWriter::writeRows(qsizetype from, qsizetype to, const QList<QByteArray> &attrs) {
    const int ncols = int(m_packet.fields.size());
    const auto attr = [&](int c) {
        m_out.append(' ');
        m_out.append(attrs[c]);
        m_out.append("=\"");
    };
    // Per column, whether the field is a text type, decided once instead of for every cell.
    std::vector<char> text(size_t(ncols), 0);
    for (int c = 0; c < ncols; ++c)
        text[size_t(c)] = isTextType(m_packet.fields[c].type);
    for (m_row = int(from); m_row < to; ++m_row) {
        // Packet rows must hold one value per field; table rows are not checked this way.
        if (!m_table && m_packet.rows[m_row].size() != ncols)
            fail(QStringLiteral("Zeile %1 hat %2 statt %3 Werte").arg(m_row + 1).arg(m_packet.rows[m_row].size()).arg(ncols));
        m_out.append("<ROW");
        for (int c = 0; c < ncols; ++c) {
            QStringView s;
            if (m_table && text[size_t(c)] && m_table->textView(size_t(m_row), c, s)) {
                attr(c); // a text of the table, read where it lies
                appendTextValue(c, s);
                m_out.append('"');
                continue;
            }
            if (m_table && !text[size_t(c)]) {
                // A number or date-time of the table, written without a QVariant;
                // anything the field cannot hold goes the general way to its message.
                RowTable::Stored kind;
                bool null = false;
                qint64 bits = 0;
                // A null cell writes nothing. If appendStored refuses the value, the output is cut
                // back to mark, which removes the attribute name, and the cell falls through to
                // the general path.
                if (m_table->stored(size_t(m_row), c, kind, null, bits)) {
                    if (null)
                        continue;
                    const qsizetype mark = m_out.size();
                    attr(c);
                    if (appendStored(c, kind, bits)) {
                        m_out.append('"');
                        continue;
                    }
                    m_out.truncate(mark);
                }
            }
            QVariant fromTable;
            // fromTable keeps the table's value alive while v refers to it.
            const QVariant &v = m_table ? (fromTable = m_table->value(size_t(m_row), c)) : m_packet.rows[m_row][c];
            if (!v.isValid() || v.metaType().id() == QMetaType::Nullptr)
                continue; // null: no attribute
            attr(c);
            appendValue(c, v);
            m_out.append('"');
        }
        m_out.append("/>");
    }
}

// Many rows are composed in parts at the same time, one per processor, and joined
// in order. The first part's failure in row order is the one reported, which is the
// failure a single pass meets first.
void PacketWriter::writeRowsInParts(const QList<QByteArray> &attrs) {
    // Parts are used only with at least 20000 rows each, and never more than four or the processor
    // count: 50000 rows give two parts, 30000 rows one.
    constexpr qsizetype kMinRows = 20000;
    const qsizetype n = rowCount();
    const int parts = int(std::min<qsizetype>({QThread::idealThreadCount(), 4, n / kMinRows}));
    if (parts < 2) {
        writeRows(0, n, attrs);
        return;
    }
    std::vector<std::unique_ptr<PacketWriter>> writers;
    std::vector<std::exception_ptr> errors(static_cast<size_t>(parts));
    std::vector<std::thread> threads;
    threads.reserve(size_t(parts));
    auto part = [&](int k) {
        try {
            // Part k takes rows n*k/parts up to n*(k+1)/parts, so the parts meet without gaps:
            // 50000 rows in two parts split at 25000.
            writers[size_t(k)]->writeRows(n * k / parts, n * (k + 1) / parts, attrs);
        } catch (...) {
            errors[size_t(k)] = std::current_exception();
        }
    };
    for (int k = 1; k < parts; ++k) {
        // Each further part gets its own writer with its own buffer and m_row, sized from the
        // output so far and a row estimate; the packet and table are shared through const
        // references.
        writers.push_back(std::make_unique<PacketWriter>(m_packet, m_format, m_target, m_table));
        writers.back()->m_out.reserve(m_out.size() / 2 + (n / parts) * (16 + qsizetype(attrs.size()) * 24));
    }
    // Index 0 stays empty so that writers[k] belongs to part k.
    writers.insert(writers.begin(), nullptr); // part 0 is written here, into this buffer
    for (int k = 1; k < parts; ++k) {
        try {
            threads.emplace_back(part, k);
        } catch (const std::system_error &) {
            part(k); // no thread to be had: composed here
        }
    }
    try {
        writeRows(0, n / parts, attrs);
    } catch (...) {
        errors[0] = std::current_exception();
    }
    // All threads are joined before any error is rethrown, and errors are checked in part order,
    // so the earliest row's failure wins.
    for (std::thread &t : threads)
        t.join();
    for (const std::exception_ptr &e : errors)
        if (e)
            std::rethrow_exception(e);
    // Parts 1 onward follow part 0, which is already in this buffer, keeping row order.
    for (int k = 1; k < parts; ++k) {
        const OutBuffer &b = writers[size_t(k)]->m_out;
        m_out.append(b.data(), b.size());
    }
}

// Writes the whole packet on one line: XML declaration, METADATA with FIELDS and PARAMS, then
// ROWDATA, and returns the bytes.
QByteArray PacketWriter::write() {
    const int ncols = int(m_packet.fields.size());
    // A first estimate; OutBuffer grows when it is exceeded.
    m_out.reserve(512 + rowCount() * (16 + ncols * 24));
    m_out.append(m_format == XmlFormat::Plain ? "<?xml version=\"1.0\" standalone=\"yes\"?>  "
                                              : "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>  ");
    m_out.append("<DATAPACKET Version=\"2.0\"><METADATA>");

    // Attribute names of the ROWs, unique; as text and as the bytes of the file.
    QList<QString> attrNames;
    QList<QByteArray> attrs;
    QSet<QByteArray> used;
    bool hasAutoInc = false;
    for (int c = 0; c < ncols; ++c) {
        const FieldDef &f = m_packet.fields[c];
        if (f.name.isEmpty())
            fail(QStringLiteral("Das Feld Nr. %1 hat keinen Namen").arg(c + 1));
        QString attr = attrNameFor(f.name);
        QByteArray bytes;
        {
            // encoded as it will appear in the file (this also checks the code page of
            // the plain variant); the name holds nothing that needs escaping any more
            const qsizetype mark = m_out.size();
            // Encodes the name into the output, copies those bytes out and cuts them off again.
            appendText(attr, false, c);
            bytes = m_out.mid(mark);
            m_out.truncate(mark);
        }
        // "a b" and "a(b" both become "a_b"; the later column, say number 3, is named "xF3".
        if (used.contains(bytes)) {
            // two names that differ only in replaced characters: the engine's own way out
            attr = QStringLiteral("xF%1").arg(c);
            bytes = attr.toLatin1();
        }
        used.insert(bytes);
        attrNames.append(attr);
        attrs.append(bytes);
        hasAutoInc = hasAutoInc || f.type == FieldType::AutoInc;
    }

    if (ncols == 0) {
        m_out.append("<FIELDS/>");
    } else {
        m_out.append("<FIELDS>");
        for (int c = 0; c < ncols; ++c)
            appendField(c, attrNames[c]);
        m_out.append("</FIELDS>");
    }

    // PARAMS: AUTOINCVALUE, then what the loaded packet carried.
    qint64 nextAuto = m_packet.autoIncValue;
    if (hasAutoInc) {
        for (int c = 0; c < ncols; ++c) {
            if (m_packet.fields[c].type != FieldType::AutoInc)
                continue;
            for (qsizetype i = 0; i < rowCount(); ++i) {
                const QVariant v = m_table ? m_table->value(size_t(i), c)
                                           : (c < m_packet.rows[i].size() ? m_packet.rows[i][c] : QVariant());
                if (!v.isValid())
                    continue;
                qint64 n = 0;
                // A value readInt refuses is taken by toLongLong instead.
                if (!dsvalue::readInt(v, n))
                    n = v.toLongLong();
                nextAuto = std::max(nextAuto, n + 1);
            }
        }
        nextAuto = std::max<qint64>(nextAuto, 1);
    }
    QList<QPair<QString, QString>> params;
    for (const auto &p : m_packet.params) {
        const QString &n = p.first;
        if (n == QLatin1String("CHANGE_LOG") || n == QLatin1String("AUTOINCVALUE") || n == QLatin1String("DATASET_DELTA"))
            continue; // never a change log; the next value is ours
        // Names are written without escaping, so only ASCII letters, digits and '_' are accepted;
        // an empty name fails.
        bool valid = !n.isEmpty();
        for (QChar ch : n)
            valid = valid && (ch.isLetterOrNumber() || ch == QLatin1Char('_')) && ch.unicode() < 0x80;
        if (!valid)
            fail(QStringLiteral("Ungültiger Parametername '%1'").arg(n));
        params.append(p);
    }
    // An empty PARAMS element when there is nothing to write in it.
    if (!hasAutoInc && params.isEmpty()) {
        m_out.append("<PARAMS/>");
    } else {
        m_out.append("<PARAMS");
        if (hasAutoInc) {
            m_out.append(" AUTOINCVALUE=\"");
            m_out.advance(dpcodec::writeInt(m_out.room(24), nextAuto));
            m_out.append('"');
        }
        for (const auto &p : params) {
            m_out.append(' ');
            m_out.append(p.first.toLatin1());
            m_out.append("=\"");
            appendText(p.second, false, -1);
            m_out.append('"');
        }
        m_out.append("/>");
    }
    m_out.append("</METADATA>");

    if (rowCount() == 0) {
        m_out.append("<ROWDATA></ROWDATA>");
    } else {
        m_out.append("<ROWDATA>");
        writeRowsInParts(attrs);
        m_out.append("</ROWDATA>");
    }
    m_out.append("</DATAPACKET>");
    return m_out.take();
}

} // namespace

// Without a target, error messages name no file.
QByteArray serializeDataPacket(const DataPacket &packet, XmlFormat format) {
    return PacketWriter(packet, format, QString()).write();
}

QByteArray serializeDataPacket(const CompactPacket &packet, XmlFormat format) {
    return PacketWriter(packet.packet, format, QString(), &packet.table).write();
}

namespace {

// After a rename the folder entry is what makes the new file stick: without this a
// power loss may bring back the old file, or none.
void syncFolder(const QString &folder) {
#ifdef Q_OS_UNIX
    // Opens the folder read-only just to fsync it; when it cannot be opened nothing happens.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

} // namespace


// The packet is composed in memory first, so a value that cannot be written throws before
// SchreibeDateiGanz is called.
void writeDataPacketFile(const QString &path, const DataPacket &packet, XmlFormat format) {
    SchreibeDateiGanz(path, PacketWriter(packet, format, path).write(), Dateirechte::WieVorher);
}

void writeDataPacketFile(const QString &path, const CompactPacket &packet, XmlFormat format) {
    SchreibeDateiGanz(path, PacketWriter(packet.packet, format, path, &packet.table).write(), Dateirechte::WieVorher);
}

// Removes files in folder named like "<name>.xml." plus six letters or digits, and returns how
// many were removed; the folder is synced only when something went.
int removeLeftoverTempFiles(const QString &folder) {
    static const QRegularExpression leftover(QStringLiteral("^.+\\.xml\\.[A-Za-z0-9]{6}$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QDir dir(folder);
    int removed = 0;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &info : entries) {
        if (!leftover.match(info.fileName()).hasMatch())
            continue;
        // The random part mixes letters and digits; a lower-case word ("backup") is a
        // name someone chose. And only what our writer starts a file with is ours.
        const QString tail = info.fileName().right(6);
        // A six-character tail with no digit and no upper-case letter is skipped.
        if (tail == tail.toLower() && !tail.contains(QRegularExpression(QStringLiteral("[0-9]"))))
            continue;
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // An empty file is removed as well; a file that cannot be opened is kept.
        const QByteArray head = file.read(5);
        file.close();
        if (!head.isEmpty() && head != "<?xml")
            continue;
        if (file.remove())
            ++removed;
    }
    if (removed > 0)
        syncFolder(dir.absolutePath());
    return removed;
}
