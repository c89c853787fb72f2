#pragma once

#include "Catalog.h"

#include <QString>
#include <QVariant>

// How the stand-in turns what callers write into a column's value, and a column's value into text.
namespace ValueConv {

// Text into the column's type: dates dd/MM/yyyy or yyyy-MM-dd (a time may follow), numbers with
// "." and an optional sign, booleans T/F. Empty text is Null except for text columns. A text that
// does not fit raises AppError naming the field.
QVariant fromText(const ColumnDef &column, const QString &text);

// Any value into the column's type (texts go through fromText); an invalid QVariant stays Null.
QVariant fromVariant(const ColumnDef &column, const QVariant &value);

// A value as the database returns it: fixed-length texts lose the blanks that pad them.
QVariant fromDatabase(const ColumnDef &column, const QVariant &value);

// The value as the stand-in shows it through AsString.
QString toText(const ColumnDef &column, const QVariant &value);

// A text as an SQL string literal (single quotes, inner quotes doubled).
QString quoted(const QString &text);

} // namespace ValueConv
