#include "LocalSql.h"

#include "SqlText.h"
#include "SqliteMemory.h"

#include "AppError.h"
#include "CellValue.h"
#include "RowStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <utility>
#include <vector>

using SqlText::QuoteSqliteIdentifier;
using SqliteMemory::check;
using SqliteMemory::columnType;
using SqliteMemory::errorText;

namespace {

// One registered table inside the SQLite database.
struct Registration
{
    QString name;
    MemTable *table = nullptr;
    std::vector<int> fields; // the table's fields that are columns, in column order
};

void exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    check(query, query.exec(sql));
}

Registration registerTable(QSqlDatabase &db, const QString &name, MemTable &table)
{
    // A row being edited takes part as the grid shows it.
    if (table.state() == MemTable::State::Edit || table.state() == MemTable::State::Insert)
        table.post();
    Registration reg{name, &table, {}};
    QStringList names;
    QStringList columns;
    for (int f = 0; f < table.fieldCount(); ++f) {
        const FieldDef &def = table.fieldDef(f);
        if (def.type == FieldType::DataSet)
            continue;
        reg.fields.push_back(f);
        names << QuoteSqliteIdentifier(def.name);
        columns << names.last() + QLatin1Char(' ') + columnType(valueKindOf(def.type));
    }
    const QString quotedName = QuoteSqliteIdentifier(name);
    exec(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedName, columns.join(QStringLiteral(", "))));

    // Row i of the table is rowid i + 1, so the order of the rows survives any statement.
    names.prepend(QStringLiteral("rowid"));
    const QStringList marks(names.size(), QStringLiteral("?"));
    QSqlQuery insert(db);
    check(insert, insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(quotedName, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))));
    for (int row = 0; row < table.physicalCount(); ++row) {
        insert.addBindValue(row + 1);
        for (int f : reg.fields)
            insert.addBindValue(SqliteMemory::cellValue(valueKindOf(table.fieldDef(f).type), table.physicalValue(row, f)));
        check(insert, insert.exec());
    }

    // Counts the changes, so only a table a statement touched is written back.
    exec(db, QStringLiteral("INSERT INTO temp.kx_changes (name, n) VALUES (%1, 0)").arg(SqlText::QuotedStr(name)));
    for (const QString &event : {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")}) {
        exec(db, QStringLiteral("CREATE TEMP TRIGGER %1 AFTER %2 ON main.%3 BEGIN "
                                "UPDATE kx_changes SET n = n + 1 WHERE name = %4; END")
                     .arg(QuoteSqliteIdentifier(QStringLiteral("kx_") + name + event), event, quotedName,
                          SqlText::QuotedStr(name)));
    }
    return reg;
}

bool changed(QSqlDatabase &db, const QString &name)
{
    QSqlQuery query(db);
    check(query, query.exec(QStringLiteral("SELECT n FROM temp.kx_changes WHERE name = %1").arg(SqlText::QuotedStr(name))));
    return query.next() && query.value(0).toLongLong() > 0;
}

// A row of a registered table after the statement: the table's row it was (-1 for a new one) and
// its values, of the fields' kinds.
struct RowAfter
{
    qint64 oldRow = -1;
    std::vector<QVariant> values;
};

std::vector<RowAfter> rowsAfter(QSqlDatabase &db, const Registration &reg)
{
    const MemTable &table = *reg.table;
    QStringList columns{QStringLiteral("rowid")};
    for (int f : reg.fields)
        columns << QuoteSqliteIdentifier(table.fieldDef(f).name);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    check(query, query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                .arg(columns.join(QStringLiteral(", ")), QuoteSqliteIdentifier(reg.name))));
    std::vector<RowAfter> rows;
    const qint64 oldCount = table.physicalCount();
    while (query.next()) {
        RowAfter row;
        const qint64 rowid = query.value(0).toLongLong();
        row.oldRow = rowid >= 1 && rowid <= oldCount ? rowid - 1 : -1;
        row.values.resize(static_cast<size_t>(table.fieldCount()));
        for (size_t c = 0; c < reg.fields.size(); ++c) {
            const int f = reg.fields[c];
            const FieldDef &def = table.fieldDef(f);
            row.values[size_t(f)] = CellValue::normalise(valueKindOf(def.type), query.value(int(c) + 1), def.name);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Whether the table shows every row in stored order, so a row's place in the grid is its place
// in the table.
bool showsAllRowsInOrder(const MemTable &table)
{
    if (table.recordCount() != table.physicalCount())
        return false;
    for (int row = 0; row < table.recordCount(); ++row) {
        if (table.physicalRow(row) != row)
            return false;
    }
    return true;
}

bool sameValue(const MemTable &table, int row, int field, const QVariant &value)
{
    const bool wasNull = table.physicalIsNull(row, field);
    const bool isNull = !value.isValid() || value.isNull();
    return wasNull == isNull && (isNull || table.physicalValue(row, field) == value);
}

// Changes, deletes and appends rows one by one, so a grid over the table keeps its place.
void applyRowByRow(MemTable &table, const Registration &reg, const std::vector<RowAfter> &rows)
{
    const int oldCount = table.physicalCount();
    std::vector<bool> kept(static_cast<size_t>(oldCount), false);
    for (const RowAfter &row : rows) {
        if (row.oldRow < 0)
            continue;
        const int r = int(row.oldRow);
        kept[size_t(r)] = true;
        for (int f : reg.fields) {
            if (!sameValue(table, r, f, row.values[size_t(f)]))
                table.setCell(r, f, row.values[size_t(f)]);
        }
    }
    for (int r = oldCount - 1; r >= 0; --r) {
        if (!kept[size_t(r)]) {
            table.setRecNo(r + 1);
            table.remove();
        }
    }
    for (const RowAfter &row : rows) {
        if (row.oldRow < 0)
            table.appendRecord(QVariantList(row.values.begin(), row.values.end()));
    }
}

// Builds the rows afresh (nested detail tables copied along) and swaps them in: for a table whose
// grid order is not its stored order.
void rebuild(MemTable &table, const std::vector<RowAfter> &rows)
{
    MemTable fresh;
    fresh.copyStructureFrom(table);
    RowStore &store = fresh.rowStore();
    const int fieldCount = table.fieldCount();
    for (const RowAfter &row : rows) {
        const int newRow = store.count();
        store.insert(newRow, row.values);
        if (row.oldRow < 0)
            continue;
        for (int f = 0; f < fieldCount; ++f) {
            if (table.fieldDef(f).type != FieldType::DataSet)
                continue;
            if (const MemTable *nested = table.nestedAt(int(row.oldRow), f)) {
                auto *copy = new MemTable(nested->name());
                copy->copyFrom(*nested);
                store.attach(newRow, f, copy);
            }
        }
    }
    const bool wasActive = table.active();
    fresh.finishLoad(table.nextAutoIncValue());
    if (!wasActive)
        fresh.close();
    table.swapContents(fresh);
}

// Writes the SQLite table back into the caller's table: rows in rowid order, so old rows keep
// their order and new ones come last. The table's current row stays where it was.
void writeBack(QSqlDatabase &db, const Registration &reg)
{
    MemTable &table = *reg.table;
    const std::vector<RowAfter> rows = rowsAfter(db, reg);
    const int recNo = table.recNo();
    if (table.active() && showsAllRowsInOrder(table))
        applyRowByRow(table, reg, rows);
    else
        rebuild(table, rows);
    if (table.active() && recNo > 0 && table.recordCount() > 0)
        table.setRecNo(std::min(recNo, table.recordCount()));
}

// The kind of a result column: whole numbers, numbers, bytes or, for anything else, text.
FieldDef resultField(const QString &name, const std::vector<std::vector<QVariant>> &rows, size_t column)
{
    bool allInteger = true;
    bool allNumber = true;
    bool anyBytes = false;
    bool anyValue = false;
    int width = 1;
    for (const auto &row : rows) {
        const QVariant &v = row[column];
        if (!v.isValid() || v.isNull())
            continue;
        anyValue = true;
        const int type = v.typeId();
        const bool integer = type == QMetaType::LongLong || type == QMetaType::Int;
        allInteger = allInteger && integer;
        allNumber = allNumber && (integer || type == QMetaType::Double);
        anyBytes = anyBytes || type == QMetaType::QByteArray;
        width = std::max<int>(width, int(v.toString().size()));
    }
    FieldDef def;
    def.name = name;
    if (anyValue && anyBytes)
        def.type = FieldType::Blob;
    else if (anyValue && allInteger)
        def.type = FieldType::LargeInt;
    else if (anyValue && allNumber)
        def.type = FieldType::Float;
    else {
        def.type = FieldType::WideString;
        def.size = width;
    }
    return def;
}

void readResult(QSqlQuery &query, MemTable &result)
{
    std::vector<std::vector<QVariant>> rows;
    const QSqlRecord record = query.record();
    while (query.next()) {
        std::vector<QVariant> values(static_cast<size_t>(record.count()));
        for (int c = 0; c < record.count(); ++c)
            values[size_t(c)] = query.value(c);
        rows.push_back(std::move(values));
    }
    std::vector<FieldDef> defs;
    for (int c = 0; c < record.count(); ++c) {
        QString name = record.fieldName(c);
        for (int n = 1; std::any_of(defs.begin(), defs.end(), [&](const FieldDef &d) { return d.name.compare(name, Qt::CaseInsensitive) == 0; }); ++n)
            name = record.fieldName(c) + QLatin1Char('_') + QString::number(n);
        defs.push_back(resultField(name, rows, size_t(c)));
    }
    MemTable fresh;
    fresh.setFieldDefs(defs);
    for (const auto &row : rows) {
        std::vector<QVariant> values(row.size());
        for (size_t c = 0; c < row.size(); ++c)
            values[c] = CellValue::normalise(valueKindOf(defs[c].type), row[c], defs[c].name);
        fresh.rowStore().insert(fresh.rowStore().count(), values);
    }
    fresh.finishLoad();
    result.clear();
    result.swapContents(fresh);
    result.first();
}

} // namespace

LocalSql::LocalSql()
    : m_result(QStringLiteral("FDQryLite"))
{
}

LocalSql::~LocalSql() = default;

void LocalSql::SQLLExecute(const Tables &tables, const QString &sql)
{
    run(tables, sql, false);
}

void LocalSql::SQLLExecute(MemTable &table, const QString &sql)
{
    run(Tables{&table}, sql, false);
}

MemTable &LocalSql::SQLLOpen(const Tables &tables, const QString &sql)
{
    run(tables, sql, true);
    return m_result;
}

MemTable &LocalSql::SQLLOpen(MemTable &table, const QString &sql)
{
    return SQLLOpen(Tables{&table}, sql);
}

void LocalSql::run(const Tables &tables, const QString &sql, bool keepResult)
{
    const SqliteMemory::Database connection(QStringLiteral("kx_localsql_"));
    QSqlDatabase db = connection.database();
    try {
        exec(db, QStringLiteral("CREATE TEMP TABLE kx_changes (name TEXT PRIMARY KEY, n INTEGER)"));
        std::vector<Registration> registered;
        const std::pair<QString, MemTable *> named[] = {
            {QStringLiteral("Main"), tables.Main}, {QStringLiteral("Dtl"), tables.Dtl}, {QStringLiteral("Dtl2"), tables.Dtl2}};
        db.transaction();
        for (const auto &[name, table] : named) {
            if (table)
                registered.push_back(registerTable(db, name, *table));
        }
        db.commit();

        QSqlQuery query(db);
        query.setForwardOnly(true);
        const bool ok = query.exec(sql);
        const QString error = ok ? QString() : errorText(query);
        // The last result may itself be one of the tables (the duplicate check's groups): it
        // took part as it was and is replaced, or dropped, now.
        if (ok && keepResult && query.isSelect())
            readResult(query, m_result);
        else
            m_result.clear();
        query.finish();
        // A table changed before SQLite refused the statement keeps its changes.
        for (const Registration &reg : registered) {
            if (reg.table != &m_result && changed(db, reg.name))
                writeBack(db, reg);
        }
        if (!ok)
            throw AppError(error);
    } catch (...) {
        m_result.clear();
        throw;
    }
}
