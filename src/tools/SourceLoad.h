#pragma once

#include <QString>
#include <QStringList>

#include "FieldDef.h"

#include <vector>

class MemTable;

// Loading a table of an Access database or a sheet of a workbook straight from the file, the way
// the data tools' "&1. Get File" does: column names lose every "(" and ")" (and the blanks
// around them), auto-increment columns become ordinary integer columns.
namespace SourceLoad {

// Where "&1. Get File" may read: Access databases and workbooks by their extension. Anything else
// raises AppError naming the file, before the window is cleared.
void requireDirectFile(const QString &fileName);

// A sheet whose first row names no column raises AppError naming the file.
void requireColumns(const MemTable &fields, const QString &fileName);

// The tables of a database or the sheets of a workbook.
QStringList directTables(const QString &fileName);

// The column name as the direct load gives it.
QString directColumnName(const QString &name);

// The table's column definitions (as directColumnName gives them, auto-increment made integer)
// and rows. With split, reading starts at record from and goes on while the record taken is
// below to: at least the one record at from is read. Without split every record is read.
// The extra columns follow the table's own, empty.
void loadDirect(const QString &fileName, int tableIndex, MemTable &out, bool split, int from, int to,
                const std::vector<FieldDef> &extra = {});

} // namespace SourceLoad
