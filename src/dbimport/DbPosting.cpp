/*
 * Answers whether a table can be posted and whether its required fields are mapped, and runs the
 * posting, each time starting from the table's description in DbPostTables and keeping nothing
 * between calls.
 */
#include "DbPosting.h"

#include "DbPostRun.h"
#include "DbPostTables.h"

#include "MemTable.h"

QString DbPosting::mustMapMissing(const QString &bizType, int buildNo, const MemTable &cdsTarget)
{
    const DbPostTable *table = DbPostTables::find(bizType);
    const int targetField = cdsTarget.fieldIndex(QStringLiteral("TargetField"));
    const int mappedField = cdsTarget.fieldIndex(QStringLiteral("MappedField"));
    if (!table || targetField < 0)
        return {};
    // A required name that the target list does not hold is passed over: GL_BUDGET is asked for
    // CODE too, though its insert has no such slot.
    for (const QString &name : table->mustMapFor(buildNo)) {
        for (int row = 0; row < cdsTarget.recordCount(); ++row) {
            const QString target = cdsTarget.cellText(row, targetField);
            if (target.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (mappedField < 0 || cdsTarget.cellText(row, mappedField).trimmed().isEmpty())
                return target;
            break;
        }
    }
    return {};
}

bool DbPosting::hasRoutine(const QString &bizType)
{
    return DbPostTables::find(bizType) != nullptr;
}

QString DbPosting::post(const QString &bizType, DbPostContext &context)
{
    const DbPostTable *table = DbPostTables::find(bizType);
    if (!table)
        return {};
    DbPostRun run(*table, context);
    return run.run();
}
