/*
 * Turns a filter text such as [Name] = 'M*' AND NOT [Aktiv] into a tree of row predicates, in two
 * stages. parse() tokenizes the whole text up front and builds an immutable Expr tree by recursive
 * descent: OR binds loosest, then AND, then NOT, then a single comparison, an IS [NOT] NULL test
 * or a lone boolean field. compile() walks that tree with a Resolver that maps field names to
 * columns. It checks each comparison against the column's type and converts its literal once, so
 * each Predicate::test only reads one row value and compares. The errors raised here are AppErrors
 * whose message starts with the filter text, cut to 200 characters.
 */
#include "filterexpr.h"

#include "fieldvalue.h"

#include <QCollator>
#include <QList>

#include <optional>

namespace dsfilter {

// Ne stands for both spellings the tokenizer accepts, <> and !=.
enum class Op { Eq, Ne, Lt, Le, Gt, Ge };

// The compiler reads only the members this kind fills in; pos is the 0-based start of the
// operand's first token and is used in error messages.
struct Operand {
    enum Kind { Field, Number, Text, Bool, Null } kind = Null;
    QString text; // field name, the number as written, or the text literal
    double number = 0;
    // True when the number as written, sign included, also reads as qint64: "12" and "-7" do,
    // while "1.5" or a 20-digit number do not and keep their value only in number.
    bool isInteger = false;
    qint64 integer = 0;
    bool boolean = false;
    int pos = 0;
};

// And and Or use a and b, Not uses a, Compare uses left, op and right, IsNull uses left and
// negate, and Truth uses left alone. Children are shared and const, so compiling never changes a
// parsed tree.
struct Expr {
    enum Kind { And, Or, Not, Compare, IsNull, Truth } kind = Truth;
    std::shared_ptr<const Expr> a, b;
    Operand left, right;
    Op op = Op::Eq;
    bool negate = false; // IS NOT NULL
};

namespace {

QString errorPrefix(const QString &text) {
    // A long text is cut short: the message has to fit a message box.
    const QString shown = text.size() > 200 ? text.left(200) + QStringLiteral("...") : text;
    return QStringLiteral("Ungültiger Filter '%1': ").arg(shown);
}

// ---------------------------------------------------------------- tokenizer

enum class Tok { End, Name, Number, Text, LParen, RParen, Cmp, Minus, And, Or, Not, Is, Null, True, False };

// text holds the field name without brackets, the text literal with doubled quotes undone, or the
// characters as written; op is set only for Cmp tokens.
struct Token {
    Tok kind = Tok::End;
    QString text;
    Op op = Op::Eq;
    int pos = 0; // 0-based
};

// The constructor tokenizes everything; parsing then walks m_tokens with m_pos, so one Parser
// serves exactly one parse.
class Parser {
public:
    // The parser recurses once per parenthesis and NOT; both limits keep a hostile or
    // broken filter text far away from the end of the stack.
    static constexpr int MaxLength = 10000;
    static constexpr int MaxDepth = 100;

    // The length is checked before tokenize(), so an overlong text is refused without being
    // scanned.
    explicit Parser(const QString &text) : m_text(text) {
        if (m_text.size() > MaxLength)
            throw AppError(errorPrefix(m_text) +
                           QStringLiteral("der Filter ist mit %1 Zeichen zu lang (höchstens %2).")
                               .arg(m_text.size())
                               .arg(MaxLength));
        tokenize();
    }

    // After the top OR level only End may remain: in "[a] < [b] < 3" the second '<' is left over
    // and fails with "unerwartetes '<'".
    std::shared_ptr<const Expr> parseAll() {
        auto e = parseOr();
        if (peek().kind != Tok::End)
            fail(QStringLiteral("unerwartetes '%1'").arg(peek().text), peek().pos);
        return e;
    }

private:
    // Positions are shown 1-based, so a token at index 0 is reported as Position 1.
    [[noreturn]] void fail(const QString &what, int pos) const {
        throw AppError(errorPrefix(m_text) + what + QStringLiteral(" an Position %1.").arg(pos + 1));
    }

    // Whitespace only separates tokens. The list always ends with one End token at position n, so
    // an error at the end of the text reports its length plus one.
    void tokenize() {
        const int n = int(m_text.size());
        int i = 0;
        while (i < n) {
            const QChar c = m_text.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i;
            if (c == u'(' || c == u')') {
                t.kind = c == u'(' ? Tok::LParen : Tok::RParen;
                t.text = c;
                ++i;
            } else if (c == u'[') {
                // A bracketed name runs to the first ']', so it cannot hold ']' but may hold
                // spaces or operator characters, e.g. [Preis netto].
                const int end = int(m_text.indexOf(QLatin1Char(']'), i + 1));
                if (end < 0)
                    fail(QStringLiteral("fehlende ']'"), i);
                t.kind = Tok::Name;
                t.text = m_text.mid(i + 1, end - i - 1);
                if (t.text.isEmpty())
                    fail(QStringLiteral("leerer Feldname"), i);
                i = end + 1;
            } else if (c == u'\'') {
                // Inside quotes two quotes in a row stand for one, so 'l''eau' yields the text
                // l'eau.
                QString s;
                int j = i + 1;
                bool closed = false;
                while (j < n) {
                    if (m_text.at(j) == u'\'') {
                        if (j + 1 < n && m_text.at(j + 1) == u'\'') {
                            s += u'\'';
                            j += 2;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    s += m_text.at(j++);
                }
                if (!closed)
                    fail(QStringLiteral("Text ohne schließendes Hochkomma"), i);
                t.kind = Tok::Text;
                t.text = s;
                // j stands on the closing quote; the next token starts after it.
                i = j + 1;
            } else if (c.isDigit() || (c == u'.' && i + 1 < n && m_text.at(i + 1).isDigit())) {
                int j = i;
                while (j < n && m_text.at(j).isDigit())
                    ++j;
                if (j < n && m_text.at(j) == u'.') {
                    ++j;
                    while (j < n && m_text.at(j).isDigit())
                        ++j;
                }
                // A letter or underscore right after the digits, as in "12abc" or "1e5", is
                // refused rather than split into a number and a name.
                if (j < n && (m_text.at(j).isLetter() || m_text.at(j) == u'_'))
                    fail(QStringLiteral("ungültige Zahl"), i);
                t.kind = Tok::Number;
                t.text = m_text.mid(i, j - i);
                i = j;
            } else if (c.isLetter() || c == u'_') {
                int j = i;
                while (j < n && (m_text.at(j).isLetterOrNumber() || m_text.at(j) == u'_'))
                    ++j;
                t.text = m_text.mid(i, j - i);
                // Keywords match in any case ("and", "And", "AND"); every other word is a field
                // name written without brackets.
                const QString up = t.text.toUpper();
                if (up == u"AND")
                    t.kind = Tok::And;
                else if (up == u"OR")
                    t.kind = Tok::Or;
                else if (up == u"NOT")
                    t.kind = Tok::Not;
                else if (up == u"IS")
                    t.kind = Tok::Is;
                else if (up == u"NULL")
                    t.kind = Tok::Null;
                else if (up == u"TRUE")
                    t.kind = Tok::True;
                else if (up == u"FALSE")
                    t.kind = Tok::False;
                else
                    t.kind = Tok::Name;
                i = j;
            } else if (c == u'=' ) {
                t.kind = Tok::Cmp;
                t.op = Op::Eq;
                t.text = c;
                ++i;
            } else if (c == u'<' || c == u'>' || c == u'!') {
                // At the end of the text next is a null QChar, which matches none of the second
                // characters below.
                const QChar next = i + 1 < n ? m_text.at(i + 1) : QChar();
                t.kind = Tok::Cmp;
                if (c == u'<' && next == u'>') {
                    t.op = Op::Ne;
                    i += 2;
                } else if (c == u'!' && next == u'=') {
                    t.op = Op::Ne;
                    i += 2;
                } else if (c == u'!') {
                    fail(QStringLiteral("unerwartetes '!'"), i);
                } else if (next == u'=') {
                    t.op = c == u'<' ? Op::Le : Op::Ge;
                    i += 2;
                } else {
                    t.op = c == u'<' ? Op::Lt : Op::Gt;
                    i += 1;
                }
                // The operator as written, e.g. "<=" or "!=", for error messages.
                t.text = m_text.mid(t.pos, i - t.pos);
            } else if (c == u'-') {
                t.kind = Tok::Minus;
                t.text = c;
                ++i;
            } else {
                fail(QStringLiteral("unerwartetes Zeichen '%1'").arg(c), i);
            }
            m_tokens.append(t);
        }
        Token end;
        end.pos = n;
        end.text = QStringLiteral("Ende");
        m_tokens.append(end);
    }

    // take() is only called on a token just checked not to be End, so m_pos never passes the End
    // token and at() stays in range.
    const Token &peek() const { return m_tokens.at(m_pos); }
    Token take() { return m_tokens.at(m_pos++); }

    // Left-associative: "a OR b OR c" builds Or(Or(a, b), c). The loop adds no parser recursion
    // per term; only parentheses and NOT do.
    std::shared_ptr<const Expr> parseOr() {
        auto left = parseAnd();
        while (peek().kind == Tok::Or) {
            take();
            auto e = std::make_shared<Expr>();
            e->kind = Expr::Or;
            e->a = left;
            e->b = parseAnd();
            left = e;
        }
        return left;
    }

    // Called below OR, so AND binds tighter: "a OR b AND c" becomes Or(a, And(b, c)).
    std::shared_ptr<const Expr> parseAnd() {
        auto left = parseNot();
        while (peek().kind == Tok::And) {
            take();
            auto e = std::make_shared<Expr>();
            e->kind = Expr::And;
            e->a = left;
            e->b = parseNot();
            left = e;
        }
        return left;
    }

    // Counts the parentheses and NOTs open while one is parsed; the destructor gives the level
    // back on every way out. Opening level 101 fails at the position of the current token.
    struct Nesting {
        explicit Nesting(Parser &p) : parser(p) {
            if (++parser.m_depth > MaxDepth)
                parser.fail(QStringLiteral("zu tief verschachtelt (höchstens %1 Klammern oder NOT ineinander)").arg(MaxDepth),
                            parser.peek().pos);
        }
        ~Nesting() { --parser.m_depth; }
        Parser &parser;
    };

    // NOT applies only to the next NOT or primary: "NOT [a] = 1 AND [b] = 2" negates the first
    // comparison alone. "NOT NOT x" uses two levels of nesting.
    std::shared_ptr<const Expr> parseNot() {
        if (peek().kind == Tok::Not) {
            const Nesting nesting(*this);
            take();
            auto e = std::make_shared<Expr>();
            e->kind = Expr::Not;
            e->a = parseNot();
            return e;
        }
        return parsePrimary();
    }

    std::shared_ptr<const Expr> parsePrimary() {
        // A parenthesized group restarts at the OR level and must be closed by ')'.
        if (peek().kind == Tok::LParen) {
            const Nesting nesting(*this);
            take();
            auto e = parseOr();
            if (peek().kind != Tok::RParen)
                fail(QStringLiteral("')' erwartet"), peek().pos);
            take();
            return e;
        }
        auto e = std::make_shared<Expr>();
        e->left = parseOperand();
        // IS [NOT] NULL may follow any operand, e.g. "5 IS NULL"; the compiler decides what that
        // means.
        if (peek().kind == Tok::Is) {
            take();
            if (peek().kind == Tok::Not) {
                take();
                e->negate = true;
            }
            if (peek().kind != Tok::Null)
                fail(QStringLiteral("NULL erwartet"), peek().pos);
            take();
            e->kind = Expr::IsNull;
            return e;
        }
        // A comparison takes exactly one operator and one right operand; a type check of the pair
        // is left to the compiler.
        if (peek().kind == Tok::Cmp) {
            e->op = take().op;
            e->right = parseOperand();
            e->kind = Expr::Compare;
            return e;
        }
        // A lone boolean field: only where a condition may end.
        const Tok k = peek().kind;
        // "[Aktiv] AND [x] = 1" passes here, but "[Aktiv] 5" or a lone 'text' fails. Whether the
        // field is boolean is checked only by the compiler.
        if (e->left.kind != Operand::Field || (k != Tok::End && k != Tok::And && k != Tok::Or && k != Tok::RParen))
            fail(QStringLiteral("Vergleichsoperator erwartet"), peek().pos);
        e->kind = Expr::Truth;
        return e;
    }

    // Reads one operand and leaves the token after it current. The token is taken only after the
    // switch, so errors point at the offending token itself.
    Operand parseOperand() {
        Operand o;
        o.pos = peek().pos;
        bool negative = false;
        // The minus binds only to a number right after it: "-5" works, while "-[x]" and "-'a'"
        // fail.
        if (peek().kind == Tok::Minus) {
            take();
            negative = true;
            if (peek().kind != Tok::Number)
                fail(QStringLiteral("Zahl erwartet"), peek().pos);
        }
        const Token t = peek();
        switch (t.kind) {
        case Tok::Name:
            o.kind = Operand::Field;
            o.text = t.text;
            break;
        case Tok::Number: {
            o.kind = Operand::Number;
            // The sign is put into text, so "-5" reads as -5 for both integer and number, and text
            // keeps the number as written for text comparisons and messages.
            o.text = (negative ? QStringLiteral("-") : QString()) + t.text;
            bool ok = false;
            o.integer = o.text.toLongLong(&ok);
            o.isInteger = ok;
            o.number = o.text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("ungültige Zahl"), t.pos);
            break;
        }
        case Tok::Text:
            o.kind = Operand::Text;
            o.text = t.text;
            break;
        case Tok::True:
        case Tok::False:
            o.kind = Operand::Bool;
            o.boolean = t.kind == Tok::True;
            o.text = t.text;
            break;
        case Tok::Null:
            o.kind = Operand::Null;
            break;
        // At the end of the text, e.g. "[a] =", the message names no token.
        case Tok::End:
            fail(QStringLiteral("Feldname oder Wert erwartet"), t.pos);
        default:
            fail(QStringLiteral("Feldname oder Wert erwartet statt '%1'").arg(t.text), t.pos);
        }
        take();
        return o;
    }

    QString m_text;
    QList<Token> m_tokens;
    int m_pos = 0;
    int m_depth = 0; // parentheses and NOT open at the current token
};

// ---------------------------------------------------------------- predicates

template <typename T> inline bool apply(Op op, const T &a, const T &b) {
    // All six operators are built from == and < alone. Le is !(b < a): for 3 and 5, !(5 < 3) is
    // true. Order results are passed as apply(op, cmp, 0), so cmp -1 with Lt gives -1 < 0, which
    // is true.
    switch (op) {
    case Op::Eq:
        return a == b;
    case Op::Ne:
        return !(a == b);
    case Op::Lt:
        return a < b;
    case Op::Le:
        return !(b < a);
    case Op::Gt:
        return b < a;
    case Op::Ge:
        return !(a < b);
    }
    return false;
}

// Mirrors an operator when the sides of a comparison are swapped: "5 < [x]" means "[x] > 5". Eq
// and Ne stay as they are.
Op flipped(Op op) {
    switch (op) {
    case Op::Lt:
        return Op::Gt;
    case Op::Le:
        return Op::Ge;
    case Op::Gt:
        return Op::Lt;
    case Op::Ge:
        return Op::Le;
    default:
        return op;
    }
}

// The && short-circuits: the second predicate is not tested for a row the first one rejects. OrP
// below works the same way with ||.
class AndP final : public Predicate {
public:
    AndP(std::unique_ptr<Predicate> a, std::unique_ptr<Predicate> b) : m_a(std::move(a)), m_b(std::move(b)) {}
    bool test(const RowTable &t, size_t r) const override { return m_a->test(t, r) && m_b->test(t, r); }

private:
    std::unique_ptr<Predicate> m_a, m_b;
};

class OrP final : public Predicate {
public:
    OrP(std::unique_ptr<Predicate> a, std::unique_ptr<Predicate> b) : m_a(std::move(a)), m_b(std::move(b)) {}
    bool test(const RowTable &t, size_t r) const override { return m_a->test(t, r) || m_b->test(t, r); }

private:
    std::unique_ptr<Predicate> m_a, m_b;
};

class NotP final : public Predicate {
public:
    explicit NotP(std::unique_ptr<Predicate> a) : m_a(std::move(a)) {}
    bool test(const RowTable &t, size_t r) const override { return !m_a->test(t, r); }

private:
    std::unique_ptr<Predicate> m_a;
};

class ConstP final : public Predicate {
public:
    explicit ConstP(bool v) : m_v(v) {}
    bool test(const RowTable &, size_t) const override { return m_v; }

private:
    bool m_v;
};

class IsNullP final : public Predicate {
public:
    IsNullP(int col, bool negate) : m_col(col), m_negate(negate) {}
    // With negate set the result is inverted, so IS NOT NULL holds for every row whose value is
    // not null.
    bool test(const RowTable &t, size_t r) const override { return t.isNull(r, m_col) != m_negate; }

private:
    int m_col;
    bool m_negate;
};

class IntP final : public Predicate {
public:
    IntP(int col, Op op, qint64 v) : m_col(col), m_op(op), m_v(v) {}
    // A null value, or one that does not read as integer, fails for every operator, so null rows
    // do not pass "<>" either. The other typed predicates below do the same.
    bool test(const RowTable &t, size_t r) const override {
        qint64 x;
        return t.readInt(r, m_col, x) && apply(m_op, x, m_v);
    }
    // Reports column and value only for "=", letting a caller treat this predicate as equality on
    // one integer column. For other operators it returns false and leaves both outputs untouched.
    bool integerEquality(int &column, qint64 &value) const override {
        if (m_op != Op::Eq)
            return false;
        column = m_col;
        value = m_v;
        return true;
    }

private:
    int m_col;
    Op m_op;
    qint64 m_v;
};

// Used for float columns, and for integer columns compared with a non-integral literal, e.g.
// [Menge] = 2.5.
class FloatP final : public Predicate {
public:
    FloatP(int col, Op op, double v) : m_col(col), m_op(op), m_v(v) {}
    bool test(const RowTable &t, size_t r) const override {
        double x;
        return t.readDouble(r, m_col, x) && apply(m_op, x, m_v);
    }

private:
    int m_col;
    Op m_op;
    double m_v;
};

class BoolP final : public Predicate {
public:
    BoolP(int col, Op op, bool v) : m_col(col), m_op(op), m_v(v) {}
    bool test(const RowTable &t, size_t r) const override {
        bool x;
        return t.readBool(r, m_col, x) && apply(m_op, x, m_v);
    }

private:
    int m_col;
    Op m_op;
    bool m_v;
};

// Julian days (date fields), wall-clock milliseconds (date-time and time fields).
class DayP final : public Predicate {
public:
    DayP(int col, Op op, qint64 v) : m_col(col), m_op(op), m_v(v) {}
    bool test(const RowTable &t, size_t r) const override {
        qint64 x;
        return t.readJulianDay(r, m_col, x) && apply(m_op, x, m_v);
    }

private:
    int m_col;
    Op m_op;
    qint64 m_v;
};

// Both the row value and the literal are naive wall-clock milliseconds, so the zone setting stored
// with a value does not shift the comparison.
class MsecP final : public Predicate {
public:
    MsecP(int col, Op op, qint64 v) : m_col(col), m_op(op), m_v(v) {}
    bool test(const RowTable &t, size_t r) const override {
        qint64 x;
        return t.readDateTimeMsecs(r, m_col, x) && apply(m_op, x, m_v);
    }

private:
    int m_col;
    Op m_op;
    qint64 m_v;
};

// Compares milliseconds since midnight; the header says the read also accepts a QDateTime.
class TimeP final : public Predicate {
public:
    TimeP(int col, Op op, qint64 v) : m_col(col), m_op(op), m_v(v) {}
    bool test(const RowTable &t, size_t r) const override {
        qint64 x;
        return t.readTimeMsecs(r, m_col, x) && apply(m_op, x, m_v);
    }

private:
    int m_col;
    Op m_op;
    qint64 m_v;
};

class TextP final : public Predicate {
public:
    TextP(int col, Op op, QString v, Qt::CaseSensitivity cs, bool prefix)
        : m_col(col), m_op(op), m_v(std::move(v)), m_cs(cs), m_prefix(prefix) {}
    // Texts are read in place through textView; other non-null values are converted with toString
    // for each row. An empty text counts as null and never matches, not even with <>.
    bool test(const RowTable &t, size_t r) const override {
        QStringView s;
        QString converted;
        if (!t.textView(r, m_col, s)) {
            if (t.isNull(r, m_col))
                return false;
            converted = t.value(r, m_col).toString();
            s = converted;
        } else if (s.isEmpty()) {
            return false;
        }
        // "[Name] = 'Mül*'" matches every name starting with "Mül", and <> matches the rest. The
        // compiler strips only one trailing star, so 'a**' tests the prefix "a*".
        if (m_prefix) {
            const bool starts = s.startsWith(m_v, m_cs);
            return m_op == Op::Eq ? starts : !starts;
        }
        if (m_op == Op::Eq || m_op == Op::Ne) {
            // Case-sensitive equality uses operator== and skips the general compare.
            const bool eq = m_cs == Qt::CaseSensitive ? s == m_v : s.compare(m_v, m_cs) == 0;
            return (m_op == Op::Eq) == eq;
        }
        // Order of texts as the user's language sorts them (umlauts beside their vowels).
        return apply(m_op, m_collator->compare(s, m_v), 0);
    }

private:
    int m_col;
    Op m_op;
    QString m_v;
    Qt::CaseSensitivity m_cs;
    bool m_prefix;
    // Initialized from m_op and m_cs, so it must stay declared after them. Only ordering operators
    // get a collator, and those are also the only ones that reach it in test().
    std::optional<QCollator> m_collator = orderingCollator(m_op, m_cs);

    static std::optional<QCollator> orderingCollator(Op op, Qt::CaseSensitivity cs) {
        if (op == Op::Eq || op == Op::Ne)
            return std::nullopt;
        QCollator c;
        c.setCaseSensitivity(cs);
        return c;
    }
};

// Compares two columns of one row under m_a's type. For two numeric columns the compiler passes
// Float, so an integer and a float column compare by value. A null on either side fails every
// operator.
class FieldsP final : public Predicate {
public:
    FieldsP(Column a, Column b, Op op, Qt::CaseSensitivity cs) : m_a(a), m_b(b), m_op(op), m_cs(cs) {}
    bool test(const RowTable &t, size_t r) const override {
        if (t.isNull(r, m_a.index) || t.isNull(r, m_b.index))
            return false;
        return apply(m_op, dsvalue::compare(t.value(r, m_a.index), t.value(r, m_b.index), m_a.type, m_cs), 0);
    }

private:
    Column m_a, m_b;
    Op m_op;
    Qt::CaseSensitivity m_cs;
};

// ---------------------------------------------------------------- compiler

QString typeText(FieldType t) { return fieldTypeName(t); }

// Holds references to the filter text and the resolver, so it must not outlive them; compile()
// uses it only within one call.
class Compiler {
public:
    Compiler(const QString &text, const Resolver &resolve, FilterOptions options)
        : m_text(text), m_resolve(resolve), m_options(options) {}

    std::unique_ptr<Predicate> build(const Expr &e) {
        switch (e.kind) {
        case Expr::And:
            return std::make_unique<AndP>(build(*e.a), build(*e.b));
        case Expr::Or:
            return std::make_unique<OrP>(build(*e.a), build(*e.b));
        case Expr::Not:
            return std::make_unique<NotP>(build(*e.a));
        // "NULL IS NULL" is always true, "5 IS NULL" always false, and "'x' IS NOT NULL" always
        // true; only a field consults the row.
        case Expr::IsNull:
            if (e.left.kind == Operand::Null)
                return std::make_unique<ConstP>(!e.negate);
            if (e.left.kind != Operand::Field)
                return std::make_unique<ConstP>(e.negate);
            return std::make_unique<IsNullP>(column(e.left).index, e.negate);
        case Expr::Truth: {
            // A lone field must be boolean and means "[Aktiv] = TRUE", so rows where it is null or
            // false do not match.
            const Column c = column(e.left);
            if (c.type != FieldType::Boolean)
                fail(QStringLiteral("Feld '%1' ist kein logisches Feld; ein Vergleich fehlt").arg(e.left.text));
            return std::make_unique<BoolP>(c.index, Op::Eq, true);
        }
        case Expr::Compare:
            return comparison(e);
        }
        return std::make_unique<ConstP>(false);
    }

private:
    [[noreturn]] void fail(const QString &what) const { throw AppError(errorPrefix(m_text) + what + u'.'); }

    // When the resolver throws AppError, for instance for an unknown name, its message is thrown
    // again behind the filter prefix.
    Column column(const Operand &o) const {
        try {
            return m_resolve(o.text);
        } catch (const AppError &e) {
            fail(e.text());
        }
    }

    std::unique_ptr<Predicate> comparison(const Expr &e) {
        Operand field = e.left, lit = e.right;
        Op op = e.op;
        // A literal-first comparison is turned around: "100 < [Preis]" becomes [Preis] > 100. If
        // neither side is a field, the comparison is refused.
        if (field.kind != Operand::Field && lit.kind == Operand::Field) {
            std::swap(field, lit);
            op = flipped(op);
        }
        if (field.kind != Operand::Field)
            fail(QStringLiteral("ein Vergleich braucht ein Feld (Position %1)").arg(e.left.pos + 1));
        const Column c = column(field);
        const Qt::CaseSensitivity cs =
            m_options.testFlag(FilterOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;

        if (lit.kind == Operand::Null) {
            // "= NULL" and "<> NULL" act as IS NULL and IS NOT NULL; ordering against NULL is
            // refused.
            if (op == Op::Eq || op == Op::Ne)
                return std::make_unique<IsNullP>(c.index, op == Op::Ne);
            fail(QStringLiteral("NULL kann nur mit = oder <> verglichen werden"));
        }
        // Two fields compare only within one category, or when both are numeric (Integer and Float
        // mixed).
        if (lit.kind == Operand::Field) {
            const Column other = column(lit);
            if (dsvalue::category(c.type) != dsvalue::category(other.type) &&
                !(isNumeric(c.type) && isNumeric(other.type)))
                fail(QStringLiteral("Feld '%1' (%2) und Feld '%3' (%4) lassen sich nicht vergleichen")
                         .arg(field.text, typeText(c.type), lit.text, typeText(other.type)));
            const FieldType common = isNumeric(c.type) && isNumeric(other.type) ? FieldType::Float : c.type;
            return std::make_unique<FieldsP>(Column{c.index, common}, other, op, cs);
        }

        const auto mismatch = [&]() {
            fail(QStringLiteral("Feld '%1' (%2) lässt sich nicht mit %3 vergleichen")
                     .arg(field.text, typeText(c.type), literalText(lit)));
        };

        switch (dsvalue::category(c.type)) {
        case dsvalue::Category::Text: {
            if (lit.kind == Operand::Bool)
                mismatch();
            // A number literal is compared by its text as written: [PLZ] = 01234 compares with
            // "01234" and keeps the leading zero.
            QString v = lit.text;
            bool prefix = false;
            // Only a quoted text with = or <> is matched as a prefix. With NoPartialCompare the
            // star stays part of the text and is compared as written.
            if (lit.kind == Operand::Text && (op == Op::Eq || op == Op::Ne) && v.endsWith(u'*') &&
                !m_options.testFlag(FilterOption::NoPartialCompare)) {
                v.chop(1);
                prefix = true;
            }
            return std::make_unique<TextP>(c.index, op, v, cs, prefix);
        }
        case dsvalue::Category::Integer:
        case dsvalue::Category::Float: {
            double d = 0;
            bool integral = false;
            qint64 i = 0;
            // A number literal is used as parsed. A quoted text goes through parseNumber, so
            // '1.234,5' gives 1234.5, and it counts as integral when its trimmed text reads as
            // qint64, as '42' does.
            if (lit.kind == Operand::Number) {
                d = lit.number;
                integral = lit.isInteger;
                i = lit.integer;
            } else if (lit.kind == Operand::Text) {
                if (!dsvalue::parseNumber(lit.text, d))
                    mismatch();
                bool ok = false;
                i = lit.text.trimmed().toLongLong(&ok);
                integral = ok;
            } else {
                mismatch();
            }
            // An integer column with an integral literal is compared exactly as qint64. Every
            // other numeric case compares as double, e.g. [Menge] >= 2.5 or any float column.
            if (dsvalue::category(c.type) == dsvalue::Category::Integer && integral)
                return std::make_unique<IntP>(c.index, op, i);
            return std::make_unique<FloatP>(c.index, op, d);
        }
        case dsvalue::Category::Boolean: {
            if (op != Op::Eq && op != Op::Ne)
                fail(QStringLiteral("logische Felder lassen sich nur mit = oder <> vergleichen"));
            bool b = false;
            if (lit.kind == Operand::Bool) {
                b = lit.boolean;
            } else if (lit.kind == Operand::Number && lit.isInteger && (lit.integer == 0 || lit.integer == 1)) {
                b = lit.integer == 1;
            } else if (lit.kind == Operand::Text) {
                const QString t = lit.text.trimmed().toLower();
                if (t == u"true" || t == u"1")
                    b = true;
                else if (t == u"false" || t == u"0")
                    b = false;
                else
                    mismatch();
            } else {
                mismatch();
            }
            return std::make_unique<BoolP>(c.index, op, b);
        }
        case dsvalue::Category::Date: {
            QDate d;
            // Only a quoted literal is accepted. The comparison uses Julian day numbers, so only
            // the calendar day counts.
            if (lit.kind != Operand::Text || !dsvalue::parseDate(lit.text, d))
                fail(QStringLiteral("'%1' ist kein gültiges Datum für Feld '%2' (erwartet: 'TT.MM.JJJJ' oder "
                                    "'JJJJ-MM-TT')")
                         .arg(lit.text, field.text));
            return std::make_unique<DayP>(c.index, op, d.toJulianDay());
        }
        case dsvalue::Category::DateTime: {
            QDateTime dt;
            if (lit.kind != Operand::Text || !dsvalue::parseDateTime(lit.text, dt))
                fail(QStringLiteral("'%1' ist kein gültiges Datum für Feld '%2' (erwartet: 'TT.MM.JJJJ' oder "
                                    "'JJJJ-MM-TT', wahlweise mit Uhrzeit)")
                         .arg(lit.text, field.text));
            // The literal's time part is optional; it is turned into the same naive wall-clock
            // milliseconds MsecP reads from rows.
            return std::make_unique<MsecP>(c.index, op, dsvalue::naiveMsecs(dt));
        }
        case dsvalue::Category::Time: {
            QTime t;
            if (lit.kind != Operand::Text || !dsvalue::parseTime(lit.text, t))
                fail(QStringLiteral("'%1' ist keine gültige Uhrzeit für Feld '%2'").arg(lit.text, field.text));
            // The literal becomes milliseconds since midnight, the scale TimeP reads rows on.
            return std::make_unique<TimeP>(c.index, op, t.msecsSinceStartOfDay());
        }
        case dsvalue::Category::Blob:
            fail(QStringLiteral("Feld '%1' (%2) lässt sich nicht filtern").arg(field.text, typeText(c.type)));
        }
        // Every listed category returns or throws, so this handles only a category outside them.
        // mismatch() always throws through fail(), but as a plain lambda it is not marked
        // noreturn, so a return is still needed.
        mismatch();
        return {};
    }

    static bool isNumeric(FieldType t) {
        const auto c = dsvalue::category(t);
        return c == dsvalue::Category::Integer || c == dsvalue::Category::Float;
    }

    // Renders a literal for messages: text in quotes, numbers and booleans as written, anything
    // else as NULL.
    static QString literalText(const Operand &o) {
        switch (o.kind) {
        case Operand::Text:
            return QStringLiteral("'%1'").arg(o.text);
        case Operand::Number:
        case Operand::Bool:
            return o.text;
        default:
            return QStringLiteral("NULL");
        }
    }

    const QString &m_text;
    const Resolver &m_resolve;
    FilterOptions m_options;
};

} // namespace

// An empty or whitespace-only text yields nullptr, meaning no filter. compile() takes the tree by
// reference, so that result has to be handled before calling it.
std::shared_ptr<const Expr> parse(const QString &text) {
    if (text.trimmed().isEmpty())
        return nullptr;
    Parser p(text);
    return p.parseAll();
}

// text is the filter as written and is used only in error messages. The returned predicates own
// their children and copy what they need, so they may outlive expr, resolve and text.
std::unique_ptr<Predicate> compile(const Expr &expr, const QString &text, const Resolver &resolve,
                                   FilterOptions options) {
    Compiler c(text, resolve, options);
    return c.build(expr);
}

} // namespace dsfilter
