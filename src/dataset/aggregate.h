#pragma once
// Aggregate expressions of aggregate fields: SUM, COUNT (of a field or *), MIN, MAX
// and AVG of stored columns, combined with + - * / and parentheses, e.g.
// "SUM(Einnahme) - SUM(Ausgabe)". Evaluated over the records a dataset shows.
#include "basis/apperror.h"
#include "fieldtypes.h"
#include "rowtable.h"

#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace dsaggregate {

struct Column {
    int index = -1;
    FieldType type = FieldType::Float;
};
// Finds the stored column of a field name; throws AppError (a short German detail).
using Resolver = std::function<Column(const QString &name)>;

struct Expr;
// Parses and binds an expression; a text that does not parse or names an unknown
// field raises AppError ("Ungültiger Ausdruck '...': ...").
std::shared_ptr<const Expr> compile(const QString &text, const Resolver &resolve);

// The value over the records `rows` of `table`: null when nothing was aggregated
// (COUNT gives 0) or on division by zero. In + - * / an operand that aggregated
// nothing counts as 0 unless both operands did.
QVariant evaluate(const Expr &expr, const RowTable &table, const std::vector<quint32> &rows);

} // namespace dsaggregate
