#include "rowtable.h"

#include "fieldvalue.h"

#include <QDateTime>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr size_t kBlockChars = 16384;
const char16_t kEmpty[1] = {0};

} // namespace

// The characters of one text column, in blocks that never move: a text once stored
// keeps its address until the table is emptied or the column compacted.
struct RowTable::TextStore {
    std::vector<std::unique_ptr<char16_t[]>> blocks;
    char16_t *free = nullptr;
    size_t left = 0;
    size_t total = 0; // characters stored, given back ones included
    size_t live = 0;  // characters of the texts held now

    const char16_t *add(QStringView s) {
        const size_t n = size_t(s.size());
        if (n == 0)
            return kEmpty;
        total += n;
        live += n;
        if (n > kBlockChars / 4) { // a long text gets a block of its own
            blocks.push_back(std::make_unique<char16_t[]>(n));
            std::memcpy(blocks.back().get(), s.utf16(), n * sizeof(char16_t));
            return blocks.back().get();
        }
        if (n > left) {
            blocks.push_back(std::make_unique<char16_t[]>(kBlockChars));
            free = blocks.back().get();
            left = kBlockChars;
        }
        char16_t *at = free;
        std::memcpy(at, s.utf16(), n * sizeof(char16_t));
        free += n;
        left -= n;
        return at;
    }
};

void RowTable::reset(int width) {
    m_cols.clear();
    m_cols.resize(size_t(std::max(0, width)));
    m_rows = 0;
}

RowTable::Col::Kind RowTable::kindOf(const QVariant &v) {
    switch (dsvalue::typeOf(v)) {
    case QMetaType::Int:
        return Col::Int;
    case QMetaType::LongLong:
        return Col::Long;
    case QMetaType::Bool:
        return Col::Bool;
    case QMetaType::Double:
        return Col::Double;
    case QMetaType::QDate:
        return static_cast<const QDate *>(v.constData())->isValid() ? Col::Date : Col::Var;
    case QMetaType::QTime:
        return static_cast<const QTime *>(v.constData())->isValid() ? Col::Time : Col::Var;
    case QMetaType::QDateTime: {
        const QDateTime &dt = *static_cast<const QDateTime *>(v.constData());
        return dt.isValid() && dt.timeSpec() == Qt::UTC && dt.date().toJulianDay() >= 0 ? Col::DateTime : Col::Var;
    }
    case QMetaType::QString:
        return Col::Text;
    default:
        return Col::Var;
    }
}

// Stores `v` at row `r` (append: as a new last row, the vectors grow by one).
void RowTable::put(Col &col, size_t r, const QVariant &v, bool append) {
    const bool isNull = !v.isValid();
    if (!isNull && col.kind != Col::Var) {
        const Col::Kind k = kindOf(v);
        if (col.kind == Col::Unset && k != Col::Var) {
            col.kind = k;
            const size_t n = append ? r : m_rows;
            if (k == Col::Text) {
                col.text.assign(n, nullptr);
                col.len.assign(n, 0);
                col.chars = std::make_shared<TextStore>();
            } else {
                col.num.assign(n, 0);
                col.null.assign(n, true);
            }
        } else if (k != col.kind) {
            toVar(col);
        }
    }
    switch (col.kind) {
    case Col::Unset:
        if (!isNull) { // a first value of no compact kind
            toVar(col);
            put(col, r, v, append);
        }
        return;
    case Col::Var:
        if (append)
            col.var.push_back(v);
        else
            col.var[r] = v;
        return;
    case Col::Text: {
        const char16_t *p = nullptr;
        quint32 n = 0;
        if (!isNull) {
            const QString &s = *static_cast<const QString *>(v.constData());
            p = col.chars->add(s);
            n = quint32(s.size());
        }
        if (append) {
            col.text.push_back(p);
            col.len.push_back(n);
        } else {
            if (col.text[r])
                col.chars->live -= col.len[r];
            col.text[r] = p;
            col.len[r] = n;
            compactText(col);
        }
        return;
    }
    default:
        break;
    }
    qint64 x = 0;
    if (!isNull) {
        switch (col.kind) {
        case Col::Int:
            x = *static_cast<const int *>(v.constData());
            break;
        case Col::Long:
            x = *static_cast<const qlonglong *>(v.constData());
            break;
        case Col::Bool:
            x = *static_cast<const bool *>(v.constData()) ? 1 : 0;
            break;
        case Col::Double:
            x = std::bit_cast<qint64>(*static_cast<const double *>(v.constData()));
            break;
        case Col::Date:
            x = static_cast<const QDate *>(v.constData())->toJulianDay();
            break;
        case Col::Time:
            x = static_cast<const QTime *>(v.constData())->msecsSinceStartOfDay();
            break;
        case Col::DateTime:
            x = dsvalue::naiveMsecs(*static_cast<const QDateTime *>(v.constData()));
            break;
        default:
            break;
        }
    }
    if (append) {
        col.num.push_back(x);
        col.null.push_back(isNull);
    } else {
        col.num[r] = x;
        col.null[r] = isNull;
    }
}

// The column from now on holds plain QVariants.
void RowTable::toVar(Col &col) {
    if (col.kind == Col::Var)
        return;
    std::vector<QVariant> var;
    var.reserve(std::max(m_rows, size_t(16)));
    const size_t n = col.kind == Col::Unset ? m_rows : (col.kind == Col::Text ? col.text.size() : col.num.size());
    for (size_t r = 0; r < n; ++r)
        var.push_back(col.kind == Col::Unset ? QVariant() : valueOf(col, r));
    col = Col();
    col.kind = Col::Var;
    col.var = std::move(var);
}

// Texts replaced leave their characters behind; when they are the most, the column's
// texts are copied into new blocks.
void RowTable::compactText(Col &col) {
    TextStore &old = *col.chars;
    if (old.total < (size_t(1) << 20) || old.total < 2 * old.live)
        return;
    auto fresh = std::make_shared<TextStore>();
    for (size_t r = 0; r < col.text.size(); ++r)
        if (col.text[r])
            col.text[r] = fresh->add(QStringView(col.text[r], qsizetype(col.len[r])));
    col.chars = std::move(fresh);
}

void RowTable::appendRow(const QVariant *vals) {
    for (size_t c = 0; c < m_cols.size(); ++c)
        put(m_cols[c], m_rows, vals[c], true);
    ++m_rows;
}

void RowTable::appendNull() {
    const QVariant none;
    for (Col &col : m_cols)
        put(col, m_rows, none, true);
    ++m_rows;
}

void RowTable::setRow(size_t r, const QVariant *vals) {
    for (size_t c = 0; c < m_cols.size(); ++c)
        put(m_cols[c], r, vals[c], false);
}

void RowTable::setNull(size_t r) {
    const QVariant none;
    for (Col &col : m_cols)
        put(col, r, none, false);
}

void RowTable::setValue(size_t r, int c, const QVariant &v) { put(m_cols[size_t(c)], r, v, false); }

void RowTable::swapRow(size_t r, QVector<QVariant> &vals) {
    QVector<QVariant> held = row(r);
    setRow(r, vals.constData());
    vals = std::move(held);
}

// Appends the column `b` of `bRows` rows to the column `a` of `aRows` rows, with room
// for `room` rows in all; `b` is left empty.
void RowTable::appendColumn(Col &a, size_t aRows, Col &b, size_t bRows, size_t room) {
    if (b.kind == Col::Unset) {
        for (size_t r = 0; r < bRows; ++r)
            put(a, aRows + r, QVariant(), true);
        return;
    }
    if (a.kind == Col::Unset) {
        // Nulls first, then the other's column as it is.
        a = std::move(b);
        b = Col();
        if (a.kind == Col::Text) {
            a.text.insert(a.text.begin(), aRows, nullptr);
            a.len.insert(a.len.begin(), aRows, 0);
        } else if (a.kind == Col::Var) {
            a.var.insert(a.var.begin(), aRows, QVariant());
        } else {
            a.num.insert(a.num.begin(), aRows, 0);
            a.null.insert(a.null.begin(), aRows, true);
        }
        return;
    }
    if (a.kind != b.kind) {
        toVar(a);
        a.var.reserve(room);
        for (size_t r = 0; r < bRows; ++r)
            a.var.push_back(valueOf(b, r));
        b = Col();
        return;
    }
    switch (a.kind) {
    case Col::Var:
        a.var.reserve(room);
        a.var.insert(a.var.end(), std::make_move_iterator(b.var.begin()), std::make_move_iterator(b.var.end()));
        break;
    case Col::Text:
        // The characters stay where they are: the blocks change owner.
        a.text.reserve(room);
        a.len.reserve(room);
        a.text.insert(a.text.end(), b.text.begin(), b.text.end());
        a.len.insert(a.len.end(), b.len.begin(), b.len.end());
        for (auto &blk : b.chars->blocks)
            a.chars->blocks.push_back(std::move(blk));
        a.chars->total += b.chars->total;
        a.chars->live += b.chars->live;
        break;
    default:
        a.num.reserve(room);
        a.null.reserve(room);
        a.num.insert(a.num.end(), b.num.begin(), b.num.end());
        a.null.insert(a.null.end(), b.null.begin(), b.null.end());
        break;
    }
    b = Col();
}

RowTable RowTable::join(std::vector<RowTable> &&parts) {
    RowTable out;
    // Parts without rows may not even have columns.
    std::erase_if(parts, [](const RowTable &p) { return p.m_rows == 0; });
    if (parts.empty())
        return out;
    out.reset(parts.front().width());
    size_t total = 0;
    for (const RowTable &p : parts)
        total += p.m_rows;
    // Column by column, and each part's column is given back as soon as it is taken
    // over: the records are never held twice, one column at most.
    for (size_t c = 0; c < out.m_cols.size(); ++c) {
        size_t rows = 0;
        for (RowTable &p : parts) {
            out.appendColumn(out.m_cols[c], rows, p.m_cols[c], p.m_rows, total);
            rows += p.m_rows;
        }
    }
    out.m_rows = total;
    parts.clear();
    return out;
}

RowTable RowTable::select(const std::vector<quint32> &rows) const {
    RowTable out(width());
    out.m_rows = rows.size();
    // Every record in stored order (a dataset nothing was deleted from): the columns
    // are copied whole.
    bool whole = rows.size() == m_rows;
    for (size_t i = 0; whole && i < rows.size(); ++i)
        whole = rows[i] == i;
    const auto gather = [&rows, whole](auto &to, const auto &from) {
        if (whole) {
            to = from;
            return;
        }
        to.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            to[i] = from[rows[i]];
    };
    for (size_t c = 0; c < m_cols.size(); ++c) {
        const Col &a = m_cols[c];
        Col &b = out.m_cols[c];
        b.kind = a.kind;
        switch (a.kind) {
        case Col::Unset:
            break;
        case Col::Var:
            gather(b.var, a.var);
            break;
        case Col::Text:
            b.chars = a.chars;
            gather(b.text, a.text);
            gather(b.len, a.len);
            break;
        default:
            gather(b.num, a.num);
            gather(b.null, a.null);
            break;
        }
    }
    return out;
}

QVariant RowTable::valueOf(const Col &col, size_t r) {
    switch (col.kind) {
    case Col::Unset:
        return {};
    case Col::Var:
        return col.var[r];
    case Col::Text:
        return col.text[r] ? QVariant(QString(reinterpret_cast<const QChar *>(col.text[r]), qsizetype(col.len[r])))
                           : QVariant();
    default:
        break;
    }
    if (col.null[r])
        return {};
    const qint64 x = col.num[r];
    switch (col.kind) {
    case Col::Int:
        return QVariant(int(x));
    case Col::Long:
        return QVariant(qlonglong(x));
    case Col::Bool:
        return QVariant(x != 0);
    case Col::Double:
        return QVariant(std::bit_cast<double>(x));
    case Col::Date:
        return QVariant(QDate::fromJulianDay(x));
    case Col::Time:
        return QVariant(QTime::fromMSecsSinceStartOfDay(int(x)));
    case Col::DateTime:
        return QVariant(QDateTime(QDate::fromJulianDay(x / kMsecsPerDay),
                                  QTime::fromMSecsSinceStartOfDay(int(x % kMsecsPerDay)), Qt::UTC));
    default:
        return {};
    }
}

QVariant RowTable::value(size_t r, int c) const { return valueOf(m_cols[size_t(c)], r); }

QVector<QVariant> RowTable::row(size_t r) const {
    QVector<QVariant> out;
    rowInto(r, out);
    return out;
}

void RowTable::rowInto(size_t r, QVector<QVariant> &out) const {
    out.resize(qsizetype(m_cols.size()));
    QVariant *o = out.data();
    for (size_t c = 0; c < m_cols.size(); ++c)
        o[c] = valueOf(m_cols[c], r);
}

bool RowTable::isNull(size_t r, int c) const {
    const Col &col = m_cols[size_t(c)];
    switch (col.kind) {
    case Col::Unset:
        return true;
    case Col::Var:
        return dsvalue::isNull(col.var[r]);
    case Col::Text:
        return !col.text[r] || col.len[r] == 0;
    default:
        return col.null[r];
    }
}

bool RowTable::readInt(size_t r, int c, qint64 &out) const {
    const Col &col = m_cols[size_t(c)];
    if ((col.kind == Col::Int || col.kind == Col::Long || col.kind == Col::Bool) && !col.null[r]) {
        out = col.num[r];
        return true;
    }
    return dsvalue::readInt(valueOf(col, r), out);
}

bool RowTable::readDouble(size_t r, int c, double &out) const {
    const Col &col = m_cols[size_t(c)];
    if (col.kind == Col::Double && !col.null[r]) {
        out = std::bit_cast<double>(col.num[r]);
        return true;
    }
    if ((col.kind == Col::Int || col.kind == Col::Long || col.kind == Col::Bool) && !col.null[r]) {
        out = double(col.num[r]);
        return true;
    }
    return dsvalue::readDouble(valueOf(col, r), out);
}

bool RowTable::readBool(size_t r, int c, bool &out) const {
    return dsvalue::readBool(valueOf(m_cols[size_t(c)], r), out);
}

bool RowTable::readJulianDay(size_t r, int c, qint64 &out) const {
    const Col &col = m_cols[size_t(c)];
    if (col.kind == Col::Date && !col.null[r]) {
        out = col.num[r];
        return true;
    }
    if (col.kind == Col::DateTime && !col.null[r]) {
        out = col.num[r] / kMsecsPerDay;
        return true;
    }
    return dsvalue::readJulianDay(valueOf(col, r), out);
}

bool RowTable::stored(size_t r, int c, Stored &kind, bool &null, qint64 &bits) const {
    const Col &col = m_cols[size_t(c)];
    switch (col.kind) {
    case Col::Int:
    case Col::Long:
        kind = Stored::Whole;
        break;
    case Col::Double:
        kind = Stored::Real;
        break;
    case Col::DateTime:
        kind = Stored::DateTime;
        break;
    default:
        return false;
    }
    null = col.null[r];
    bits = col.num[r];
    return true;
}

bool RowTable::readDateTimeMsecs(size_t r, int c, qint64 &out) const {
    const Col &col = m_cols[size_t(c)];
    if (col.kind == Col::DateTime && !col.null[r]) {
        out = col.num[r];
        return true;
    }
    if (col.kind == Col::Date && !col.null[r]) {
        out = col.num[r] * kMsecsPerDay;
        return true;
    }
    return dsvalue::readDateTimeMsecs(valueOf(col, r), out);
}

bool RowTable::readTimeMsecs(size_t r, int c, qint64 &out) const {
    const Col &col = m_cols[size_t(c)];
    if (col.kind == Col::Time && !col.null[r]) {
        out = col.num[r];
        return true;
    }
    if (col.kind == Col::DateTime && !col.null[r]) {
        out = col.num[r] % kMsecsPerDay;
        return true;
    }
    return dsvalue::readTimeMsecs(valueOf(col, r), out);
}

bool RowTable::textView(size_t r, int c, QStringView &out) const {
    const Col &col = m_cols[size_t(c)];
    if (col.kind == Col::Text) {
        if (!col.text[r])
            return false;
        out = QStringView(col.text[r], qsizetype(col.len[r]));
        return true;
    }
    if (col.kind == Col::Var && dsvalue::typeOf(col.var[r]) == QMetaType::QString) {
        out = *static_cast<const QString *>(col.var[r].constData());
        return true;
    }
    return false;
}

