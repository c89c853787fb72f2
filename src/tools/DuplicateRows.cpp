/*
 * Finds the rows that share a key by running two local SQL statements and writes the matches back
 * into the table they came from. The field list carries the user's choice: fillFieldList writes
 * one row per column, moveCurrent renumbers them, and keyColumns returns the ticked names in
 * number order. keepDuplicates builds both statements from those names, and the result of the
 * first is a table the second joins against. defineFieldList has to run before fillFieldList,
 * which replaces rows but adds no fields.
 */
#include "DuplicateRows.h"

#include "AppError.h"
#include "LocalSql.h"
#include "MemTable.h"
#include "SqlText.h"

#include <algorithm>

namespace DuplicateRows {

namespace {

const QString kSeq = QStringLiteral("Seq");
const QString kGroupBy = QStringLiteral("GroupBy");
const QString kSourceField = QStringLiteral("SourceField");

QString keyList(const QStringList &keys, const QString &prefix = QString())
{
    QStringList names;
    for (const QString &key : keys)
        names << prefix + SqlText::QuoteSqliteIdentifier(key);
    return names.join(QLatin1Char(','));
}

} // namespace

void defineFieldList(MemTable &fieldList)
{
    fieldList.clear();
    fieldList.addField(kSeq, FieldType::Integer);
    fieldList.addField(kGroupBy, FieldType::String, 1);
    fieldList.addField(kSourceField, FieldType::String, 100);
    fieldList.createDataSet();
    fieldList.setIndexFieldNames(kSeq);
}

void fillFieldList(MemTable &fieldList, const MemTable &data, int leaveOut)
{
    fieldList.emptyDataSet();
    const QStringList names = data.fieldNames();
    // With six columns and leaveOut 2, i runs from 0 to 3 and the numbers from 1 to 4. A leaveOut
    // at or above the column count gives an empty list.
    for (int i = 0; i < names.size() - leaveOut; ++i)
        fieldList.appendRecord({i + 1, QStringLiteral("F"), names.at(i)});
    fieldList.first();
}

void moveCurrent(MemTable &fieldList, bool up)
{
    const int row = fieldList.recNo();
    const int neighbour = up ? row - 1 : row + 1;
    // recNo counts from 1: row 1 moving up gives neighbour 0, and the last row moving down gives
    // recordCount + 1.
    if (row < 1 || neighbour < 1 || neighbour > fieldList.recordCount())
        return;
    const int seq = fieldList.fieldIndex(kSeq);
    const int physical = fieldList.physicalRow(row - 1);
    const int other = fieldList.physicalRow(neighbour - 1);
    const QVariant mine = fieldList.physicalValue(physical, seq);
    const QVariant theirs = fieldList.physicalValue(other, seq);
    // The index reorders the view at every change, so each row is found again by its place.
    auto viewOf = [&fieldList](int physicalRow) {
        for (int view = 0; view < fieldList.recordCount(); ++view) {
            if (fieldList.physicalRow(view) == physicalRow)
                return view;
        }
        return -1;
    };
    // The neighbour steps aside first, so the index never holds the same number twice.
    fieldList.setCell(viewOf(other), seq, -1);
    // When 3 moves up over 2, the neighbour goes from 2 to -1 and then to 3, while the moved row
    // goes from 3 to 2.
    fieldList.setCell(viewOf(physical), seq, theirs);
    fieldList.setCell(viewOf(other), seq, mine);
    fieldList.setRecNo(viewOf(physical) + 1);
}

QStringList keyColumns(const MemTable &fieldList)
{
    QList<QPair<int, QString>> ticked;
    const int seq = fieldList.fieldIndex(kSeq);
    const int groupBy = fieldList.fieldIndex(kGroupBy);
    const int source = fieldList.fieldIndex(kSourceField);
    // The walk is over physical rows, whose order need not follow Seq, hence the sort below.
    for (int row = 0; row < fieldList.physicalCount(); ++row) {
        if (fieldList.physicalText(row, groupBy) == QLatin1String("T"))
            ticked.append({fieldList.physicalValue(row, seq).toInt(), fieldList.physicalText(row, source)});
    }
    std::sort(ticked.begin(), ticked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList keys;
    for (const auto &entry : ticked)
        keys << entry.second;
    return keys;
}

QString groupStatement(const QStringList &keys)
{
    const QString list = keyList(keys);
    return QStringLiteral("SELECT ") + list + QStringLiteral(" FROM Main ") + QStringLiteral("GROUP BY ") + list
           + QStringLiteral(" HAVING Count(*) > 1 ");
}

QString joinStatement(const QStringList &keys)
{
    QStringList conditions;
    for (const QString &key : keys) {
        const QString name = SqlText::QuoteSqliteIdentifier(key);
        conditions << QStringLiteral("A.") + name + QStringLiteral("= B.") + name;
    }
    // B has one row per key combination, so a row of Main comes back once however many duplicates
    // it has. GROUP BY does gather Nulls into a group, but "=" is not true for Null, so the join
    // drops them.
    return QStringLiteral("SELECT A.* FROM Main A INNER JOIN DTL2 B  ON (") + conditions.join(QStringLiteral(" AND ")) + QLatin1Char(')');
}

void keepDuplicates(MemTable &data, const QStringList &keys)
{
    if (keys.isEmpty())
        throw AppError(QStringLiteral("Tick the columns that together form the duplicate key."));
    LocalSql sql;
    MemTable groups;
    // The groups are copied into a table of their own, which the second query takes as DTL2. Both
    // queries run before data is emptied, so a refused statement leaves the rows alone.
    groups.copyFrom(sql.SQLLOpen(LocalSql::Tables{&data, nullptr, nullptr}, groupStatement(keys)));
    const MemTable &joined = sql.SQLLOpen(LocalSql::Tables{&data, nullptr, &groups}, joinStatement(keys));

    // Columns are matched by name, not by position; one the result lacks gets -1 here and Null in
    // each row.
    std::vector<int> columnOf;
    for (const FieldDef &def : data.fieldDefs())
        columnOf.push_back(joined.fieldIndex(def.name));
    data.disableControls();
    try {
        data.emptyDataSet();
        for (int row = 0; row < joined.physicalCount(); ++row) {
            QVariantList values;
            for (int column : columnOf)
                values << (column >= 0 ? joined.physicalValue(row, column) : QVariant());
            data.appendRecord(values);
        }
    } catch (...) {
        data.enableControls();
        throw;
    }
    data.enableControls();
    data.first();
}

} // namespace DuplicateRows
