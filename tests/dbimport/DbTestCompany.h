#pragma once

#include "DbConnection.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Helpers over the direct database window's own connection to a test company.
namespace DbTest {

// Runs a statement with bound values; fails the test with the database's message.
void exec(DbConnection &connection, const QString &statement, const QVariantList &values = {});
// The first column of every row, as text.
QStringList column(DbConnection &connection, const QString &statement, const QVariantList &values = {});
inline QString scalar(DbConnection &connection, const QString &statement, const QVariantList &values = {})
{
    return column(connection, statement, values).value(0);
}

// The rows the checks look up: items I1 and I2 (I1 with the units UNIT and BOX), customer C1,
// supplier S1 (registration R-1, BRN B-1, BRN2 B-2, tax number G-1), price tag T1, category K1,
// project P1, invoice IV-1 with key 501, a BOM line of I1 with SEQ 1, an alternative item I2 of
// I1 and the bank account 111. Each test program has a company of its own.
void seedLookups(DbConnection &connection);

} // namespace DbTest
