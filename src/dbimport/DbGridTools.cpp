#include "DbGridTools.h"

#include "GridTools.h"
#include "MemTable.h"

#include <QLocale>

#include <optional>

namespace DbGridTools {

namespace {

std::optional<double> number(QString text)
{
    text = text.trimmed();
    text.remove(QLatin1Char(','));
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

void removeComma(MemTable &table, const QString &column)
{
    GridTools::rowWalk(table, column, [](const QString &text) { return text.trimmed().remove(QLatin1Char(',')); });
}

int removeSignedRows(MemTable &table, const QString &column, bool positive)
{
    const int field = table.fieldByName(column).index();
    // The rows are named by their place before any goes, so a deletion moves no row past the walk.
    QList<int> doomed;
    for (int row = 0; row < table.recordCount(); ++row) {
        const std::optional<double> value = number(table.cellText(row, field));
        if (value && (positive ? *value > 0 : *value < 0))
            doomed << row;
    }
    table.disableControls();
    for (auto it = doomed.crbegin(); it != doomed.crend(); ++it) {
        table.setRecNo(*it + 1);
        table.remove();
    }
    table.enableControls();
    table.first();
    return int(doomed.size());
}

void findText(MemTable &table, const QString &column, const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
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
