#include "DbFieldValues.h"

#include "MemTable.h"

QString GetFieldValues(const MemTable &cdsTarget, const MemTable &rows, const QString &target)
{
    const int targetField = cdsTarget.fieldIndex(QStringLiteral("TargetField"));
    if (targetField < 0)
        return QStringLiteral("");
    const int mappedField = cdsTarget.fieldIndex(QStringLiteral("MappedField"));
    const int defaultField = cdsTarget.fieldIndex(QStringLiteral("DefaultValue"));
    QString mapped;
    QString defaultValue;
    for (int row = 0; row < cdsTarget.recordCount(); ++row) {
        if (cdsTarget.cellText(row, targetField).compare(target, Qt::CaseInsensitive) != 0)
            continue;
        if (mappedField >= 0)
            mapped = cdsTarget.cellText(row, mappedField).trimmed();
        if (defaultField >= 0)
            defaultValue = cdsTarget.cellText(row, defaultField).trimmed();
        break;
    }
    if (!mapped.isEmpty() && rows.active() && rows.recNo() > 0) {
        const int column = rows.fieldIndex(mapped);
        if (column >= 0) {
            const QString cell = rows.asString(column).trimmed();
            if (!cell.isEmpty())
                return cell;
        }
    }
    // An empty QString would bind as NULL.
    return defaultValue.isEmpty() ? QStringLiteral("") : defaultValue;
}
