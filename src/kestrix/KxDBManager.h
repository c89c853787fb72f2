#pragma once

#include <QByteArray>
#include <QString>

class KxDBManager
{
public:
    virtual ~KxDBManager() = default;

    // Runs one SELECT (or WITH) statement read-only and returns its rows as a data packet;
    // any other statement, or one the database refuses, raises AppError.
    virtual QByteArray Execute(const QString &statement) = 0;
};
