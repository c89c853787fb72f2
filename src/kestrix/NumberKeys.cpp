#include "NumberKeys.h"

#include "Catalog.h"
#include "CompanyDatabase.h"

#include "AppError.h"
#include "TextUtils.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

bool is(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// A key's columns in any order, as the database lists an index's.
QString signature(const QString &table, QStringList columns)
{
    for (QString &column : columns)
        column = column.toUpper();
    columns.sort();
    return table.toUpper() + QLatin1Char(':') + columns.join(QLatin1Char(','));
}

// The unique indexes the company has: by their columns, and by name with whether they cover
// only some rows (an expression).
struct Present
{
    QSet<QString> signatures;
    QHash<QString, bool> partialByName;

    bool covers(const NumberKeys::Key &key) const
    {
        return signatures.contains(signature(key.table, key.columns)) || partialByName.contains(key.name);
    }
};

Present present(CompanyDatabase &db)
{
    CompanyDatabase::Scope scope(db, CompanyDatabase::Scope::Read);
    FbStatement &rows = db.run(QStringLiteral(
        "SELECT TRIM(i.RDB$INDEX_NAME), TRIM(i.RDB$RELATION_NAME), TRIM(s.RDB$FIELD_NAME), IIF(i.RDB$EXPRESSION_BLR IS NULL, 0, 1) "
        "FROM RDB$INDICES i LEFT JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
        "WHERE i.RDB$UNIQUE_FLAG = 1 AND COALESCE(i.RDB$INDEX_INACTIVE, 0) = 0 ORDER BY 1"));
    QHash<QString, QPair<QString, QStringList>> columnsByIndex;
    Present found;
    while (rows.next()) {
        const QString name = rows.value(0).toString();
        auto &entry = columnsByIndex[name];
        entry.first = rows.value(1).toString();
        if (!rows.value(2).isNull())
            entry.second << rows.value(2).toString();
        found.partialByName.insert(name, rows.value(3).toInt() == 1);
    }
    rows.finish();
    for (const auto &[table, columns] : std::as_const(columnsByIndex)) {
        if (!columns.isEmpty())
            found.signatures.insert(signature(table, columns));
    }
    return found;
}

QString plainIndex(const NumberKeys::Key &key)
{
    return QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)").arg(key.name, key.table, key.columns.join(QStringLiteral(", ")));
}

QString sameColumns(const NumberKeys::Key &key, const QString &a, const QString &b)
{
    QStringList same;
    for (const QString &column : key.columns)
        same << QStringLiteral("%1.%3 = %2.%3").arg(a, b, column);
    return same.join(QStringLiteral(" AND "));
}

// The keys of the rows whose number an earlier row (by key) holds already.
QStringList copies(CompanyDatabase &db, const NumberKeys::Key &key)
{
    CompanyDatabase::Scope scope(db, CompanyDatabase::Scope::Read);
    FbStatement &rows = db.run(QStringLiteral("SELECT a.%1 FROM %2 a WHERE EXISTS (SELECT 1 FROM %2 b WHERE %3 AND b.%1 < a.%1)")
                                   .arg(key.keyColumn, key.table, sameColumns(key, QStringLiteral("a"), QStringLiteral("b"))));
    QStringList keys;
    while (rows.next())
        keys << rows.value(0).toString();
    rows.finish();
    return keys;
}

// The same key over every row but the copies: one value of the columns (none when a column is
// empty, as a key of the columns themselves leaves such a row out), the copies' left empty.
QString partialIndex(const NumberKeys::Key &key, const QStringList &copyKeys)
{
    QStringList parts;
    for (qsizetype i = 0; i < key.columns.size(); ++i) {
        const QString column = QStringLiteral("TRIM(TRAILING FROM %1)").arg(key.columns.at(i));
        // Each column but the last is led by its length, so that no two rows of different values
        // join to the same text.
        parts << (i + 1 < key.columns.size() ? QStringLiteral("CHAR_LENGTH(%1) || ':' || %1 || '|'").arg(column) : column);
    }
    QStringList lists;
    constexpr qsizetype listSize = 1000; // Firebird takes at most 1,500 values in one IN list
    for (qsizetype at = 0; at < copyKeys.size(); at += listSize)
        lists << QStringLiteral("%1 IN (%2)").arg(key.keyColumn, copyKeys.mid(at, listSize).join(QStringLiteral(", ")));
    return QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 COMPUTED BY (IIF(%3, NULL, %4))")
        .arg(key.name, key.table, lists.join(QStringLiteral(" OR ")), parts.join(QStringLiteral(" || ")));
}

// The numbers the table holds more than once, one line each.
QStringList heldTwice(CompanyDatabase &db, const NumberKeys::Key &key)
{
    CompanyDatabase::Scope scope(db, CompanyDatabase::Scope::Read);
    const QString columns = key.columns.join(QStringLiteral(", "));
    FbStatement &rows = db.run(QStringLiteral("SELECT %1, COUNT(*) FROM %2 GROUP BY %1 HAVING COUNT(*) > 1 ORDER BY %1").arg(columns, key.table));
    QStringList lines;
    while (rows.next()) {
        QStringList values;
        for (qsizetype i = 0; i < key.columns.size(); ++i)
            values << QStringLiteral("%1 '%2'").arg(key.columns.at(i), CutValue(rows.value(int(i)).toString().trimmed()));
        lines << QStringLiteral("%1: %2 is stored %3 times; no further record can take it")
                     .arg(key.table, values.join(QStringLiteral(", ")))
                     .arg(rows.value(int(key.columns.size())).toLongLong());
    }
    rows.finish();
    return lines;
}

// A key is added at an open, where nobody waits long: a table another program is writing to
// meanwhile gets its key at a later open.
constexpr int waitForTable = 2; // seconds

void execute(CompanyDatabase &db, const QString &ddl)
{
    db.changeStructure({ddl}, waitForTable);
}

// Adds one key: over every row, else (the table holds copies) over every row but the copies.
// What stood in the way is told in notices, unless another program added the key meanwhile.
void add(CompanyDatabase &db, const NumberKeys::Key &key, QStringList &notices)
{
    QString failure;
    for (int pass = 0; pass < 2; ++pass) {
        try {
            if (pass == 0) {
                execute(db, plainIndex(key));
            } else {
                const QStringList copyKeys = copies(db, key);
                if (copyKeys.isEmpty())
                    break;
                execute(db, partialIndex(key, copyKeys));
            }
            return;
        } catch (const AppError &error) {
            if (present(db).covers(key))
                return;
            failure = error.message();
        }
    }
    notices << QStringLiteral("%1: the key that keeps %2 to one record could not be added: %3")
                   .arg(key.table, key.columns.join(QStringLiteral(", ")), failure);
}

} // namespace

namespace NumberKeys {

bool ownNumber(const BizObjectDef &def)
{
    return !is(def.mainTable, "AR_DPDTL") && !is(def.mainTable, "AP_SIDTL") && !is(def.mainTable, "GL_STOCK");
}

bool perSupplier(const QString &table)
{
    static const QStringList tables = {QStringLiteral("PH_PI"), QStringLiteral("PH_SD"), QStringLiteral("PH_SC"),
                                       QStringLiteral("AP_PI"), QStringLiteral("AP_SD"), QStringLiteral("AP_SC")};
    return tables.contains(table, Qt::CaseInsensitive);
}

std::vector<Key> of(const Catalog &catalog)
{
    std::vector<Key> keys;
    QSet<QString> tables;
    for (const QString &name : catalog.bizObjectNames()) {
        const BizObjectDef &def = *catalog.bizObject(name);
        const QString table = def.mainTable.toUpper();
        if (!ownNumber(def) || tables.contains(table))
            continue;
        tables.insert(table);
        Key key{table, {def.codeColumn.toUpper()}, def.keyColumn.toUpper(), QStringLiteral("KX_NO_") + table};
        if (!def.filter.column.isEmpty())
            key.columns << def.filter.column.toUpper();
        if (perSupplier(table))
            key.columns << QStringLiteral("CODE");
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) { return a.table < b.table; });
    return keys;
}

QStringList protect(CompanyDatabase &db, const Catalog &catalog)
{
    const std::vector<Key> keys = of(catalog);
    Present found = present(db);
    std::vector<const Key *> missing;
    for (const Key &key : keys) {
        if (!found.covers(key))
            missing.push_back(&key);
    }
    QStringList notices;
    if (!missing.empty()) {
        // All in one commit where nothing stands in the way: a new company, or one without copies.
        QStringList all;
        for (const Key *key : missing)
            all << plainIndex(*key);
        try {
            db.changeStructure(all, waitForTable);
        } catch (const AppError &) {
            for (const Key *key : missing)
                add(db, *key, notices);
        }
        found = present(db);
    }
    for (const Key &key : keys) {
        if (found.partialByName.value(key.name))
            notices << heldTwice(db, key);
    }
    return notices;
}

} // namespace NumberKeys
