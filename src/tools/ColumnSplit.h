#pragma once

#include <QString>
#include <QStringList>

class MemTable;

// The column tools over loaded rows: a memo's lines, or a comma list packed under 60 characters,
// into N numbered columns; or the rows of a group turned into N numbered columns of one row.
// The numbered columns are named after the column (ADDRESS1 ... ADDRESS4) and follow it.
namespace ColumnSplit {

enum class Mode { SplitMemo = 0, RowsToColumns = 1, SplitString = 2 };

// The first n non-blank lines, untrimmed; fewer lines leave empty texts.
QStringList memoLines(const QString &value, int n);
// The comma list's items: blanks do not split, an item that begins with a double quote runs to
// its closing quote and may hold commas (the quotes go).
QStringList commaItems(const QString &value);
// The items packed into n columns under 60 characters each: a column's first item loses its
// blanks, a column ends with "," while items remain; items beyond the n-th column are dropped.
// An item of 60 characters or more alone takes a column of its own.
QStringList commaColumns(const QString &value, int n);
QStringList resultNames(const QString &column, int n);

// Runs the step on the table. Every reason to refuse (a column that is not a field, n below 1,
// result names the table holds already, fewer than two columns to convert) raises AppError
// before the table changes, so the loaded rows are never lost. Result columns are texts of at
// least 200 characters, wider when a value needs it.
void run(MemTable &table, Mode mode, const QString &column, int n);

} // namespace ColumnSplit
