#include "RecordIo.h"

#include "StandInBizObject.h"
#include "ValueConv.h"

#include "AppError.h"
#include "DataPacket.h"
#include "MemTable.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <optional>

namespace {

QStringList columnNames(const TableDef &table)
{
    QStringList names;
    for (const ColumnDef &c : table.columns)
        names << c.name;
    return names;
}

const QString &cachedSql(Session &session, const QString &key, const std::function<QString()> &build)
{
    auto it = session.statements.find(key);
    if (it == session.statements.end())
        it = session.statements.insert(key, build());
    return it.value();
}

const TableDef &tableOf(const StandInDataSet &dataSet)
{
    return *dataSet.tableDef();
}

bool isGeneratedKey(const TableDef &table, const ColumnDef &column)
{
    return table.pk.size() == 1 && table.pk.first().compare(column.name, Qt::CaseInsensitive) == 0
        && (column.type == FieldType::Integer || column.type == FieldType::LargeInt);
}

bool needsKey(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.toLongLong() <= 0;
}

QString selectSql(StandInBizObject &object, const StandInDataSet &dataSet)
{
    const DataSetDef &def = dataSet.def();
    return cachedSql(object.session(), QStringLiteral("select:") + object.Name() + QLatin1Char(':') + def.name, [&] {
        const TableDef &table = tableOf(dataSet);
        const QString columns = QStringLiteral("t.") + columnNames(table).join(QStringLiteral(", t."));
        QString sql;
        if (def.isMaster()) {
            sql = QStringLiteral("SELECT %1 FROM %2 t WHERE t.%3 = ?").arg(columns, table.name, QStringLiteral("%1"));
        } else {
            const StandInDataSet *parent = object.dataSet(def.parent);
            if (parent->def().isMaster()) {
                sql = QStringLiteral("SELECT %1 FROM %2 t WHERE t.%3 = ?").arg(columns, table.name, def.linkDetail);
            } else {
                const DataSetDef &p = parent->def();
                sql = QStringLiteral("SELECT %1 FROM %2 t WHERE t.%3 IN (SELECT p.%4 FROM %5 p WHERE p.%6 = ?)")
                          .arg(columns, table.name, def.linkDetail, def.linkMaster, p.table, p.linkDetail);
            }
        }
        if (!def.filter.column.isEmpty())
            sql += QStringLiteral(" AND t.%1 = %2").arg(def.filter.column, ValueConv::quoted(def.filter.value));
        if (def.isMaster() && !object.def().filter.column.isEmpty())
            sql += QStringLiteral(" AND t.%1 = %2").arg(object.def().filter.column, ValueConv::quoted(object.def().filter.value));
        if (!table.pk.isEmpty())
            sql += QStringLiteral(" ORDER BY t.") + table.pk.join(QStringLiteral(", t."));
        return sql;
    });
}

void fillRows(StandInBizObject &object, StandInDataSet &dataSet, const QString &sql, const QVariant &value)
{
    const TableDef &table = tableOf(dataSet);
    const int extra = int(dataSet.columns().size() - table.columns.size());
    FbStatement &query = object.db().run(sql, {value});
    while (query.next()) {
        QVariantList row;
        row.reserve(int(dataSet.columns().size()));
        for (size_t i = 0; i < table.columns.size(); ++i)
            row << ValueConv::fromDatabase(table.columns[i], query.value(int(i)));
        for (int i = 0; i < extra; ++i)
            row << QVariant();
        dataSet.table().appendRecord(row);
    }
    query.finish();
}

// The INSERT naming the columns marked '1' in named, kept per table and set of columns.
const QString &insertSql(StandInBizObject &object, const TableDef &table, const QByteArray &named)
{
    QHash<QByteArray, QString> &texts = object.session().insertStatements[&table];
    auto it = texts.constFind(named);
    if (it != texts.constEnd())
        return it.value();
    QStringList columns;
    QStringList marks;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        if (named.at(qsizetype(i)) == '1') {
            columns << table.columns[i].name;
            marks << QStringLiteral("?");
        }
    }
    return texts.insert(named, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table.name, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))).value();
}

QString updateSql(StandInBizObject &object, const TableDef &table, const QString &keyColumn)
{
    return cachedSql(object.session(), QStringLiteral("update:") + table.name, [&] {
        QStringList sets;
        for (const ColumnDef &c : table.columns)
            sets << c.name + QStringLiteral(" = ?");
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table.name, sets.join(QStringLiteral(", ")), keyColumn);
    });
}

// A row names only the columns that get a value: the others are stored empty all the same, and
// a statement with fewer values costs the engine less. (No column a record leaves empty has a
// default it would take instead: GL_ACC's SPECIALACCTYPE, the one with a default, is always filled.)
void insertRow(StandInBizObject &object, StandInDataSet &dataSet, int viewRow)
{
    const TableDef &table = tableOf(dataSet);
    QVariantList values;
    values.reserve(int(table.columns.size()));
    QByteArray named(qsizetype(table.columns.size()), '0');
    MemTable &rows = dataSet.table();
    // A posted row is read from the store, where an empty cell is passed over without making a
    // value of it: most of a row's cells are empty.
    const int phys = rows.state() == MemTable::State::Browse ? rows.physicalRow(viewRow) : -1;
    // Its texts go to the statement as the UTF-8 the store keeps, read in place: nothing changes
    // the rows before the statement has run.
    for (size_t i = 0; i < table.columns.size(); ++i) {
        if (phys >= 0 && rows.physicalIsNull(phys, int(i)))
            continue;
        QVariant value;
        if (phys < 0) {
            value = rows.cell(viewRow, int(i));
        } else if (valueKindOf(rows.fieldDef(int(i)).type) == ValueKind::Text) {
            const QByteArrayView text = rows.physicalUtf8(phys, int(i));
            value = QVariant::fromValue(Utf8View{text.data(), text.size()});
        } else {
            value = rows.physicalValue(phys, int(i));
        }
        if (value.isNull())
            continue;
        named[qsizetype(i)] = '1';
        values << std::move(value);
    }
    object.db().run(insertSql(object, table, named), values);
}

// The column of a table's key that Save draws from a generator (only a single-column whole-number
// key is generated); -1 when there is none.
int generatedKeyColumn(const TableDef &table)
{
    const int i = table.pk.size() == 1 ? table.columnIndex(table.pk.first()) : -1;
    return i >= 0 && isGeneratedKey(table, table.columns[size_t(i)]) ? i : -1;
}

// Draws the key a row lacks in its generated key column; rows of nested sets that pointed at the
// provisional key follow. Nothing when the row has its key.
std::optional<qint64> drawKey(StandInBizObject &object, StandInDataSet &dataSet, int viewRow, int column)
{
    if (!needsKey(dataSet.table().cell(viewRow, column)))
        return std::nullopt;
    const TableDef &table = tableOf(dataSet);
    const qint64 key = object.session().nextKey(object.catalog().keyGenerator(table.name));
    // Only sets nested below a detail follow their parent row through a link; the master's
    // details get its key when they are written.
    static const std::vector<StandInDataSet *> none;
    const std::vector<StandInDataSet *> &children = dataSet.def().isMaster() ? none : object.children(dataSet);
    for (StandInDataSet *child : children) {
        if (child->def().linkMaster.compare(table.columns[size_t(column)].name, Qt::CaseInsensitive) != 0)
            continue;
        // The child's view follows the parent's current row.
        dataSet.table().setRecNo(viewRow + 1);
        MemTable &rows = child->table();
        if (rows.physicalCount() == 0)
            continue; // no row of the set follows any parent row
        const int link = rows.fieldIndex(child->def().linkDetail);
        while (!rows.isEmpty())
            rows.setCell(0, link, key);
    }
    return key;
}

// Gives a row its generated key.
void assignKey(StandInBizObject &object, StandInDataSet &dataSet, int viewRow)
{
    const int column = generatedKeyColumn(tableOf(dataSet));
    if (column < 0)
        return;
    if (const std::optional<qint64> key = drawKey(object, dataSet, viewRow, column))
        dataSet.table().setCell(viewRow, column, *key);
}

void writeDetailRows(StandInBizObject &object, StandInDataSet &dataSet, const QVariant &masterValue)
{
    MemTable &rows = dataSet.table();
    const DataSetDef &def = dataSet.def();
    const int link = rows.fieldIndex(def.linkDetail);
    const int filter = def.filter.column.isEmpty() ? -1 : rows.fieldIndex(def.filter.column);
    const int docType = rows.fieldIndex(QStringLiteral("DOCTYPE"));
    const bool serials = def.table.compare(QLatin1String("ST_SNTRANS"), Qt::CaseInsensitive) == 0;
    const int seq = rows.fieldIndex(QStringLiteral("SEQ"));
    const int key = generatedKeyColumn(tableOf(dataSet));
    // A new row takes its number, its record's key and its own key in one write, the row announced
    // once, where nothing else is written into it. Its key is drawn first: the rows of nested sets
    // that follow it by that key see the same parent row before the other two are written.
    const bool together = seq >= 0 && key >= 0 && key != seq && key != link && masterValue.isValid() && filter < 0
                          && !(serials && docType >= 0);
    for (int row = 0; row < rows.recordCount(); ++row) {
        if (together && rows.cell(row, seq).isNull()) {
            if (const std::optional<qint64> drawn = drawKey(object, dataSet, row, key)) {
                rows.setCells(row, {{seq, row + 1}, {link, masterValue}, {key, *drawn}});
                insertRow(object, dataSet, row);
                continue;
            }
        }
        if (seq >= 0 && rows.cell(row, seq).isNull())
            rows.setCell(row, seq, row + 1);
        if (masterValue.isValid())
            rows.setCell(row, link, masterValue);
        if (filter >= 0)
            rows.setCell(row, filter, def.filter.value);
        if (serials && docType >= 0)
            rows.setCell(row, docType, object.docType());
        assignKey(object, dataSet, row);
        insertRow(object, dataSet, row);
    }
    for (StandInDataSet *child : object.children(dataSet)) {
        // A nested set without a single row has nothing to write below any row: the cursor
        // still walks the rows, but the set's view is not worked out for each of them.
        const bool childEmpty = child->table().physicalCount() == 0;
        for (int row = 0; row < rows.recordCount(); ++row) {
            rows.setRecNo(row + 1);
            if (!childEmpty)
                writeDetailRows(object, *child, QVariant());
        }
    }
}

QString deleteSql(StandInBizObject &object, StandInDataSet &dataSet)
{
    const DataSetDef &def = dataSet.def();
    return cachedSql(object.session(), QStringLiteral("delete:") + object.Name() + QLatin1Char(':') + def.name, [&] {
        QString sql;
        const StandInDataSet *parent = object.dataSet(def.parent);
        if (parent->def().isMaster()) {
            sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(def.table, def.linkDetail);
        } else {
            const DataSetDef &p = parent->def();
            sql = QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT p.%3 FROM %4 p WHERE p.%5 = ?)")
                      .arg(def.table, def.linkDetail, def.linkMaster, p.table, p.linkDetail);
        }
        if (!def.filter.column.isEmpty())
            sql += QStringLiteral(" AND %1 = %2").arg(def.filter.column, ValueConv::quoted(def.filter.value));
        return sql;
    });
}

// The value of the master's column that the root detail sets link to, per data set.
QVariant masterLinkValue(StandInBizObject &object, const DataSetDef &def)
{
    return object.master().table().value(def.linkMaster);
}

void removeDetails(StandInBizObject &object)
{
    // Deepest sets first: their statements reach the rows through their parents.
    std::vector<StandInDataSet *> details = object.details();
    for (auto it = details.rbegin(); it != details.rend(); ++it) {
        StandInDataSet *dataSet = *it;
        if (dataSet->def().isVirtual)
            continue;
        const StandInDataSet *parent = object.dataSet(dataSet->def().parent);
        const DataSetDef &root = parent->def().isMaster() ? dataSet->def() : parent->def();
        object.db().run(deleteSql(object, *dataSet), {masterLinkValue(object, root)});
    }
}

} // namespace

namespace RecordIo {

QVariant load(StandInBizObject &object, const QString &column, const QVariant &value)
{
    StandInDataSet &master = object.master();
    const QString sql = selectSql(object, master).arg(column);
    fillRows(object, master, sql, value);
    if (master.table().isEmpty())
        throw AppError(QStringLiteral("%1: Record not found (%2 = %3)").arg(object.Name(), column, value.toString()));
    master.table().first();
    for (StandInDataSet *dataSet : object.details()) {
        if (dataSet->def().isVirtual)
            continue;
        const StandInDataSet *parent = object.dataSet(dataSet->def().parent);
        const DataSetDef &root = parent->def().isMaster() ? dataSet->def() : parent->def();
        fillRows(object, *dataSet, selectSql(object, *dataSet), masterLinkValue(object, root));
        dataSet->table().first();
    }
    return master.table().value(object.def().keyColumn);
}

QVariant write(StandInBizObject &object)
{
    StandInDataSet &master = object.master();
    const TableDef &table = object.mainTable();
    const QVariant oldKey = object.recordKey();
    assignKey(object, master, 0);
    if (object.isNew()) {
        insertRow(object, master, 0);
    } else {
        QVariantList values;
        for (size_t i = 0; i < table.columns.size(); ++i)
            values << master.table().cell(0, int(i));
        values << oldKey;
        FbStatement &query = object.db().run(updateSql(object, table, object.def().keyColumn), values);
        if (query.numRowsAffected() == 0)
            throw AppError(QStringLiteral("%1: the record was removed meanwhile").arg(object.Name()));
        removeDetails(object);
    }
    for (StandInDataSet *dataSet : object.details()) {
        if (dataSet->def().isVirtual || !object.dataSet(dataSet->def().parent)->def().isMaster())
            continue;
        writeDetailRows(object, *dataSet, masterLinkValue(object, dataSet->def()));
    }
    return master.table().value(object.def().keyColumn);
}

void remove(StandInBizObject &object, const QVariant &key)
{
    removeDetails(object);
    QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(object.def().mainTable, object.def().keyColumn);
    object.db().run(sql, {key});
}

std::unique_ptr<MemTable> asNestedTable(StandInBizObject &object)
{
    auto out = std::make_unique<MemTable>(object.master().Name());
    std::function<std::vector<FieldDef>(StandInDataSet &)> fieldsOf = [&](StandInDataSet &dataSet) {
        // The catalog's columns only: what the table keeps beside them is the server's own.
        const std::vector<FieldDef> &all = dataSet.table().fieldDefs();
        std::vector<FieldDef> fields(all.begin(), all.begin() + qsizetype(dataSet.columns().size()));
        for (StandInDataSet *child : object.children(dataSet)) {
            FieldDef nested;
            nested.name = child->def().nestedField;
            nested.type = FieldType::DataSet;
            nested.nested = fieldsOf(*child);
            fields.push_back(nested);
        }
        return fields;
    };
    out->setFieldDefs(fieldsOf(object.master()));
    out->createDataSet();

    std::function<void(StandInDataSet &, MemTable &)> copyRows = [&](StandInDataSet &from, MemTable &to) {
        MemTable &rows = from.table();
        const int plain = int(from.columns().size());
        const std::vector<StandInDataSet *> nested = object.children(from);
        for (int row = 0; row < rows.recordCount(); ++row) {
            QVariantList values;
            for (int f = 0; f < plain; ++f)
                values << rows.cell(row, f);
            for (size_t n = 0; n < nested.size(); ++n)
                values << QVariant();
            to.appendRecord(values);
            to.last();
            rows.setRecNo(row + 1);
            for (size_t n = 0; n < nested.size(); ++n)
                copyRows(*nested[n], to.detail(plain + int(n)));
        }
    };
    copyRows(object.master(), *out);
    out->first();
    return out;
}

} // namespace RecordIo
