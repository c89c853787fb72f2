/*
 * Spreads one text column of a table over n new columns placed right behind it. Depending on the
 * mode, a row's value is cut at line breaks or packed by commas, or the values of a group of rows
 * are gathered on one row. run() checks its input, works out all values from the unchanged table,
 * builds a second table from them and copies that back at the end. An error before that copy
 * therefore leaves the caller's table as it was.
 */
#include "ColumnSplit.h"

#include "AppError.h"
#include "MemTable.h"

#include <QRegularExpression>

namespace ColumnSplit {

namespace {

// Packed text stays below this, so at most 59 characters plus a trailing comma; only a single item
// that is longer goes beyond it.
constexpr int kPackedWidth = 60;
constexpr int kResultWidth = 200;

// The values of the numbered columns for every row of the result, and the rows the result
// keeps (all rows, or the heads of the groups when converting).
struct Result
{
    // Parallel to values: entry i of both lists describes row i of the result.
    std::vector<int> rows;          // physical rows of the source, in order
    std::vector<QStringList> values; // one list of n values per kept row
};

Result splitRows(const MemTable &table, int column, int n, Mode mode)
{
    Result result;
    for (int row = 0; row < table.physicalCount(); ++row) {
        const QString value = table.physicalText(row, column);
        result.rows.push_back(row);
        // Every mode but SplitMemo is cut at commas here; run() sends RowsToColumns to
        // convertRows() instead.
        result.values.push_back(mode == Mode::SplitMemo ? memoLines(value, n) : commaColumns(value, n));
    }
    return result;
}

// Works in two passes. The first gives each row with a blank key the last key above it; the second
// makes one result row for each row that has a key of its own. Keys A, blank, B, A with values 1,
// 2, 3, 4 and n = 3 give three rows: 1, 2, 4, then 3 with two blanks, then 1, 2, 4 again.
Result convertRows(const MemTable &table, int column, int n)
{
    constexpr int key = 1; // the second column groups the rows
    std::vector<QString> filled;
    QString last;
    for (int row = 0; row < table.physicalCount(); ++row) {
        const QString own = table.physicalText(row, key);
        if (!own.trimmed().isEmpty())
            last = own;
        // Rows above the first key get an empty text, which matches no head, so their values are
        // left out.
        filled.push_back(last);
    }
    Result result;
    for (int head = 0; head < table.physicalCount(); ++head) {
        const QString own = table.physicalText(head, key);
        if (own.trimmed().isEmpty())
            continue;
        QStringList values;
        // Starts at the top of the table and not at the head, so equal keys that lie apart share
        // their values. Values after the nth are dropped.
        for (int row = 0; row < table.physicalCount() && values.size() < n; ++row) {
            // Keys are compared untrimmed: "A" and "A " are two groups.
            if (filled[size_t(row)] == own)
                values << table.physicalText(row, column);
        }
        // run() adds one cell per value, so a shorter list would shift the columns behind it.
        while (values.size() < n)
            values << QString();
        result.rows.push_back(head);
        result.values.push_back(values);
    }
    return result;
}

} // namespace

QStringList memoLines(const QString &value, int n)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList out;
    for (const QString &line : value.split(lineBreak)) {
        if (out.size() == n)
            break;
        // Blank lines use up no column, and kept lines keep their outer spaces. "a", a blank line
        // and "b" with n = 3 give "a", "b" and an empty text.
        if (!line.trimmed().isEmpty())
            out << line;
    }
    while (out.size() < n)
        out << QString();
    return out;
}

QStringList commaItems(const QString &value)
{
    QStringList items;
    // Without this, an empty value would come out as one empty item.
    if (value.isEmpty())
        return items;
    qsizetype at = 0;
    while (true) {
        QString item;
        // A quote counts only as the first character of an item. "a,b"c,d gives the items a,bc and
        // d. The size test is needed because a trailing comma leaves the position at the end of
        // the value.
        if (at < value.size() && value.at(at) == QLatin1Char('"')) {
            const qsizetype close = value.indexOf(QLatin1Char('"'), at + 1);
            // A quote that is not closed takes the rest of the value, commas included.
            const qsizetype end = close < 0 ? value.size() : close;
            item = value.mid(at + 1, end - at - 1);
            at = close < 0 ? value.size() : close + 1;
            // What follows the closing quote up to the comma belongs to the item.
            const qsizetype comma = value.indexOf(QLatin1Char(','), at);
            item += value.mid(at, (comma < 0 ? value.size() : comma) - at);
            at = comma;
        } else {
            const qsizetype comma = value.indexOf(QLatin1Char(','), at);
            item = value.mid(at, (comma < 0 ? value.size() : comma) - at);
            at = comma;
        }
        items << item;
        // The position is -1 when no comma followed, which marks the last item.
        if (at < 0)
            break;
        ++at;
    }
    return items;
}

// Fills each column with as many whole items as fit. Items of 30, 28 and 10 characters: the first
// two make 59 with their comma, the third would make 70, so it starts the next column. Items left
// after the nth column are dropped.
QStringList commaColumns(const QString &value, int n)
{
    const QStringList items = commaItems(value);
    qsizetype next = 0;
    QStringList out;
    for (int k = 0; k < n; ++k) {
        QString packed;
        QString column;
        while (packed.size() < kPackedWidth && next < items.size()) {
            const bool first = packed.isEmpty();
            const QString &item = items.at(next++);
            // Only the item that starts a column is trimmed. An empty one leaves the text empty,
            // so the next item counts as first again and leading empty items vanish.
            packed = first ? item.trimmed() : packed + QLatin1Char(',') + item;
            if (packed.size() < kPackedWidth || first) {
                // An item too long for any column takes the column it starts, whole.
                column = next < items.size() ? packed + QLatin1Char(',') : packed;
                if (packed.size() < kPackedWidth)
                    continue;
            } else {
                --next; // the item did not fit: it starts the next column
            }
            break;
        }
        out << column;
    }
    return out;
}

QStringList resultNames(const QString &column, int n)
{
    QStringList names;
    for (int k = 1; k <= n; ++k)
        names << column + QString::number(k);
    return names;
}

void run(MemTable &table, Mode mode, const QString &column, int n)
{
    const int source = table.fieldIndex(column);
    if (source < 0)
        table.fieldByName(column); // the table's own missing-field error
    if (n < 1)
        throw AppError(QStringLiteral("The number of columns must be 1 or more."));
    // Built from the table's own spelling of the name, not the caller's.
    const QStringList names = resultNames(table.fieldDef(source).name, n);
    for (const QString &name : names) {
        if (table.fieldIndex(name) >= 0)
            throw AppError(QStringLiteral("The column %1 is there already: the column %2 was split before. Load the file again to split it anew.")
                               .arg(name, table.fieldDef(source).name));
    }
    if (mode == Mode::RowsToColumns && table.fieldCount() < 2)
        throw AppError(QStringLiteral("Rows can only be converted in a table of two columns or more: the second column groups the rows."));

    // All values are needed before the new table is defined, because the longest one sets the
    // width of the added columns.
    const Result result = mode == Mode::RowsToColumns ? convertRows(table, source, n) : splitRows(table, source, n, mode);
    int width = kResultWidth;
    for (const QStringList &values : result.values) {
        for (const QString &value : values)
            width = qMax(width, int(value.size()));
    }
    std::vector<FieldDef> defs = table.fieldDefs();
    std::vector<FieldDef> added;
    for (const QString &name : names) {
        FieldDef def;
        def.name = name;
        def.type = FieldType::WideString;
        def.size = width;
        added.push_back(def);
    }
    // The row loop below has to insert its values at this same place, right after the source
    // column.
    defs.insert(defs.begin() + source + 1, added.begin(), added.end());

    MemTable rebuilt;
    rebuilt.setFieldDefs(defs);
    rebuilt.createDataSet();
    for (size_t i = 0; i < result.rows.size(); ++i) {
        QVariantList values;
        for (int f = 0; f < table.fieldCount(); ++f) {
            values << table.physicalValue(result.rows[i], f);
            if (f == source) {
                // Empty texts are stored as null.
                for (const QString &value : result.values[i])
                    values << (value.isEmpty() ? QVariant() : QVariant(value));
            }
        }
        rebuilt.appendRecord(values);
    }
    table.disableControls();
    table.copyFrom(rebuilt);
    table.enableControls();
    // Converting can drop rows, so the table is put back on its first record.
    table.first();
}

} // namespace ColumnSplit
