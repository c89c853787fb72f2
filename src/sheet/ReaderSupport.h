#pragma once

#include "AppError.h"
#include "MemTable.h"
#include "TableReader.h"

#include <climits>

// Pieces every reader shares: the range rules, field checks and the bound-controls guard.
namespace ReaderSupport {

// The first row or record a range reads (From -1 and From 1 both mean the first data row).
inline int firstOf(const RowRange &range)
{
    if (range.from == -1)
        return 1;
    return range.from < 0 ? 0 : range.from;
}

// The last row or record a range reads, at most last.
inline int lastOf(const RowRange &range, int last = INT_MAX)
{
    return range.limit ? std::min(range.to, last) : last;
}

// An open table starts over with no fields; fields, when known, is how many are coming.
inline void startDefinition(MemTable &table, qsizetype fields = 0)
{
    if (table.active())
        table.clear();
    table.reserveFields(int(fields));
}

// Adds a field; the table refuses names it could not tell apart ("Duplicate field name '...'").
inline void addField(MemTable &table, FieldDef def)
{
    if (def.name.isEmpty())
        throw AppError(QStringLiteral("Field name missing"));
    table.addField(std::move(def));
}

// Keeps the table's bound controls quiet while rows pour in, also when a read fails.
class ControlsGuard
{
public:
    explicit ControlsGuard(MemTable &table) : m_table(table) { m_table.disableControls(); }
    ~ControlsGuard() { m_table.enableControls(); }
    ControlsGuard(const ControlsGuard &) = delete;
    ControlsGuard &operator=(const ControlsGuard &) = delete;

private:
    MemTable &m_table;
};

// True when the read should stop because the user cancelled.
inline bool cancelled(ReadProgress *progress, qint64 rows)
{
    return progress && rows % 512 == 0 && !progress->update(rows);
}

} // namespace ReaderSupport
