#pragma once

#include "FieldDef.h"

#include <QString>

#include <memory>
#include <vector>

class RowStore;

// A filter text read once into a tree and then tested against rows: comparisons (=, <>, <, <=,
// >, >=, [NOT] LIKE with % and _, IS [NOT] NULL) of fields, Upper()/Lower() of them, quoted texts
// and numbers, joined by AND, OR, NOT and parentheses. A number compares numerically with a numeric
// field; texts compare case-sensitively. A Null field reads as "" against a text and matches no
// comparison with a number.
class FilterExpression
{
public:
    // Throws AppError naming the problem when the text cannot be read or names no field.
    FilterExpression(const QString &text, const std::vector<FieldDef> &defs);
    ~FilterExpression();

    bool matches(const RowStore &rows, int physicalRow) const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
};
