/*
 * Edits or filters the loaded rows through the table's own cell walk and filter; findText() sets a
 * filter that endFind() takes off again.
 */
#include "DbGridTools.h"

#include "GridTools.h"
#include "MemTable.h"

namespace DbGridTools {

// " 1,234.50 " becomes "1234.50".
void removeComma(MemTable &table, const QString &column)
{
    GridTools::rowWalk(table, column, [](const QString &text) { return text.trimmed().remove(QLatin1Char(',')); });
}

void findText(MemTable &table, const QString &column, const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    // The column is resolved before the filter is touched. The filter captures its index and the
    // text by value, because the table goes on calling it after this function has returned.
    const int field = table.fieldByName(column).index();
    table.setFilterText(QString());
    table.setFilterFunction([field, text](const MemTable &rows, int physicalRow) {
        return rows.physicalText(physicalRow, field).contains(text, Qt::CaseInsensitive);
    });
    table.setFiltered(true);
    table.first();
}

void endFind(MemTable &table)
{
    table.setFilterFunction({});
    table.setFilterText(QString());
    table.setFiltered(false);
    table.first();
}

} // namespace DbGridTools
