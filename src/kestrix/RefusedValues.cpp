/*
 * Keeps rejected column texts as one compact JSON object per row, column name to text, in the data
 * set's refused column. Writing and reading back go through the current row; the check before a
 * save walks the master and then the details, converts each kept text again and raises the first
 * failure. That walk moves the row cursors and does not put them back.
 */
#include "RefusedValues.h"

#include "StandInBizObject.h"
#include "ValueConv.h"

#include "AppError.h"
#include "MemTable.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A null cell, or one that does not parse as a JSON object, gives an empty object, so callers need
// no error path.
QJsonObject keptTexts(const QVariant &cell)
{
    if (!cell.isValid() || cell.isNull())
        return {};
    return QJsonDocument::fromJson(cell.toString().toUtf8()).object();
}

// The refusal of the current row of dataSet, if it has one, in the order of the columns.
std::optional<QString> refusal(StandInDataSet &dataSet)
{
    const QJsonObject kept = keptTexts(dataSet.table().value(dataSet.refusedColumn()));
    if (kept.isEmpty())
        return std::nullopt;
    for (const ColumnDef &column : dataSet.columns()) {
        const auto it = kept.constFind(column.name);
        if (it == kept.constEnd())
            continue;
        try {
            // Called only for the AppError it may raise: a text that converts is passed over and
            // the next column tried.
            ValueConv::fromText(column, it.value().toString());
        } catch (const AppError &error) {
            return error.message();
        }
    }
    return std::nullopt;
}

void checkRows(StandInBizObject &object, StandInDataSet &dataSet)
{
    MemTable &rows = dataSet.table();
    for (int row = 0; row < rows.recordCount(); ++row) {
        if (rows.cell(row, dataSet.refusedColumn()).isNull())
            continue;
        // refusal reads the current row, and record numbers start at 1: row 0 is record 1.
        rows.setRecNo(row + 1);
        if (const auto message = refusal(dataSet)) {
            if (dataSet.def().isMaster())
                throw AppError(QStringLiteral("%1: %2").arg(object.Name(), *message));
            // The message goes in last, so that a "%1" inside the user's text is not taken for a
            // placeholder.
            throw AppError(QStringLiteral("%1 %2 row %3: %4").arg(object.Name(), dataSet.Name()).arg(row + 1).arg(*message));
        }
    }
}

} // namespace

namespace RefusedValues {

std::optional<QString> find(const StandInDataSet &dataSet, int column)
{
    const QJsonObject kept = keptTexts(dataSet.cellValue(dataSet.refusedColumn()));
    const auto it = kept.constFind(dataSet.column(column).name);
    // An empty text that was kept is still returned; only a missing entry means nothing was kept.
    if (it == kept.constEnd())
        return std::nullopt;
    return it.value().toString();
}

void keep(StandInDataSet &dataSet, int column, const std::optional<QString> &text)
{
    MemTable &table = dataSet.table();
    const QVariant cell = table.value(dataSet.refusedColumn());
    if (!text && cell.isNull())
        return;
    QJsonObject kept = keptTexts(cell);
    const QString name = dataSet.column(column).name;
    if (text)
        kept.insert(name, *text);
    else
        kept.remove(name);
    // Forgetting the last text stores null, not "{}": checkRows skips rows by that null.
    table.setValue(dataSet.refusedColumn(),
                   kept.isEmpty() ? QVariant() : QVariant(QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact))));
}

void check(StandInBizObject &object)
{
    checkRows(object, object.master());
    for (StandInDataSet *dataSet : object.details()) {
        StandInDataSet *parent = object.dataSet(dataSet->def().parent);
        if (parent->def().isMaster()) {
            checkRows(object, *dataSet);
            continue;
        }
        // A set nested below a detail shows the rows of its parent's current row only.
        MemTable &parentRows = parent->table();
        // Counts the stored rows, whichever parent row is current; the parent's cursor ends on its
        // last row either way.
        const bool empty = dataSet->table().physicalCount() == 0;
        for (int row = 0; row < parentRows.recordCount(); ++row) {
            parentRows.setRecNo(row + 1);
            if (!empty)
                checkRows(object, *dataSet);
        }
    }
}

} // namespace RefusedValues
