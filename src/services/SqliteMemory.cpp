/*
 * Gives a pass over loaded rows its own in-memory SQLite database, and turns field kinds, cells
 * and query errors into the form SQLite and the callers need.
 */
#include "SqliteMemory.h"

#include "AppError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace SqliteMemory {

// Qt keeps connections in one list by name, so the random part keeps two databases with the same
// prefix apart.
Database::Database(const QString &namePrefix)
    : m_name(namePrefix + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open()) {
        const QString error = db.lastError().text();
        // The handle has to be let go before the connection is removed, or Qt warns that it is
        // still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw AppError(error);
    }
}

Database::~Database()
{
    database().close();
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Database::database() const
{
    // false keeps Qt from opening a closed connection by itself.
    return QSqlDatabase::database(m_name, false);
}

QString columnType(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Integer:
    case ValueKind::Boolean:
        return QStringLiteral("INTEGER");
    case ValueKind::Float:
        return QStringLiteral("REAL");
    case ValueKind::Bytes:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("TEXT");
    }
}

QVariant cellValue(ValueKind kind, const QVariant &value)
{
    // A null QString is bound as NULL, whatever the column's type.
    if (!value.isValid() || value.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    switch (kind) {
    case ValueKind::Date:
    case ValueKind::Time:
    case ValueKind::DateTime:
        return CellValue::toText(kind, value);
    case ValueKind::Boolean:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

QString errorText(const QSqlQuery &query)
{
    const QSqlError error = query.lastError();
    // The driver's own text comes first; Qt's combined text stands in when that is empty.
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

void check(const QSqlQuery &query, bool ok)
{
    if (!ok)
        throw AppError(errorText(query));
}

} // namespace SqliteMemory
