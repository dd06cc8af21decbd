#include "aggregate.h"

#include "fieldvalue.h"

namespace dsaggregate {

struct Expr {
    enum Kind { Number, Sum, Count, CountAll, Min, Max, Avg, Add, Sub, Mul, Div, Neg } kind = Number;
    double number = 0;
    Column column;
    std::shared_ptr<const Expr> a, b;
};

namespace {

class Parser {
public:
    Parser(const QString &text, const Resolver &resolve) : m_text(text), m_resolve(resolve) {}

    std::shared_ptr<const Expr> parseAll() {
        skip();
        if (m_pos >= m_text.size())
            fail(QStringLiteral("der Ausdruck ist leer"));
        auto e = parseSum();
        skip();
        if (m_pos < m_text.size())
            fail(QStringLiteral("unerwartetes '%1' an Position %2").arg(m_text.at(m_pos)).arg(m_pos + 1));
        return e;
    }

private:
    [[noreturn]] void fail(const QString &what) const {
        throw AppError(QStringLiteral("Ungültiger Ausdruck '%1': %2.").arg(m_text, what));
    }

    void skip() {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    bool accept(QChar c) {
        skip();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    static std::shared_ptr<const Expr> binary(Expr::Kind k, std::shared_ptr<const Expr> a,
                                              std::shared_ptr<const Expr> b) {
        auto e = std::make_shared<Expr>();
        e->kind = k;
        e->a = std::move(a);
        e->b = std::move(b);
        return e;
    }

    std::shared_ptr<const Expr> parseSum() {
        auto left = parseProduct();
        for (;;) {
            if (accept(u'+'))
                left = binary(Expr::Add, left, parseProduct());
            else if (accept(u'-'))
                left = binary(Expr::Sub, left, parseProduct());
            else
                return left;
        }
    }

    std::shared_ptr<const Expr> parseProduct() {
        auto left = parseFactor();
        for (;;) {
            if (accept(u'*'))
                left = binary(Expr::Mul, left, parseFactor());
            else if (accept(u'/'))
                left = binary(Expr::Div, left, parseFactor());
            else
                return left;
        }
    }

    std::shared_ptr<const Expr> parseFactor() {
        skip();
        if (m_pos >= m_text.size())
            fail(QStringLiteral("unerwartetes Ende"));
        if (accept(u'-'))
            return binary(Expr::Neg, parseFactor(), nullptr);
        if (accept(u'(')) {
            auto e = parseSum();
            if (!accept(u')'))
                fail(QStringLiteral("')' erwartet an Position %1").arg(m_pos + 1));
            return e;
        }
        const QChar c = m_text.at(m_pos);
        if (c.isDigit() || c == u'.') {
            const int start = int(m_pos);
            while (m_pos < m_text.size() && (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == u'.'))
                ++m_pos;
            bool ok = false;
            auto e = std::make_shared<Expr>();
            e->number = m_text.mid(start, m_pos - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("ungültige Zahl an Position %1").arg(start + 1));
            return e;
        }
        if (c.isLetter() || c == u'_') {
            const int start = int(m_pos);
            while (m_pos < m_text.size() && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == u'_'))
                ++m_pos;
            const QString name = m_text.mid(start, m_pos - start).toUpper();
            auto e = std::make_shared<Expr>();
            if (name == u"SUM")
                e->kind = Expr::Sum;
            else if (name == u"COUNT")
                e->kind = Expr::Count;
            else if (name == u"MIN")
                e->kind = Expr::Min;
            else if (name == u"MAX")
                e->kind = Expr::Max;
            else if (name == u"AVG")
                e->kind = Expr::Avg;
            else
                fail(QStringLiteral("unbekannte Funktion '%1' (erlaubt: SUM, COUNT, MIN, MAX, AVG)")
                         .arg(m_text.mid(start, m_pos - start)));
            if (!accept(u'('))
                fail(QStringLiteral("'(' erwartet an Position %1").arg(m_pos + 1));
            skip();
            if (e->kind == Expr::Count && accept(u'*')) {
                e->kind = Expr::CountAll;
            } else {
                e->column = column(fieldName());
                if (e->kind != Expr::Count && e->kind != Expr::Min && e->kind != Expr::Max) {
                    const auto cat = dsvalue::category(e->column.type);
                    if (cat != dsvalue::Category::Integer && cat != dsvalue::Category::Float)
                        fail(QStringLiteral("%1 braucht ein Zahlenfeld").arg(name));
                }
            }
            if (!accept(u')'))
                fail(QStringLiteral("')' erwartet an Position %1").arg(m_pos + 1));
            return e;
        }
        fail(QStringLiteral("unerwartetes '%1' an Position %2").arg(c).arg(m_pos + 1));
    }

    QString fieldName() {
        skip();
        if (m_pos < m_text.size() && m_text.at(m_pos) == u'[') {
            const qsizetype end = m_text.indexOf(u']', m_pos + 1);
            if (end < 0)
                fail(QStringLiteral("fehlende ']'"));
            const QString name = m_text.mid(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            return name;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == u'_'))
            ++m_pos;
        if (start == m_pos)
            fail(QStringLiteral("Feldname erwartet an Position %1").arg(start + 1));
        return m_text.mid(start, m_pos - start);
    }

    Column column(const QString &name) const {
        try {
            return m_resolve(name);
        } catch (const AppError &e) {
            fail(e.text());
        }
    }

    const QString &m_text;
    const Resolver &m_resolve;
    qsizetype m_pos = 0;
};

QVariant aggregate(const Expr &e, const RowTable &t, const std::vector<quint32> &rows) {
    if (e.kind == Expr::CountAll)
        return int(rows.size());
    const int col = e.column.index;
    if (e.kind == Expr::Count) {
        int n = 0;
        for (quint32 r : rows)
            if (!t.isNull(r, col))
                ++n;
        return n;
    }
    if (e.kind == Expr::Min || e.kind == Expr::Max) {
        QVariant best;
        bool have = false;
        for (quint32 r : rows) {
            if (t.isNull(r, col))
                continue;
            QVariant v = t.value(r, col);
            if (!have) {
                best = std::move(v);
                have = true;
                continue;
            }
            const int c = dsvalue::compare(v, best, e.column.type);
            if ((e.kind == Expr::Min && c < 0) || (e.kind == Expr::Max && c > 0))
                best = std::move(v);
        }
        return best;
    }
    double sum = 0;
    int n = 0;
    for (quint32 r : rows) {
        double d;
        if (t.readDouble(r, col, d)) {
            sum += d;
            ++n;
        }
    }
    if (n == 0)
        return {};
    return e.kind == Expr::Avg ? sum / n : sum;
}

QVariant eval(const Expr &e, const RowTable &t, const std::vector<quint32> &rows) {
    switch (e.kind) {
    case Expr::Number:
        return e.number;
    case Expr::Neg: {
        double d;
        const QVariant v = eval(*e.a, t, rows);
        return dsvalue::readDouble(v, d) ? QVariant(-d) : QVariant();
    }
    case Expr::Add:
    case Expr::Sub:
    case Expr::Mul:
    case Expr::Div: {
        // An operand that aggregated nothing counts as 0, so that a balance
        // "SUM(Einnahme) - SUM(Ausgabe)" of a period without expenses is the income;
        // only when both sides are empty is the result null.
        double x = 0, y = 0;
        const bool hasX = dsvalue::readDouble(eval(*e.a, t, rows), x);
        const bool hasY = dsvalue::readDouble(eval(*e.b, t, rows), y);
        if (!hasX && !hasY)
            return {};
        switch (e.kind) {
        case Expr::Add:
            return x + y;
        case Expr::Sub:
            return x - y;
        case Expr::Mul:
            return x * y;
        default:
            return y == 0 ? QVariant() : QVariant(x / y);
        }
    }
    default:
        return aggregate(e, t, rows);
    }
}

} // namespace

std::shared_ptr<const Expr> compile(const QString &text, const Resolver &resolve) {
    Parser p(text, resolve);
    return p.parseAll();
}

QVariant evaluate(const Expr &expr, const RowTable &table, const std::vector<quint32> &rows) {
    return eval(expr, table, rows);
}

} // namespace dsaggregate
