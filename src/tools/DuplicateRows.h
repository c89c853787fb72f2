#pragma once

#include <QString>
#include <QStringList>

class MemTable;

// The duplicate check over loaded rows: the list of their columns with the key ticks, and the
// search itself, run in local SQL (the groups that occur more than once, then every row of them).
namespace DuplicateRows {

// The field list cdsSource: Seq (integer), GroupBy ("T"/"F"), SourceField, indexed on Seq.
void defineFieldList(MemTable &fieldList);
// One row per column of the loaded rows, in order, Seq from 1, GroupBy "F"; the last leaveOut
// columns (the window's own) are not offered as keys.
void fillFieldList(MemTable &fieldList, const MemTable &data, int leaveOut = 0);
// Swaps the Seq of the current row with its neighbour's (up: the previous row) and keeps the
// moved row current; nothing changes on the first row (up) or the last (down).
void moveCurrent(MemTable &fieldList, bool up);
// The ticked columns in Seq order.
QStringList keyColumns(const MemTable &fieldList);

// The statements, names quoted as SQLite identifiers.
QString groupStatement(const QStringList &keys);
QString joinStatement(const QStringList &keys);

// Replaces the rows by every row whose key values equal those of a group of more than one row;
// rows keep every column (their Seq too). Null never equals anything, so a row with a Null key
// value is never listed. Without keys, or when the engine refuses, AppError and the rows stay.
void keepDuplicates(MemTable &data, const QStringList &keys);

} // namespace DuplicateRows
