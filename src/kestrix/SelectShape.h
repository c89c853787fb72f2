#pragma once

#include <QString>
#include <QVariantList>

// A caller's SELECT text with the string literals of its outermost filter lifted out as values,
// so that texts that differ only in those values (a lookup per code, a check per file) share one
// prepared statement. Each lifted literal becomes a parameter cast to a text of the literal's own
// character set and at least its length, so that the filter compares what the literal compared:
// no value is cut to a column's length and no comparison takes a column's type. Only literals that
// cannot change the answer's columns or its plan are lifted: none in the select list, none after
// a top-level GROUP BY, HAVING, ORDER BY, UNION, PLAN, ROWS, FOR UPDATE, WITH LOCK, none in a
// pattern (LIKE, SIMILAR TO, CONTAINING, ESCAPE: a literal pattern can use an index), none that
// is typed (DATE '...', an introducer such as _UTF8'...', X'...', q'...'). Numbers stay in the text.
struct SelectShape
{
    QString text;        // empty: the text has nothing to lift, or cannot be shaped
    QVariantList values; // one per parameter of text, in order

    static SelectShape of(const QString &sql);
};
