#pragma once

#include "CellValue.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class QSqlQuery;

// What the passes over loaded rows through SQLite share: a database held in memory for one pass,
// the column type of a field, a cell as SQLite is given it, and SQLite's refusals as AppError.
namespace SqliteMemory {

// An in-memory database under a connection name of its own, removed with it. Opening it raises
// AppError with SQLite's message when that fails.
class Database
{
public:
    explicit Database(const QString &namePrefix);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QSqlDatabase database() const;

private:
    QString m_name;
};

// INTEGER, REAL, BLOB or TEXT.
QString columnType(ValueKind kind);

// Dates and times as ISO text, which sorts and compares as dates; booleans as 0 and 1; Null as Null.
QVariant cellValue(ValueKind kind, const QVariant &value);

// SQLite's own message for the query's last error, else Qt's.
QString errorText(const QSqlQuery &query);

// Raises AppError with errorText when ok is false.
void check(const QSqlQuery &query, bool ok);

} // namespace SqliteMemory
