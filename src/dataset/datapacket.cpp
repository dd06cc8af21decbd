// Reading XML data packets. The files come from an engine whose own reader is a small
// tolerant parser, and which writes files that are not always well-formed XML (raw
// Windows-1252 bytes without a declaration, column names as attribute names), so this
// is a hand-written byte scanner too: no DOM, one pass, values converted as they come.
#include "datapacket.h"

#include "datapacket_codec.h"
#include "fieldvalue.h"

#include "basis/dateilesen.h"

#include <QBitArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <QThread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <exception>
#include <memory>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Utf8Mixed: a UTF-8 file with some bytes that are no UTF-8 (an old program's Windows
// text pasted in); those bytes are read as Windows-1252, everything else as UTF-8.
enum class Charset { Utf8, Utf8Mixed, Cp1252 };

struct Bytes {
    const char *p = nullptr;
    qsizetype n = 0;
    bool is(const char *lit) const {
        const auto len = qsizetype(std::strlen(lit));
        return n == len && std::memcmp(p, lit, size_t(len)) == 0;
    }
    bool isCI(const char *lit) const {
        const auto len = qsizetype(std::strlen(lit));
        return n == len && QByteArrayView(p, n).compare(QByteArrayView(lit, len), Qt::CaseInsensitive) == 0;
    }
    QByteArray copy() const { return QByteArray(p, n); }
};

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

Bytes trimmed(Bytes b) {
    while (b.n > 0 && isSpace(b.p[0])) {
        ++b.p;
        --b.n;
    }
    while (b.n > 0 && isSpace(b.p[b.n - 1]))
        --b.n;
    return b;
}

// Windows-1252 bytes of a text; characters without one become '?' (only used to
// match attribute names, where such a character cannot occur in the file either).
QByteArray toCp1252(const QString &s) {
    QByteArray out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const int b = dpcodec::unicodeToCp1252(s[i].unicode());
        out[i] = b < 0 ? '?' : char(b);
    }
    return out;
}

struct Column {
    FieldDef def;
    QByteArray attr;  // the name of this column's attribute in every ROW, as bytes of the file
    QString typeCode; // as the file declares it, for messages
    bool binHex = false;
    bool widthFromData = false; // a string column declared without WIDTH
};

// Texts repeat a lot in these tables (kinds of booking, towns, standard texts). A small
// direct-mapped cache per text column, keyed by the raw bytes, lets equal values share
// one QString instead of each holding its own copy.
struct TextCache {
    static constexpr int kSlots = 64;
    static constexpr int kMaxKey = 46;
    struct Slot {
        quint8 len = 0xFF; // 0xFF: empty
        char key[kMaxKey];
        QString value;
    };
    Slot entries[kSlots];
    int lookups = 0;
    int hits = 0;
    bool enabled = true;

    static unsigned hash(const char *p, qsizetype n) {
        unsigned h = 2166136261u;
        for (qsizetype i = 0; i < n; ++i)
            h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
        return h;
    }
};

class PacketReader {
public:
    PacketReader(const char *data, qsizetype size, const QString &source)
        : m_begin(data), m_end(data + size), m_p(data), m_source(source) {}

    DataPacket read();
    // Reads the records into `table` instead of the packet's rows (see
    // readDataPacketFileCompact).
    void readIntoTable() { m_compact = true; }
    RowTable takeTable() { return std::move(m_table); }

    // A reader for the ROWs of [start, ...) of the same file, sharing the
    // declarations read so far (see parseRowsInParallel).
    PacketReader(const PacketReader &parent, const char *start)
        : m_begin(parent.m_begin), m_end(parent.m_end), m_p(start), m_source(parent.m_source),
          m_charset(parent.m_charset), m_cols(parent.m_cols), m_anyBinHex(parent.m_anyBinHex),
          m_release(parent.m_release), m_releasedUpTo(start), m_compact(parent.m_compact) {
        m_caches.resize(size_t(m_cols.size()));
        m_table.reset(int(m_cols.size()));
    }

    // Called with byte ranges the reader is done with for now (readDataPacketFile
    // gives the memory of a mapped file back; the bytes stay readable).
    void setReleaseHook(std::function<void(const char *, const char *)> hook) { m_release = std::move(hook); }

private:
    // ---- messages
    [[noreturn]] void notAPacket() const {
        throw AppError(QStringLiteral("Die Datei %1 ist keine XML-Datenpaket-Datei.").arg(m_source));
    }
    [[noreturn]] void cutShort() const {
        throw AppError(QStringLiteral("Die Datei %1 ist unvollständig: sie endet mitten im Datenpaket.").arg(m_source));
    }
    [[noreturn]] void broken(const QString &what) const {
        throw AppError(QStringLiteral("Die Datei %1 ist beschädigt: %2 (bei Byte %3).")
                           .arg(m_source, what)
                           .arg(qint64(m_p - m_begin)));
    }
    [[noreturn]] void badValue(const Column &c, Bytes v) const {
        QString shown = decodeRaw(v.p, std::min<qsizetype>(v.n, 60));
        if (v.n > 60)
            shown += QStringLiteral("…");
        throw AppError(QStringLiteral("Ungültiger Wert '%1' für Feld '%2' (Typ %3) in Zeile %4 der Datei %5.")
                           .arg(shown, c.def.name, c.typeCode)
                           .arg(m_rowNo)
                           .arg(m_source));
    }
    [[noreturn]] void badDeclaration(const QString &field, const QString &what) const {
        throw AppError(QStringLiteral("Ungültige Deklaration des Feldes '%1' in Datei %2: %3.").arg(field, m_source, what));
    }

    // ---- scanning
    void skipSpace() {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
    }
    void skipPast(const char *terminator) {
        const auto len = qsizetype(std::strlen(terminator));
        const QByteArrayView rest(m_p, m_end - m_p);
        const qsizetype at = rest.indexOf(QByteArrayView(terminator, len));
        if (at < 0)
            cutShort();
        m_p += at + len;
    }
    Bytes readName() {
        const char *start = m_p;
        while (m_p < m_end && !isSpace(*m_p) && *m_p != '>' && *m_p != '/')
            ++m_p;
        if (m_p >= m_end)
            cutShort();
        return {start, m_p - start};
    }

    // Reads the attributes of a start tag up to and including its '>'; calls
    // onAttr(name, rawValue) for each. Returns true for a self-closed element.
    template <class F>
    bool readAttributes(F &&onAttr) {
        for (;;) {
            skipSpace();
            if (m_p >= m_end)
                cutShort();
            const char c = *m_p;
            if (c == '>') {
                ++m_p;
                return false;
            }
            if (c == '/' && m_p + 1 < m_end && m_p[1] == '>') {
                m_p += 2;
                return true;
            }
            // Attribute names may hold characters XML forbids (the engine writes column
            // names almost unchanged): take everything up to '=', a blank or the tag end.
            const char *nameStart = m_p;
            while (m_p < m_end && *m_p != '=' && !isSpace(*m_p) && *m_p != '>' &&
                   !(*m_p == '/' && m_p + 1 < m_end && m_p[1] == '>'))
                ++m_p;
            if (m_p >= m_end)
                cutShort();
            const Bytes name{nameStart, m_p - nameStart};
            if (name.n == 0)
                broken(QStringLiteral("Attributname fehlt"));
            skipSpace();
            if (m_p >= m_end)
                cutShort();
            if (*m_p != '=')
                broken(QStringLiteral("Attribut '%1' ohne Wert").arg(decodeRaw(name.p, name.n)));
            ++m_p;
            skipSpace();
            if (m_p >= m_end)
                cutShort();
            const char quote = *m_p;
            if (quote != '"' && quote != '\'')
                broken(QStringLiteral("Wert des Attributs '%1' steht nicht in Anführungszeichen").arg(decodeRaw(name.p, name.n)));
            ++m_p;
            const auto *close = static_cast<const char *>(std::memchr(m_p, quote, size_t(m_end - m_p)));
            if (!close)
                cutShort();
            const Bytes value{m_p, close - m_p};
            m_p = close + 1;
            onAttr(name, value);
        }
    }
    bool skipAttributes() {
        return readAttributes([](Bytes, Bytes) {});
    }

    enum class Markup { Start, End };
    // Moves to the next start or end tag inside an element (text, comments,
    // processing instructions and CDATA are passed over). For a start tag the
    // name has been read and the attributes follow.
    Markup nextMarkup(Bytes &name) {
        for (;;) {
            const auto *lt = static_cast<const char *>(std::memchr(m_p, '<', size_t(m_end - m_p)));
            if (!lt)
                cutShort();
            m_p = lt + 1;
            if (m_p >= m_end)
                cutShort();
            if (*m_p == '/') {
                ++m_p;
                name = readName();
                skipSpace();
                if (m_p >= m_end)
                    cutShort();
                if (*m_p != '>')
                    broken(QStringLiteral("Endtag nicht abgeschlossen"));
                ++m_p;
                return Markup::End;
            }
            if (*m_p == '?') {
                skipPast("?>");
                continue;
            }
            if (*m_p == '!') {
                if (m_end - m_p >= 3 && std::memcmp(m_p, "!--", 3) == 0)
                    skipPast("-->");
                else if (m_end - m_p >= 8 && std::memcmp(m_p, "![CDATA[", 8) == 0)
                    skipPast("]]>");
                else
                    skipPast(">");
                continue;
            }
            name = readName();
            if (name.n == 0)
                broken(QStringLiteral("Elementname fehlt"));
            return Markup::Start;
        }
    }
    // Skips the content of an element whose start tag has been read. In the content of
    // a ROW (`inRow`) a ROW would be a record the reading drops, so the file is refused.
    void skipContent(bool selfClosed, bool inRow = false) {
        if (selfClosed)
            return;
        int depth = 1;
        Bytes name;
        while (depth > 0) {
            if (nextMarkup(name) == Markup::Start) {
                if (inRow && name.is("ROW"))
                    broken(QStringLiteral("ROW innerhalb einer ROW in Zeile %1").arg(m_rowNo));
                if (!skipAttributes())
                    ++depth;
            } else {
                --depth;
            }
        }
    }
    void checkEnd(Bytes name, const char *expected) {
        if (!name.is(expected))
            broken(QStringLiteral("'</%1>' erwartet").arg(QLatin1String(expected)));
    }

    // ---- decoding
    QString decodeRaw(const char *p, qsizetype n) const {
        if (m_charset == Charset::Utf8)
            return QString::fromUtf8(p, n);
        if (m_charset == Charset::Utf8Mixed)
            return decodeMixed(p, n);
        return dpcodec::cp1252Text(p, n);
    }
    static QString decodeMixed(const char *p, qsizetype n) {
        const auto *u = reinterpret_cast<const unsigned char *>(p);
        QString out;
        out.reserve(n);
        qsizetype run = 0; // start of the valid UTF-8 not yet appended
        for (qsizetype i = 0; i < n;) {
            if (u[i] < 0x80) {
                ++i;
            } else if (const int len = dpcodec::utf8SequenceAt(u + i, u + n)) {
                i += len;
            } else {
                out += QString::fromUtf8(p + run, i - run);
                out += QChar(dpcodec::cp1252ToUnicode(u[i]));
                run = ++i;
            }
        }
        out += QString::fromUtf8(p + run, n - run);
        return out;
    }
    // Decodes an attribute value: raw bytes in the file's charset, the five named
    // entities and numeric references. In 8-bit ("ANSI") columns a reference up to 255
    // is a Windows-1252 byte, as the engine reads it; in wide columns every reference
    // is a UTF-16 code unit. Returns false for a malformed reference.
    bool decodeValue(Bytes v, bool wide, QString &out) const {
        const char *p = v.p;
        const char *const e = v.p + v.n;
        const auto *amp = static_cast<const char *>(std::memchr(p, '&', size_t(v.n)));
        if (!amp) {
            out = decodeRaw(p, v.n);
            return true;
        }
        out.clear();
        out.reserve(v.n);
        while (p < e) {
            const auto *a = static_cast<const char *>(std::memchr(p, '&', size_t(e - p)));
            if (!a) {
                out += decodeRaw(p, e - p);
                break;
            }
            if (a > p)
                out += decodeRaw(p, a - p);
            const auto *semi = static_cast<const char *>(std::memchr(a, ';', size_t(std::min<qsizetype>(e - a, 12))));
            if (!semi)
                return false;
            const Bytes ent{a + 1, semi - a - 1};
            if (ent.is("lt"))
                out += QLatin1Char('<');
            else if (ent.is("gt"))
                out += QLatin1Char('>');
            else if (ent.is("amp"))
                out += QLatin1Char('&');
            else if (ent.is("quot"))
                out += QLatin1Char('"');
            else if (ent.is("apos"))
                out += QLatin1Char('\'');
            else if (ent.n >= 2 && ent.p[0] == '#') {
                const bool hex = ent.p[1] == 'x' || ent.p[1] == 'X';
                const char *ds = ent.p + (hex ? 2 : 1);
                const char *de = ent.p + ent.n;
                unsigned code = 0;
                const auto res = std::from_chars(ds, de, code, hex ? 16 : 10);
                if (ds == de || res.ec != std::errc() || res.ptr != de || code > 0x10FFFF)
                    return false;
                // A character XML cannot hold (older versions wrote a NUL as "&#000;"):
                // dropped, so that the file still loads.
                const char16_t asRead = (!wide && code <= 0xFF) ? dpcodec::cp1252ToUnicode(static_cast<unsigned char>(code))
                                                                : char16_t(code <= 0xFFFF ? code : 0x20);
                if (!dsvalue::isXmlChar(asRead)) {
                    p = semi + 1;
                    continue;
                }
                if (wide) {
                    if (code <= 0xFFFF) {
                        out += QChar(char16_t(code));
                    } else {
                        const char32_t c32 = code;
                        out += QString::fromUcs4(&c32, 1);
                    }
                } else if (code <= 0xFF) {
                    out += QChar(dpcodec::cp1252ToUnicode(static_cast<unsigned char>(code)));
                } else {
                    if (code >= 0xD800 && code <= 0xDFFF)
                        return false;
                    const char32_t c32 = code;
                    out += QString::fromUcs4(&c32, 1);
                }
            } else {
                return false;
            }
            p = semi + 1;
        }
        return true;
    }
    QString decodeMeta(Bytes v, const QString &what) const {
        QString s;
        if (!decodeValue(v, false, s))
            throw AppError(QStringLiteral("Ungültige Zeichenreferenz in %1 in Datei %2.").arg(what, m_source));
        return s;
    }
    // A non-text value with a character reference in it (unusual, but legal): decode
    // it to plain bytes first.
    Bytes plainBytes(const Column &c, Bytes v, QByteArray &storage) const {
        if (!std::memchr(v.p, '&', size_t(v.n)))
            return v;
        QString s;
        if (!decodeValue(v, false, s))
            badValue(c, v);
        storage = s.toUtf8();
        return {storage.constData(), storage.size()};
    }

    // ---- structure
    void parseProlog();
    void parseMetadata();
    void parseFields();
    void parseField();
    void parseParams();
    void parseRowData();
    bool parseRowsInParallel();
    bool parseRowChunk(const char *stop);
    void parseRow();
    QVariant convert(int ci, Bytes v) const;
    QString text(const Column &c, Bytes v) const;
    void applyChangeLog();
    void applyDefaultOrder();
    int findColumn(Bytes name, int hint) const {
        const int n = int(m_cols.size());
        if (hint < n) {
            const QByteArray &a = m_cols[hint].attr;
            if (a.size() == name.n && std::memcmp(a.constData(), name.p, size_t(name.n)) == 0)
                return hint;
        }
        for (int i = 0; i < n; ++i) {
            const QByteArray &a = m_cols[i].attr;
            if (a.size() == name.n && std::memcmp(a.constData(), name.p, size_t(name.n)) == 0)
                return i;
        }
        return -1;
    }

    const char *m_begin;
    const char *m_end;
    const char *m_p;
    QString m_source;
    Charset m_charset = Charset::Cp1252;

    QList<Column> m_cols;
    QSet<QByteArray> m_attrNames;
    bool m_haveFields = false;
    bool m_haveParams = false;
    bool m_anyBinHex = false;

    QByteArray m_changeLog;
    QByteArray m_defaultOrder;
    bool m_haveAutoInc = false;
    qint64 m_autoInc = 0;

    std::function<void(const char *, const char *)> m_release;
    const char *m_releasedUpTo = nullptr;
    mutable std::vector<TextCache> m_caches; // one per column, used by the text columns

    DataPacket m_packet;
    int m_rowNo = 0;              // 1-based number of the ROW being read (all ROWs count)
    QList<int> m_states;          // RowState per row, filled once a row has one
    bool m_haveStates = false;
    QHash<int, QBitArray> m_given; // for rows with bit 8: which columns the row carries
    bool m_compact = false;        // rows go into m_table (until a change log needs them as rows)
    RowTable m_table;

    // The change log and the stored order work on rows: the records read so far
    // become rows, and the rest are read as rows.
    void leaveCompact() {
        if (!m_compact)
            return;
        m_packet.rows.reserve(qsizetype(m_table.size()));
        for (size_t r = 0; r < m_table.size(); ++r)
            m_packet.rows.append(m_table.row(r));
        m_table.clear();
        m_compact = false;
    }
};

DataPacket PacketReader::read() {
    const bool bom = m_end - m_begin >= 3 && std::memcmp(m_begin, "\xEF\xBB\xBF", 3) == 0;
    if (bom)
        m_p += 3;
    parseProlog();

    Bytes name = readName();
    if (!name.is("DATAPACKET"))
        notAPacket();
    if (skipAttributes())
        throw AppError(QStringLiteral("Die Datei %1 enthält keine Felddeklarationen.").arg(m_source));

    // One METADATA, then at most one ROWDATA: a second declaration after rows were read
    // would leave those rows narrower than the fields.
    bool haveMeta = false;
    bool haveRows = false;
    for (;;) {
        if (nextMarkup(name) == Markup::End) {
            checkEnd(name, "DATAPACKET");
            break;
        }
        if (name.is("METADATA")) {
            if (haveMeta)
                broken(QStringLiteral("METADATA steht mehrfach in der Datei"));
            if (haveRows)
                broken(QStringLiteral("METADATA nach ROWDATA"));
            if (!skipAttributes())
                parseMetadata();
            haveMeta = true;
        } else if (name.is("ROWDATA")) {
            if (!haveMeta)
                broken(QStringLiteral("ROWDATA vor METADATA"));
            if (haveRows)
                broken(QStringLiteral("ROWDATA steht mehrfach in der Datei"));
            haveRows = true;
            if (!skipAttributes())
                parseRowData();
        } else {
            skipContent(skipAttributes());
        }
    }
    if (!haveMeta || !m_haveFields)
        throw AppError(QStringLiteral("Die Datei %1 enthält keine Felddeklarationen.").arg(m_source));
    // Everything below indexes the rows by column: each row holds one value per field.
    for (const auto &row : std::as_const(m_packet.rows))
        if (row.size() != m_cols.size())
            throw AppError(QStringLiteral("Die Datei %1 ist beschädigt: eine Zeile passt nicht zu den Felddeklarationen.")
                               .arg(m_source));

    if (!m_changeLog.isEmpty() || m_haveStates || !m_defaultOrder.isEmpty())
        leaveCompact();
    if (!m_changeLog.isEmpty() || m_haveStates)
        applyChangeLog();
    if (!m_defaultOrder.isEmpty())
        applyDefaultOrder();

    // A string column without WIDTH (hand-written files): wide enough for its values,
    // at least the engine's default of 20.
    for (qsizetype c = 0; c < m_cols.size(); ++c) {
        if (!m_cols[c].widthFromData)
            continue;
        qsizetype w = 20;
        for (const auto &row : std::as_const(m_packet.rows))
            w = std::max(w, row[c].toString().size());
        for (size_t r = 0; r < m_table.size(); ++r)
            w = std::max(w, m_table.value(r, int(c)).toString().size());
        m_cols[c].def.size = int(w);
    }

    qint64 maxAuto = 0;
    bool hasAutoCol = false;
    for (qsizetype c = 0; c < m_cols.size(); ++c) {
        m_packet.fields.append(m_cols[c].def);
        if (m_cols[c].def.type == FieldType::AutoInc) {
            hasAutoCol = true;
            for (const auto &row : std::as_const(m_packet.rows))
                if (row[c].isValid())
                    maxAuto = std::max<qint64>(maxAuto, row[c].toLongLong());
            for (size_t r = 0; r < m_table.size(); ++r)
                if (const QVariant v = m_table.value(r, int(c)); v.isValid())
                    maxAuto = std::max<qint64>(maxAuto, v.toLongLong());
        }
    }
    // The next value must lie above every value in use, whatever the file says.
    if (hasAutoCol)
        m_packet.autoIncValue = std::max<qint64>(m_haveAutoInc ? m_autoInc : 0, maxAuto + 1);
    else
        m_packet.autoIncValue = m_haveAutoInc ? m_autoInc : 0;
    return std::move(m_packet);
}

void PacketReader::parseProlog() {
    bool declaredUtf8 = false;
    bool encodingDeclared = false;
    const bool bom = m_p != m_begin;
    for (;;) {
        skipSpace();
        if (m_p >= m_end || *m_p != '<')
            notAPacket();
        if (m_end - m_p >= 2 && m_p[1] == '?') {
            const char *declStart = m_p;
            skipPast("?>");
            const QByteArrayView decl(declStart, m_p - declStart);
            if (decl.startsWith("<?xml")) {
                const qsizetype at = decl.indexOf("encoding");
                encodingDeclared = encodingDeclared || at >= 0;
                if (at >= 0) {
                    qsizetype i = at + 8;
                    while (i < decl.size() && isSpace(decl[i]))
                        ++i;
                    if (i < decl.size() && decl[i] == '=') {
                        ++i;
                        while (i < decl.size() && isSpace(decl[i]))
                            ++i;
                        if (i < decl.size() && (decl[i] == '"' || decl[i] == '\'')) {
                            const char q = decl[i];
                            const qsizetype close = decl.indexOf(q, i + 1);
                            if (close > i) {
                                const QByteArrayView enc = decl.sliced(i + 1, close - i - 1);
                                declaredUtf8 = enc.compare("UTF-8", Qt::CaseInsensitive) == 0 ||
                                               enc.compare("UTF8", Qt::CaseInsensitive) == 0;
                            }
                        }
                    }
                }
            }
            continue;
        }
        if (m_end - m_p >= 4 && std::memcmp(m_p, "<!--", 4) == 0) {
            skipPast("-->");
            continue;
        }
        if (m_end - m_p >= 2 && m_p[1] == '!') {
            skipPast(">");
            continue;
        }
        break;
    }
    ++m_p; // '<'
    // A byte-order mark, or a UTF-8 declaration on a file that is valid UTF-8
    // throughout, means UTF-8. A declared file with valid multi-byte sequences and a
    // few bytes that are none is UTF-8 too, those bytes Windows-1252: read wholly as
    // the code page, its umlauts would change for good with the next save. A declared
    // file without any multi-byte sequence keeps the engine's rule, the Windows code
    // page. Decided here for the whole file, before any part of it is read.
    if (bom) {
        m_charset = Charset::Utf8;
    } else if (declaredUtf8) {
        const dpcodec::Utf8Scan scan = dpcodec::scanUtf8(m_begin, m_end - m_begin);
        if (scan.invalid == 0) {
            m_charset = Charset::Utf8;
        } else if (scan.anyMultiByte) {
            m_charset = Charset::Utf8Mixed;
            const QString where = QStringLiteral("Die Datei %1 ist als UTF-8 gekennzeichnet, ").arg(m_source);
            m_packet.warnings.append(
                where + (scan.invalid == 1
                             ? QStringLiteral("das Byte an Position %1 ist aber kein gültiges UTF-8; es wurde als "
                                              "Windows-1252-Zeichen gelesen.")
                                   .arg(scan.firstInvalid)
                             : QStringLiteral("%1 Bytes ab Position %2 sind aber kein gültiges UTF-8; sie wurden als "
                                              "Windows-1252-Zeichen gelesen.")
                                   .arg(scan.invalid)
                                   .arg(scan.firstInvalid)));
        }
    } else if (!encodingDeclared) {
        // Without a declaration the rule is the Windows code page; but bytes that are
        // valid UTF-8 with multi-byte sequences throughout were written as UTF-8 (the
        // code page's umlauts hardly ever form such sequences): read as the code page,
        // their umlauts would be garbled for good by the next save.
        const dpcodec::Utf8Scan scan = dpcodec::scanUtf8(m_begin, m_end - m_begin);
        if (scan.invalid == 0 && scan.anyMultiByte) {
            m_charset = Charset::Utf8;
            m_packet.warnings.append(
                QStringLiteral("Die Datei %1 gibt keine Zeichenkodierung an, ist aber gültiges UTF-8; sie wurde als "
                               "UTF-8 gelesen. Bitte prüfen Sie Umlaute und Sonderzeichen, bevor Sie Änderungen "
                               "speichern.")
                    .arg(m_source));
        }
    }
    if (!bom && (declaredUtf8 || !encodingDeclared) && m_release)
        m_release(m_begin, m_end); // the check went through every byte; parsing starts over
    m_releasedUpTo = m_begin;
}

void PacketReader::parseMetadata() {
    Bytes name;
    for (;;) {
        if (nextMarkup(name) == Markup::End) {
            checkEnd(name, "METADATA");
            return;
        }
        if (name.is("FIELDS")) {
            if (m_haveFields)
                broken(QStringLiteral("FIELDS steht mehrfach in METADATA"));
            if (m_haveParams)
                broken(QStringLiteral("FIELDS nach PARAMS"));
            m_haveFields = true;
            if (!skipAttributes())
                parseFields();
        } else if (name.is("PARAMS")) {
            if (m_haveParams)
                broken(QStringLiteral("PARAMS steht mehrfach in METADATA"));
            m_haveParams = true;
            parseParams();
        } else {
            skipContent(skipAttributes());
        }
    }
}

void PacketReader::parseFields() {
    Bytes name;
    for (;;) {
        if (nextMarkup(name) == Markup::End) {
            checkEnd(name, "FIELDS");
            return;
        }
        if (name.is("FIELD"))
            parseField();
        else
            skipContent(skipAttributes());
    }
}

void PacketReader::parseField() {
    Bytes attrname, fieldname, fieldtype, subtype, width, decimals;
    bool haveAttr = false, haveFieldname = false, haveType = false, haveSub = false, haveWidth = false,
         haveDecimals = false;
    bool readOnly = false, required = false;
    const bool selfClosed = readAttributes([&](Bytes n, Bytes v) {
        if (n.isCI("attrname")) {
            attrname = v;
            haveAttr = true;
        } else if (n.isCI("fieldname")) {
            fieldname = v;
            haveFieldname = true;
        } else if (n.isCI("fieldtype")) {
            fieldtype = v;
            haveType = true;
        } else if (n.isCI("SUBTYPE")) {
            subtype = v;
            haveSub = true;
        } else if (n.isCI("WIDTH")) {
            width = v;
            haveWidth = true;
        } else if (n.isCI("DECIMALS")) {
            decimals = v;
            haveDecimals = true;
        } else if (n.isCI("readonly")) {
            readOnly = trimmed(v).isCI("true");
        } else if (n.isCI("required")) {
            required = trimmed(v).isCI("true");
        }
        // hidden, linkfield and unknown attributes carry nothing we keep.
    });
    skipContent(selfClosed); // PARAM children (and the content of nested fields)

    const int number = int(m_cols.size()) + 1;
    if (!haveAttr || attrname.n == 0)
        throw AppError(QStringLiteral("Das Feld Nr. %1 in Datei %2 hat keinen Namen (attrname).").arg(number).arg(m_source));

    Column col;
    const QString attrText = decodeMeta(attrname, QStringLiteral("einem Feldnamen"));
    col.def.name = haveFieldname ? decodeMeta(fieldname, QStringLiteral("einem Feldnamen")) : attrText;
    // ROW attributes are matched as bytes of this file.
    if (std::memchr(attrname.p, '&', size_t(attrname.n)))
        col.attr = m_charset != Charset::Cp1252 ? attrText.toUtf8() : toCp1252(attrText);
    else
        col.attr = attrname.copy();
    if (m_attrNames.contains(col.attr))
        throw AppError(QStringLiteral("Das Feld '%1' ist in Datei %2 doppelt deklariert.").arg(col.def.name, m_source));
    m_attrNames.insert(col.attr);

    col.typeCode = haveType ? decodeMeta(fieldtype, QStringLiteral("einem Feldtyp")) : QString();
    const QString code = col.typeCode.trimmed().toLower();
    const QString sub = haveSub ? decodeMeta(subtype, QStringLiteral("einem Feldsubtyp")).trimmed() : QString();
    const QString lsub = sub.toLower();

    auto intAttr = [&](Bytes v, const char *what) {
        const Bytes t = trimmed(v);
        int value = 0;
        const auto res = std::from_chars(t.p, t.p + t.n, value);
        if (t.n == 0 || res.ec != std::errc() || res.ptr != t.p + t.n || value < 0)
            badDeclaration(col.def.name, QStringLiteral("%1 '%2' ist keine gültige Zahl").arg(QLatin1String(what), decodeRaw(v.p, v.n)));
        return value;
    };

    FieldDef &d = col.def;
    d.readOnly = readOnly;
    d.required = required;
    if (code == QLatin1String("string") || code == QLatin1String("string.uni")) {
        const bool wide = code.size() > 6;
        d.type = wide ? FieldType::WideString : FieldType::String;
        d.subtype = sub;
        if (haveWidth) {
            const int w = intAttr(width, "WIDTH");
            if (w > MaxFieldWidthBytes)
                badDeclaration(d.name, QStringLiteral("die Breite %1 ist größer als die größte mögliche Breite von %2")
                                           .arg(w)
                                           .arg(MaxFieldWidthBytes));
            d.size = wide ? (w + 1) / 2 : w;
        } else {
            col.widthFromData = true;
        }
    } else if (code == QLatin1String("i2")) {
        d.type = FieldType::SmallInt;
    } else if (code == QLatin1String("i1")) {
        d.type = FieldType::SmallInt; // the narrower types are held as their nearest type
        d.typeCode = QStringLiteral("i1");
    } else if (code == QLatin1String("ui1")) {
        d.type = FieldType::Word;
        d.typeCode = QStringLiteral("ui1");
    } else if (code == QLatin1String("ui4")) {
        d.type = FieldType::LargeInt;
        d.typeCode = QStringLiteral("ui4");
    } else if (code == QLatin1String("r4") || code == QLatin1String("r10")) {
        d.type = FieldType::Float;
        d.typeCode = code;
    } else if (code == QLatin1String("i4")) {
        d.type = lsub == QLatin1String("autoinc") ? FieldType::AutoInc : FieldType::Integer;
    } else if (code == QLatin1String("ui2")) {
        d.type = FieldType::Word;
    } else if (code == QLatin1String("i8")) {
        d.type = FieldType::LargeInt;
    } else if (code == QLatin1String("boolean")) {
        d.type = FieldType::Boolean;
    } else if (code == QLatin1String("r8")) {
        d.type = lsub == QLatin1String("money") ? FieldType::Currency : FieldType::Float;
    } else if (code == QLatin1String("fixed") || code == QLatin1String("fixedfmt")) {
        d.type = FieldType::BCD;
        d.precision = haveWidth ? intAttr(width, "WIDTH") : 32;
        d.size = haveDecimals ? intAttr(decimals, "DECIMALS") : 0;
        if (d.precision < 1 || d.precision > 64 || d.size > d.precision)
            badDeclaration(d.name, QStringLiteral("Genauigkeit %1 mit %2 Nachkommastellen ist nicht möglich").arg(d.precision).arg(d.size));
    } else if (code == QLatin1String("date")) {
        d.type = FieldType::Date;
    } else if (code == QLatin1String("time")) {
        d.type = FieldType::Time;
    } else if (code == QLatin1String("datetime") || code == QLatin1String("sqldatetime")) {
        d.type = FieldType::DateTime;
    } else if (code == QLatin1String("bin.hex")) {
        col.binHex = true;
        m_anyBinHex = true;
        if (lsub == QLatin1String("text")) {
            d.type = FieldType::Memo;
        } else if (lsub == QLatin1String("widetext")) {
            d.type = FieldType::WideMemo;
        } else {
            d.type = FieldType::Blob;
            if (lsub != QLatin1String("binary"))
                d.subtype = sub;
        }
    } else {
        throw AppError(QStringLiteral("Unbekannter Feldtyp '%1' für Feld '%2' in Datei %3").arg(col.typeCode, d.name, m_source));
    }
    m_cols.append(std::move(col));
}

void PacketReader::parseParams() {
    const bool selfClosed = readAttributes([&](Bytes n, Bytes v) {
        if (n.is("CHANGE_LOG")) {
            m_changeLog = v.copy();
        } else if (n.is("AUTOINCVALUE")) {
            const Bytes t = trimmed(v);
            const auto res = std::from_chars(t.p, t.p + t.n, m_autoInc);
            if (t.n == 0 || res.ec != std::errc() || res.ptr != t.p + t.n || m_autoInc < 0)
                throw AppError(QStringLiteral("Ungültiger AUTOINCVALUE '%1' in Datei %2.").arg(decodeRaw(v.p, v.n), m_source));
            m_haveAutoInc = true;
        } else if (n.is("DATASET_DELTA")) {
            // marks a delta packet; nothing to keep
        } else {
            if (n.is("DEFAULT_ORDER"))
                m_defaultOrder = v.copy();
            m_packet.params.append({decodeRaw(n.p, n.n), decodeMeta(v, QStringLiteral("den Parametern"))});
        }
    });
    skipContent(selfClosed); // PARAM children carry provider hints only
}

void PacketReader::parseRowData() {
    m_caches.resize(size_t(m_cols.size()));
    if (parseRowsInParallel())
        return;
    Bytes name;
    for (;;) {
        if (nextMarkup(name) == Markup::End) {
            checkEnd(name, "ROWDATA");
            return;
        }
        if (name.is("ROW"))
            parseRow();
        else
            skipContent(skipAttributes());
    }
}

// The rows of one part of ROWDATA, which must end right before `stop` (the start of
// the next part's first ROW). False when the part holds anything but ROWs without a
// change-log state, or does not end there: the caller then reads the whole ROWDATA
// in one pass, which also gives every message its right row number.
bool PacketReader::parseRowChunk(const char *stop) {
    Bytes name;
    for (;;) {
        const auto *lt = static_cast<const char *>(std::memchr(m_p, '<', size_t(stop - m_p)));
        if (!lt) {
            m_p = stop;
            return true;
        }
        if (nextMarkup(name) != Markup::Start || !name.is("ROW"))
            return false;
        parseRow();
        if (m_haveStates || m_p > stop)
            return false;
    }
}

// A large ROWDATA is split at ROW starts into parts read at the same time, one per
// processor; the rows are then joined in file order. Returns false (nothing read,
// the position unchanged) when that is not possible or any part is not plain rows;
// the one-pass reading then decides, with its exact messages.
bool PacketReader::parseRowsInParallel() {
    constexpr qsizetype kMinPart = 2 << 20;
    const char *const start = m_p;
    const qsizetype rest = m_end - start;
    const int parts = int(std::min<qsizetype>({QThread::idealThreadCount(), 4, rest / kMinPart}));
    if (parts < 2 || !m_changeLog.isEmpty() || m_anyBinHex)
        return false;
    // Part boundaries: the first "<ROW" followed by a blank or a tag end after each
    // even share of the bytes.
    std::vector<const char *> bounds{start};
    for (int k = 1; k < parts; ++k) {
        const char *from = std::max(start + rest / parts * k, bounds.back() + 1);
        const char *found = nullptr;
        for (const char *q = from; q + 5 <= m_end;) {
            const auto *lt = static_cast<const char *>(std::memchr(q, '<', size_t(m_end - q)));
            if (!lt || lt + 5 > m_end)
                break;
            if (std::memcmp(lt, "<ROW", 4) == 0 && (isSpace(lt[4]) || lt[4] == '/' || lt[4] == '>')) {
                found = lt;
                break;
            }
            q = lt + 1;
        }
        if (!found)
            break;
        bounds.push_back(found);
    }
    if (bounds.size() < 2)
        return false;
    // Parts before the last one go to threads; this reader takes the last part and
    // reads on to the end of ROWDATA as usual.
    const size_t workers = bounds.size() - 1;
    std::vector<std::unique_ptr<PacketReader>> readers;
    std::vector<char> ok(workers, 0);
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (size_t i = 0; i < workers; ++i)
        readers.push_back(std::make_unique<PacketReader>(*this, bounds[i]));
    for (size_t i = 0; i < workers; ++i) {
        try {
            threads.emplace_back([&, i] {
                try {
                    ok[i] = readers[i]->parseRowChunk(bounds[i + 1]) ? 1 : 0;
                } catch (...) {
                    ok[i] = 0;
                }
            });
        } catch (const std::system_error &) {
            ok[i] = 0; // no thread to be had: the one-pass reading does it
        }
    }
    bool lastOk = false;
    std::exception_ptr lastError;
    m_p = bounds.back();
    m_releasedUpTo = m_p;
    try {
        Bytes name;
        for (;;) {
            if (nextMarkup(name) == Markup::End) {
                checkEnd(name, "ROWDATA");
                break;
            }
            if (!name.is("ROW") || m_haveStates)
                break;
            parseRow();
        }
        lastOk = !m_haveStates && name.is("ROWDATA");
    } catch (...) {
        lastError = std::current_exception();
    }
    for (std::thread &t : threads)
        t.join();
    const bool allOk = lastOk && std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; });
    if (!allOk) {
        // Read again in one pass: the same rows, or the message a one-pass reading gives.
        m_packet.rows.clear();
        m_table.clear();
        m_rowNo = 0;
        m_states.clear();
        m_haveStates = false;
        m_given.clear();
        for (TextCache &c : m_caches)
            c = TextCache();
        m_p = start;
        m_releasedUpTo = start;
        return false;
    }
    if (m_compact) {
        std::vector<RowTable> parts;
        for (const auto &r : readers)
            parts.push_back(r->takeTable());
        parts.push_back(std::move(m_table));
        m_table = RowTable::join(std::move(parts));
        m_rowNo = int(m_table.size());
        return true;
    }
    QList<QVector<QVariant>> rows;
    qsizetype total = m_packet.rows.size();
    for (const auto &r : readers)
        total += r->m_packet.rows.size();
    rows.reserve(total);
    for (const auto &r : readers) {
        for (QVector<QVariant> &row : r->m_packet.rows)
            rows.append(std::move(row));
        r->m_packet.rows.clear();
    }
    for (QVector<QVariant> &row : m_packet.rows)
        rows.append(std::move(row));
    m_packet.rows = std::move(rows);
    m_rowNo = int(total);
    return true;
}

void PacketReader::parseRow() {
    ++m_rowNo;
    const int ncols = int(m_cols.size());
    QVector<QVariant> values(ncols);
    int state = 0;
    QBitArray given;
    if (m_anyBinHex)
        given.resize(ncols);
    int hint = 0;
    const bool selfClosed = readAttributes([&](Bytes n, Bytes v) {
        if (n.n == 8 && n.is("RowState")) {
            const Bytes t = trimmed(v);
            const auto res = std::from_chars(t.p, t.p + t.n, state);
            if (t.n == 0 || res.ec != std::errc() || res.ptr != t.p + t.n || state < 0)
                throw AppError(QStringLiteral("Ungültiger RowState '%1' in Zeile %2 der Datei %3.")
                                   .arg(decodeRaw(v.p, v.n))
                                   .arg(m_rowNo)
                                   .arg(m_source));
            return;
        }
        const int c = findColumn(n, hint);
        if (c < 0)
            return; // a column the declarations do not know
        values[c] = convert(c, v);
        if (m_anyBinHex)
            given.setBit(c);
        hint = c + 1;
    });
    skipContent(selfClosed, true);
    if (m_release && (m_rowNo & 1023) == 0 && m_p - m_releasedUpTo > (256 << 10)) {
        const char *upTo = m_p - (64 << 10); // keep the neighbourhood of the current row
        m_release(m_releasedUpTo, upTo);
        m_releasedUpTo = upTo;
    }

    if (state != 0)
        leaveCompact();
    if (state != 0 && !m_haveStates) {
        m_states.fill(0, m_packet.rows.size());
        m_haveStates = true;
    }
    if (m_haveStates)
        m_states.append(state);
    if ((state & 8) && m_anyBinHex)
        m_given.insert(int(m_packet.rows.size()), given);
    if (m_compact) {
        if (m_table.width() != ncols)
            m_table.reset(ncols);
        m_table.appendRow(values.constData());
        return;
    }
    m_packet.rows.append(std::move(values));
}

// ---- values

bool parseInt(Bytes t, qint64 &out) {
    const char *p = t.p;
    const char *e = t.p + t.n;
    if (p < e && *p == '+')
        ++p;
    const auto res = std::from_chars(p, e, out);
    return p < e && res.ec == std::errc() && res.ptr == e;
}

bool parseDouble(Bytes t, double &out) {
    const char *p = t.p;
    const char *e = t.p + t.n;
    if (p < e && *p == '+')
        ++p;
    if (p == e || !(isDigit(*p) || *p == '-' || *p == '.'))
        return false; // no "inf", "nan"
    const auto res = std::from_chars(p, e, out, std::chars_format::general);
    return res.ec == std::errc() && res.ptr == e && std::isfinite(out);
}

// "-123.4500": sign, digits, optional point and digits; no exponent.
bool parseBcd(Bytes t, int precision, int scale, double &out) {
    const char *p = t.p;
    const char *e = t.p + t.n;
    if (p < e && (*p == '-' || *p == '+'))
        ++p;
    const char *intStart = p;
    while (p < e && isDigit(*p))
        ++p;
    const char *intEnd = p;
    const char *fracStart = p;
    if (p < e && *p == '.') {
        fracStart = ++p;
        while (p < e && isDigit(*p))
            ++p;
    }
    if (p != e || (intEnd == intStart && p == fracStart))
        return false;
    while (intStart < intEnd && *intStart == '0')
        ++intStart;
    if (intEnd - intStart > precision - scale)
        return false;
    const char *numStart = t.p + (t.p < e && *t.p == '+' ? 1 : 0);
    if (std::from_chars(numStart, e, out, std::chars_format::fixed).ec != std::errc()) {
        // "5." and ".5" are fine for us but not for from_chars in every form
        QByteArray copy(numStart, e - numStart);
        if (copy.endsWith('.'))
            copy.chop(1);
        if (copy.startsWith('.') || copy.startsWith("-."))
            copy.insert(copy.indexOf('.'), '0');
        if (std::from_chars(copy.constData(), copy.constData() + copy.size(), out, std::chars_format::fixed).ec != std::errc())
            return false;
    }
    if (p - fracStart > scale) {
        const double f = std::pow(10.0, scale);
        out = std::round(out * f) / f;
    }
    if (out == 0)
        out = 0; // no negative zero
    return true;
}

// YYYYMMDD; like the engine, non-digits between the digits are passed over.
bool parseDate(const char *&p, const char *e, QDate &date) {
    int digits[8];
    int k = 0;
    while (p < e && k < 8) {
        if (isDigit(*p))
            digits[k++] = *p - '0';
        else if (*p == 'T')
            break;
        ++p;
    }
    if (k != 8)
        return false;
    const int y = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int m = digits[4] * 10 + digits[5];
    const int d = digits[6] * 10 + digits[7];
    date = QDate(y, m, d);
    return date.isValid();
}

// HH:MM:SSsss with five digits of milliseconds in the minute; shorter digit runs
// are padded on the right ("14:25:01" is one second past).
bool parseTime(const char *p, const char *e, QTime &time) {
    auto number = [&](int maxDigits, int &v) {
        int n = 0;
        v = 0;
        while (p < e && isDigit(*p) && n < maxDigits) {
            v = v * 10 + (*p - '0');
            ++p;
            ++n;
        }
        return n > 0;
    };
    int h, m, sm;
    if (!number(2, h) || p >= e || *p++ != ':' || !number(2, m) || p >= e || *p++ != ':')
        return false;
    const char *start = p;
    if (!number(5, sm))
        return false;
    int digits = int(p - start);
    if (digits == 2 && p < e && *p == '.') { // "SS.mmm", seen from other writers
        ++p;
        int ms = 0, n = 0;
        const char *ms0 = p;
        if (!number(3, ms))
            return false;
        n = int(p - ms0);
        for (; n < 3; ++n)
            ms *= 10;
        sm = sm * 1000 + ms;
        digits = 5;
    }
    for (; digits < 5; ++digits)
        sm *= 10;
    while (p < e && isSpace(*p))
        ++p;
    if (p != e)
        return false;
    time = QTime(h, m, sm / 1000, sm % 1000);
    return time.isValid();
}

QString PacketReader::text(const Column &c, Bytes v) const {
    const FieldDef &d = c.def;
    QString s;
    const bool wide = d.type == FieldType::WideString || d.type == FieldType::WideMemo;
    if (!decodeValue(v, wide, s))
        badValue(c, v);
    if ((d.type == FieldType::String || d.type == FieldType::WideString) && !c.widthFromData && s.size() > d.size)
        throw AppError(QStringLiteral("Der Text in Feld '%1', Zeile %2 der Datei %3 ist länger als die deklarierte Breite von %4 Zeichen.")
                           .arg(d.name)
                           .arg(m_rowNo)
                           .arg(m_source)
                           .arg(d.size));
    return s;
}

QVariant PacketReader::convert(int ci, Bytes v) const {
    const Column &c = m_cols[ci];
    const FieldDef &d = c.def;
    switch (d.type) {
    case FieldType::String:
    case FieldType::WideString: {
        TextCache &tc = m_caches[size_t(ci)];
        if (!tc.enabled || v.n > TextCache::kMaxKey)
            return text(c, v);
        TextCache::Slot &slot = tc.entries[TextCache::hash(v.p, v.n) % TextCache::kSlots];
        ++tc.lookups;
        if (slot.len == v.n && std::memcmp(slot.key, v.p, size_t(v.n)) == 0) {
            ++tc.hits;
            return slot.value;
        }
        QString s = text(c, v);
        slot.len = quint8(v.n);
        std::memcpy(slot.key, v.p, size_t(v.n));
        slot.value = s;
        if (tc.lookups == 2048 && tc.hits < 256) { // mostly distinct values: not worth the hashing
            tc.enabled = false;
            for (auto &sl : tc.entries)
                sl.value = QString();
        }
        return s;
    }
    case FieldType::Memo:
    case FieldType::WideMemo:
        return text(c, v);
    case FieldType::Blob: {
        QByteArray storage;
        const Bytes t = plainBytes(c, v, storage);
        auto res = QByteArray::fromBase64Encoding(QByteArray::fromRawData(t.p, t.n),
                                                  QByteArray::AbortOnBase64DecodingErrors);
        if (!res)
            badValue(c, v);
        return QByteArray(*res); // a deep copy: the decoded bytes must not refer to the file
    }
    default:
        break;
    }

    QByteArray storage;
    const Bytes t = trimmed(plainBytes(c, v, storage));
    if (t.n == 0)
        return {}; // the engine reads an empty number or date as null
    switch (d.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt: {
        qint64 n = 0;
        if (!parseInt(t, n))
            badValue(c, v);
        if (d.type == FieldType::LargeInt)
            return n;
        qint64 lo, hi;
        integerTypeRange(d.type, lo, hi);
        if (n < lo || n > hi)
            badValue(c, v);
        return int(n);
    }
    case FieldType::Boolean:
        switch (t.p[0]) {
        case 'T': case 't': case '1':
            return true;
        case 'F': case 'f': case '0':
            return false;
        default:
            badValue(c, v);
        }
    case FieldType::Float:
    case FieldType::Currency: {
        double x = 0;
        if (!parseDouble(t, x))
            badValue(c, v);
        return x;
    }
    case FieldType::BCD: {
        double x = 0;
        if (!parseBcd(t, d.precision, d.size, x))
            badValue(c, v);
        return x;
    }
    case FieldType::Date: {
        const char *p = t.p;
        const char *e = t.p + t.n;
        QDate date;
        if (!parseDate(p, e, date))
            badValue(c, v);
        QTime ignored;
        if (p != e && !(*p == 'T' && parseTime(p + 1, e, ignored)))
            badValue(c, v);
        return date;
    }
    case FieldType::Time: {
        QTime time;
        if (!parseTime(t.p, t.p + t.n, time))
            badValue(c, v);
        return time;
    }
    case FieldType::DateTime: {
        const char *p = t.p;
        const char *e = t.p + t.n;
        QDate date;
        if (!parseDate(p, e, date))
            badValue(c, v);
        QTime time(0, 0);
        if (p != e && !((*p == 'T' || *p == ' ') && parseTime(p + 1, e, time)))
            badValue(c, v);
        return QDateTime(date, time, Qt::UTC);
    }
    default:
        badValue(c, v);
    }
}

// ---- change log and order

void PacketReader::applyChangeLog() {
    const int n = int(m_packet.rows.size());
    if (!m_haveStates)
        m_states.fill(0, n);

    // prev[r] = the row that row r is a newer version of (triples "r p 8"), 1-based.
    QList<int> prev(n + 1, 0);
    {
        QList<qint64> numbers;
        const char *p = m_changeLog.constData();
        const char *e = p + m_changeLog.size();
        while (p < e) {
            while (p < e && isSpace(*p))
                ++p;
            if (p == e)
                break;
            qint64 x = 0;
            const auto res = std::from_chars(p, e, x);
            if (res.ec != std::errc() || x < 0 || (res.ptr < e && !isSpace(*res.ptr)))
                throw AppError(QStringLiteral("Ungültiges Änderungsprotokoll (CHANGE_LOG) in Datei %1.").arg(m_source));
            numbers.append(x);
            p = res.ptr;
        }
        if (numbers.size() % 3 != 0)
            throw AppError(QStringLiteral("Ungültiges Änderungsprotokoll (CHANGE_LOG) in Datei %1.").arg(m_source));
        for (qsizetype i = 0; i + 2 < numbers.size(); i += 3) {
            const qint64 r = numbers[i], p0 = numbers[i + 1], code = numbers[i + 2];
            // References outside the rows are ignored: the rows still show, only the
            // memo inheritance of that version cannot be resolved.
            if ((code & 8) && r >= 1 && r <= n && p0 >= 1 && p0 <= n && r != p0)
                prev[r] = int(p0);
        }
    }

    // A modified version (bit 8) carries memo and blob columns only when they
    // changed; an absent one is the value of the version before it.
    for (int r = 1; r <= n; ++r) {
        auto it = m_given.find(r - 1);
        if (it == m_given.end())
            continue;
        for (int c = 0; c < m_cols.size(); ++c) {
            if (!m_cols[c].binHex || it->testBit(c))
                continue;
            int q = prev[r];
            for (int steps = 0; q != 0 && steps < n; ++steps) {
                const auto gq = m_given.constFind(q - 1);
                if (gq == m_given.constEnd() || gq->testBit(c))
                    break;
                q = prev[q];
            }
            if (q != 0)
                m_packet.rows[r - 1][c] = m_packet.rows[q - 1][c];
            it->setBit(c); // resolved: later versions can take it from here
        }
    }

    // Current records: none of "superseded", "deleted", "unused slot".
    qsizetype out = 0;
    for (int r = 0; r < n; ++r) {
        if ((m_states[r] & 0x23) != 0)
            continue;
        if (out != r)
            m_packet.rows[out] = std::move(m_packet.rows[r]);
        ++out;
    }
    m_packet.rows.resize(out);
}

int compareValues(const QVariant &a, const QVariant &b, FieldType type, bool caseInsensitive) {
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid()); // null first
    switch (type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Memo:
    case FieldType::WideMemo:
        if (caseInsensitive)
            return QString::localeAwareCompare(a.toString().toLower(), b.toString().toLower());
        return QString::localeAwareCompare(a.toString(), b.toString());
    case FieldType::Blob:
        return a.toByteArray().compare(b.toByteArray());
    default: {
        const auto order = QVariant::compare(a, b);
        if (order == QPartialOrdering::Less)
            return -1;
        if (order == QPartialOrdering::Greater)
            return 1;
        return 0;
    }
    }
}

void PacketReader::applyDefaultOrder() {
    struct Key {
        int col;
        bool desc;
        bool ci;
    };
    QList<Key> keys;
    for (const QByteArray &part : m_defaultOrder.simplified().split(' ')) {
        bool ok = false;
        const int v = part.toInt(&ok);
        const int col = (v & 0x3FFF) - 1;
        if (ok && col >= 0 && col < m_cols.size())
            keys.append({col, (v & 0x8000) != 0, (v & 0x4000) != 0});
    }
    if (keys.isEmpty())
        return;
    std::stable_sort(m_packet.rows.begin(), m_packet.rows.end(), [&](const QVector<QVariant> &a, const QVector<QVariant> &b) {
        for (const Key &k : keys) {
            int c = compareValues(a[k.col], b[k.col], m_cols[k.col].def.type, k.ci);
            if (c != 0)
                return k.desc ? c > 0 : c < 0;
        }
        return false;
    });
}

// The records of a compact reading in the table, whichever way they were read.
CompactPacket finishCompact(DataPacket &&packet, RowTable &&table) {
    CompactPacket out;
    const int width = int(packet.fields.size());
    if (!packet.rows.isEmpty() || table.width() != width) {
        table.reset(width);
        for (QVector<QVariant> &row : packet.rows) {
            table.appendRow(row.constData());
            row = QVector<QVariant>();
        }
        packet.rows.clear();
    }
    out.packet = std::move(packet);
    out.table = std::move(table);
    return out;
}

CompactPacket readCompact(PacketReader &reader) {
    reader.readIntoTable();
    DataPacket packet = reader.read();
    return finishCompact(std::move(packet), reader.takeTable());
}

} // namespace

DataPacket parseDataPacket(const QByteArray &bytes, const QString &source) {
    PacketReader reader(bytes.constData(), bytes.size(), source);
    return reader.read();
}

CompactPacket parseDataPacketCompact(const QByteArray &bytes, const QString &source) {
    PacketReader reader(bytes.constData(), bytes.size(), source);
    return readCompact(reader);
}

namespace {

// The largest data file read: far above any office's data, far below what would exhaust
// the memory.
constexpr qint64 kDatenDateiMaxBytes = qint64(1) << 30;

// A large file's reading frees many temporary values, a part of them on the heaps of
// the reading threads, where the memory stays with the process; the free pages are
// given back so that the reading does not leave its peak behind.
void giveBackFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

template <class Result, class Read>
Result readFile(const QString &path, Read readWith, Result (*parse)(const QByteArray &, const QString &)) {
    // A FIFO or a device at a data file's name is refused, never waited on or read without end.
    const std::unique_ptr<QFile> datei = OeffneGewoehnlicheDatei(path, kDatenDateiMaxBytes);
    QFile &file = *datei;
#ifdef Q_OS_UNIX
    // A large file is read through a mapping, and the pages already parsed are given
    // back as the reader moves on, so that the file's bytes and the records built
    // from them are not both held in memory at the peak.
    const qint64 size = file.size();
    if (size >= (qint64(1) << 20)) {
        if (uchar *mapped = file.map(0, size)) {
            const char *begin = reinterpret_cast<const char *>(mapped);
            const long pageSize = sysconf(_SC_PAGESIZE);
            const auto pageDown = [pageSize](const char *p) {
                return reinterpret_cast<char *>(reinterpret_cast<quintptr>(p) & ~quintptr(pageSize - 1));
            };
            PacketReader reader(begin, size, path);
            reader.setReleaseHook([&](const char *from, const char *to) {
                char *start = pageDown(from);
                char *end = pageDown(to);
                if (end > start)
                    madvise(start, size_t(end - start), MADV_DONTNEED);
            });
            Result result = readWith(reader);
            file.unmap(mapped);
            giveBackFreedMemory();
            return result;
        }
    }
#else
    Q_UNUSED(readWith);
#endif
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(path, file.errorString()));
    return parse(bytes, path);
}

} // namespace

DataPacket readDataPacketFile(const QString &path) {
    return readFile<DataPacket>(path, [](PacketReader &r) { return r.read(); }, &parseDataPacket);
}

CompactPacket readDataPacketFileCompact(const QString &path) {
    return readFile<CompactPacket>(path, [](PacketReader &r) { return readCompact(r); }, &parseDataPacketCompact);
}
