#pragma once

#include <QList>

#include <functional>

class MemTable;

// Rows of the loaded-rows table named by their physical position, so that a loop over them is not
// thrown off when a change takes a row out of the table's filter (or brings one in): the rows a
// tool acts on are fixed when it starts.
namespace ViewRows {

// The physical rows the table presents, in view order.
QList<int> presented(const MemTable &table);
// Every row of the table, whatever its filter.
QList<int> all(const MemTable &table);
// The physical rows behind 1-based record numbers of the view; numbers outside it are dropped.
QList<int> physical(const MemTable &table, const QList<int> &recNos);

// Makes each of the rows current in turn, with the filter lifted and the display switched off
// meanwhile; step gets the row's 1-based place in rows and returns false to stop. The filter and
// display come back afterwards, also after an error, and the row that was current stays current
// when it is still presented.
void forEach(MemTable &table, const QList<int> &rows, const std::function<bool(int place)> &step);

} // namespace ViewRows
