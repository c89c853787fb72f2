#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class MemTable;

// The tools of the data grid's pop-up that correct loaded rows in place before verification.
// Nothing here writes to Kestrix. Column names are field names of the loaded rows.
namespace GridTools {

// "Convert YYYYMMDD to DD/MM/YYYY...": "-" and "." removed, then characters 7-8, "/", 5-6, "/",
// 1-4 (positions past the end give nothing).
QString convertYYYYMMDD(const QString &text);

// "* -1 All Data..." on one cell. A cell that holds a number (an optional sign, digits with or
// without thousands commas, an optional decimal part; blanks around it) gets the other sign in
// the same form ("1,000.50" -> "-1,000.50", "007" -> "-007", "-5" -> "5"); a zero stays as it is.
enum class SignChange { Reversed, Empty, NotANumber };
SignChange reverseSign(QString &text);

// Rewrites the column of every row the table presented when the walk began; a column that is not
// a field raises the table's missing-field error before anything changes.
void rowWalk(MemTable &table, const QString &column, const std::function<QString(const QString &)> &newText);

// "* -1 All Data..." on a column of the rows the table presents; Null and empty cells stay as they
// are. Returns how many cells held something other than a number and were left unchanged.
int reverseSignColumn(MemTable &table, const QString &column);

// "Remove All Positive Value Data..." / "... Negative ...": deletes the rows the table presents
// whose cell holds a number (blanks around it and thousands commas allowed) above / below zero.
// A cell that holds no number (empty, blank, text) keeps its row, and so does a zero ("0.00",
// "-0"). Returns how many rows went.
int removeSignedRows(MemTable &table, const QString &column, bool positive);
// The same test over every stored row, whatever the view shows: their rowids in local SQL's Main
// (the stored row's place, from 1), for a window whose sign filters reach every loaded row.
QStringList signedRowIds(MemTable &table, const QString &column, bool positive);

// "Truncate String...": sizeText must be a whole number and the column a text column, else
// AppError and no row changes; a size of 0 or less empties every value.
void truncateColumn(MemTable &table, const QString &column, const QString &sizeText);

// "Grid Export...": the rows the table presents with the given columns in the given order (what
// the grid shows), to .xls or .xlsx by the file's extension.
void exportGrid(const MemTable &table, const QStringList &columns, const QString &fileName);

} // namespace GridTools
