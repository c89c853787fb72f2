#pragma once

#include <QString>

#include <functional>

class MemTable;

// The tools of the data grid's pop-up that correct loaded rows in place before verification.
// Nothing here writes to Kestrix. Column names are field names of the loaded rows.
namespace GridTools {

// "Convert YYYYMMDD to DD/MM/YYYY...": "-" and "." removed, then characters 7-8, "/", 5-6, "/",
// 1-4 (positions past the end give nothing).
QString convertYYYYMMDD(const QString &text);

// The statement of "* -1 All Data..." for the local SQL table "Main".
QString reverseSignStatement(const QString &column);

// Rewrites the column of every row the table presents; a column that is not a field raises the
// table's missing-field error before anything changes.
void rowWalk(MemTable &table, const QString &column, const std::function<QString(const QString &)> &newText);

// "Truncate String...": sizeText must be a whole number and the column a text column, else
// AppError and no row changes; a size of 0 or less empties every value.
void truncateColumn(MemTable &table, const QString &column, const QString &sizeText);

// "Grid Export...": the rows the table presents, to .xls or .xlsx by the file's extension.
void exportGrid(const MemTable &table, const QString &fileName);

} // namespace GridTools
