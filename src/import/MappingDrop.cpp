/*
 * Tells which pair of grids may exchange rows, and writes or clears the MappedField of one mapping
 * row when a drag between them ends.
 */
#include "MappingDrop.h"

#include "MemTable.h"

namespace MappingDrop {

bool accepts(Grid dropSite, Grid origin)
{
    return (dropSite == Grid::Target && origin == Grid::Source) || (dropSite == Grid::Source && origin == Grid::Target);
}

void dropOnTarget(MemTable &target, const QString &takenName, int targetRow)
{
    if (!target.active() || target.recordCount() == 0)
        return;
    // View rows count from 0 and records from 1, so a drop on row 2 goes to record 3; -1 leaves
    // the current record.
    if (targetRow >= 0 && targetRow < target.recordCount())
        target.setRecNo(targetRow + 1);
    target.edit();
    target.setAsString(QStringLiteral("MappedField"), takenName);
    target.post();
}

void dropOnSource(MemTable &target)
{
    if (!target.active() || target.recordCount() == 0)
        return;
    if (target.asString(QStringLiteral("TargetField")).isEmpty())
        return;
    target.edit();
    target.setAsString(QStringLiteral("MappedField"), QString());
    target.post();
}

} // namespace MappingDrop
