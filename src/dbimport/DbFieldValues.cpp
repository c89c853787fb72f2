/*
 * Looks up the value for a target column in two steps: the mapping table names a column of the
 * loaded rows, and that column is read at their current row. The mapping table is searched by row
 * number, so its current record does not matter, whereas the caller must have placed the loaded
 * rows on the wanted record.
 */
#include "DbFieldValues.h"

#include "MemTable.h"

namespace {

// The mapping row of target (without regard to case): its mapped column and default, trimmed.
struct Mapping
{
    QString mapped;
    QString defaultValue;
};

// The first row naming the target wins. No such row, or no TargetField column, gives two empty
// texts, which callers treat as unmapped and without default.
Mapping mappingOf(const MemTable &cdsTarget, const QString &target)
{
    const int targetField = cdsTarget.fieldIndex(QStringLiteral("TargetField"));
    const int mappedField = cdsTarget.fieldIndex(QStringLiteral("MappedField"));
    const int defaultField = cdsTarget.fieldIndex(QStringLiteral("DefaultValue"));
    if (targetField < 0)
        return {};
    for (int row = 0; row < cdsTarget.recordCount(); ++row) {
        if (cdsTarget.cellText(row, targetField).compare(target, Qt::CaseInsensitive) != 0)
            continue;
        return {mappedField >= 0 ? cdsTarget.cellText(row, mappedField).trimmed() : QString(),
                defaultField >= 0 ? cdsTarget.cellText(row, defaultField).trimmed() : QString()};
    }
    return {};
}

} // namespace

QString MappedCell(const MemTable &cdsTarget, const MemTable &rows, const QString &target)
{
    const QString mapped = mappingOf(cdsTarget, target).mapped;
    // An unmapped target, a closed table or the lack of a current row all yield the empty text
    // instead of an error.
    if (mapped.isEmpty() || !rows.active() || rows.recNo() <= 0)
        return {};
    const int column = rows.fieldIndex(mapped);
    return column >= 0 ? rows.asString(column) : QString();
}

QString GetFieldValues(const MemTable &cdsTarget, const MemTable &rows, const QString &target)
{
    // Trimming comes before the test, so a cell of blanks counts as empty: "  " with the default
    // "EA" gives "EA".
    const QString cell = MappedCell(cdsTarget, rows, target).trimmed();
    if (!cell.isEmpty())
        return cell;
    const QString defaultValue = mappingOf(cdsTarget, target).defaultValue;
    // An empty QString would bind as NULL.
    return defaultValue.isEmpty() ? QStringLiteral("") : defaultValue;
}
