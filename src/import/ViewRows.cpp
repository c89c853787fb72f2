/*
 * Translates view positions of a table into physical row numbers and walks a list of such rows,
 * making one at a time the current record. View positions count from 0 and record numbers from 1,
 * hence the shifts by one. An inactive table gives empty lists, and walking it does nothing.
 */
#include "ViewRows.h"

#include "MemTable.h"

#include <QHash>
#include <QScopeGuard>

namespace ViewRows {

QList<int> presented(const MemTable &table)
{
    QList<int> rows;
    if (!table.active())
        return rows;
    const int count = table.recordCount();
    rows.reserve(count);
    for (int view = 0; view < count; ++view)
        rows << table.physicalRow(view);
    return rows;
}

QList<int> all(const MemTable &table)
{
    QList<int> rows;
    if (!table.active())
        return rows;
    const int count = table.physicalCount();
    rows.reserve(count);
    for (int row = 0; row < count; ++row)
        rows << row;
    return rows;
}

QList<int> physical(const MemTable &table, const QList<int> &recNos)
{
    QList<int> rows;
    for (int recNo : recNos) {
        const int row = table.physicalRow(recNo - 1);
        if (row >= 0)
            rows << row;
    }
    return rows;
}

void forEach(MemTable &table, const QList<int> &rows, const std::function<bool(int place)> &step)
{
    if (!table.active() || rows.isEmpty())
        return;
    // Kept as a physical row, because a view position names another row once the filter changes;
    // -1 when no record is current.
    const int current = table.recNo() > 0 ? table.physicalRow(table.recNo() - 1) : -1;
    const bool filtered = table.filtered();
    table.disableControls();
    // Runs on a normal end, an early stop and an exception alike. An edit that step left open is
    // cancelled before the filter and the cursor move.
    auto restore = qScopeGuard([&table, filtered, current] {
        if (table.state() == MemTable::State::Edit || table.state() == MemTable::State::Insert)
            table.cancel();
        if (filtered)
            table.setFiltered(true);
        table.first();
        for (int view = 0; current >= 0 && view < table.recordCount(); ++view) {
            if (table.physicalRow(view) == current) {
                table.setRecNo(view + 1);
                break;
            }
        }
        table.enableControls();
    });
    if (filtered)
        table.setFiltered(false);
    // Filled after the filter is lifted: physical row 4 shown at view position 0 is stored as 4 to
    // 0 and reached below as record number 1.
    QHash<int, int> viewOf;
    viewOf.reserve(table.recordCount());
    for (int view = 0; view < table.recordCount(); ++view)
        viewOf.insert(table.physicalRow(view), view);
    int place = 0;
    for (int row : rows) {
        // Counted before the lookup, so rows that are skipped still use up their place.
        ++place;
        const auto found = viewOf.constFind(row);
        if (found == viewOf.constEnd())
            continue;
        table.setRecNo(found.value() + 1);
        if (!step(place))
            break;
    }
}

} // namespace ViewRows
