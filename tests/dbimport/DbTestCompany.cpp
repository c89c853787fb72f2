/*
 * Runs SQL on a test company's connection and stores the rows that lookups need. Statements go
 * through one helper that prepares, binds and executes them and reports a database error as a test
 * failure together with the statement. Reading a column and seeding both build on it.
 */
#include "DbTestCompany.h"

#include <QSqlError>

#include <gtest/gtest.h>

namespace DbTest {

namespace {

// Uses EXPECT and not ASSERT, because a function that returns a value can't use ASSERT. After a
// failure it therefore goes on and returns a query without rows.
QSqlQuery run(DbConnection &connection, const QString &statement, const QVariantList &values)
{
    QSqlQuery query(connection.db());
    EXPECT_TRUE(query.prepare(statement)) << query.lastError().text().toStdString() << " " << statement.toStdString();
    // Values are bound by position, so they must come in the order of the placeholders in the
    // statement.
    for (const QVariant &value : values)
        query.addBindValue(value);
    EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString() << " " << statement.toStdString();
    return query;
}

} // namespace

void exec(DbConnection &connection, const QString &statement, const QVariantList &values)
{
    run(connection, statement, values);
}

QStringList column(DbConnection &connection, const QString &statement, const QVariantList &values)
{
    QSqlQuery query = run(connection, statement, values);
    QStringList texts;
    // A fresh query stands before its first row, so next() comes before the first value(). A
    // database Null becomes an empty text, and no rows give an empty list.
    while (query.next())
        texts << query.value(0).toString();
    return texts;
}

void seedLookups(DbConnection &connection)
{
    // Later rows refer to earlier ones by code, as the units, the BOM line and the alternative do
    // to I1 and I2. Put a new row after the rows it names.
    const QStringList statements = {
        QStringLiteral("INSERT INTO ST_ITEM (DOCKEY, CODE) VALUES (9001, 'I1')"),
        QStringLiteral("INSERT INTO ST_ITEM (DOCKEY, CODE) VALUES (9002, 'I2')"),
        QStringLiteral("INSERT INTO ST_ITEM_UOM (CODE, UOM, RATE) VALUES ('I1', 'UNIT', 1)"),
        QStringLiteral("INSERT INTO ST_ITEM_UOM (CODE, UOM, RATE) VALUES ('I1', 'BOX', 12)"),
        QStringLiteral("INSERT INTO ST_ITEM_UOM (CODE, UOM, RATE) VALUES ('I2', 'UNIT', 1)"),
        QStringLiteral("INSERT INTO AR_CUSTOMER (CODE) VALUES ('C1')"),
        QStringLiteral("INSERT INTO AP_SUPPLIER (CODE, REGISTERNO, BRN, BRN2, GSTNO) VALUES ('S1', 'R-1', 'B-1', 'B-2', 'G-1')"),
        QStringLiteral("INSERT INTO ST_PRICETAG (CODE) VALUES ('T1')"),
        QStringLiteral("INSERT INTO ST_CATEGORY (CODE) VALUES ('K1')"),
        QStringLiteral("INSERT INTO PROJECT (CODE) VALUES ('P1')"),
        QStringLiteral("INSERT INTO AR_IV (DOCKEY, DOCNO) VALUES (501, 'IV-1')"),
        QStringLiteral("INSERT INTO ST_ITEM_BOM (AUTOKEY, SEQ, CODE, SUBCODE, UOM) VALUES (9101, 1, 'I1', 'I2', 'UNIT')"),
        QStringLiteral("INSERT INTO ST_ITEM_ALT (CODE, ALTCODE, UOM) VALUES ('I1', 'I2', 'UNIT')"),
        QStringLiteral("INSERT INTO AP_SUPPLIERBANKACC (AUTOKEY, CODE, BANK, ACCNO) VALUES (9201, 'S1', 'MBB', '111')"),
    };
    // Each statement is run on its own, so a failure names the very row that was not accepted.
    for (const QString &statement : statements)
        exec(connection, statement);
}

} // namespace DbTest
