#pragma once
// Filter texts of datasets ("BetreuteID = 17", "Name = 'Mü*' AND NOT Aktiv",
// "[Datum] >= '01.01.2025' OR Betrag IS NULL"): parsed once, then compiled to a
// predicate over a record's stored values with the column indexes resolved, so
// that re-filtering many records costs one tree walk per record.
//
// Grammar (keywords in any letter case):
//   expr     := and { OR and }
//   and      := not { AND not }
//   not      := NOT not | primary
//   primary  := '(' expr ')' | operand [ op operand | IS [NOT] NULL ]
//   operand  := name | '[' any name ']' | number | 'text' ('' is a quote) | TRUE | FALSE | NULL
//   op       := = | <> | != | < | <= | > | >=
// A lone boolean field stands for "field = TRUE". Dates are quoted texts
// ('31.12.2025' or '2025-12-31', optionally followed by a time) compared with date,
// time and date-time fields. Without NoPartialCompare a text ending in '*' compares
// as a prefix (= and <>). A comparison with a null value is false.
#include "basis/apperror.h"
#include "fieldtypes.h"
#include "rowtable.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace dsfilter {

struct Column {
    int index = -1;
    FieldType type = FieldType::String;
};
// Finds the stored column of a field name; throws AppError (a short German detail)
// when there is none.
using Resolver = std::function<Column(const QString &name)>;

class Predicate {
public:
    virtual ~Predicate() = default;
    // Whether record `row` of `table` passes.
    virtual bool test(const RowTable &table, size_t row) const = 0;
    // True for the plain comparison "integer column = whole number" (as a ward
    // filter "BetreuteID = 17" is), with its column and value: such a filter can be
    // answered from an index on that column.
    virtual bool integerEquality(int &column, qint64 &value) const {
        Q_UNUSED(column);
        Q_UNUSED(value);
        return false;
    }
};

struct Expr;
// Parses a filter text; an empty text gives nullptr (no restriction). A text that
// does not parse raises AppError ("Ungültiger Filter '...': ...").
std::shared_ptr<const Expr> parse(const QString &text);
// Binds a parsed filter to columns; unknown fields and type conflicts raise AppError.
std::unique_ptr<Predicate> compile(const Expr &expr, const QString &text, const Resolver &resolve,
                                   FilterOptions options);

} // namespace dsfilter
