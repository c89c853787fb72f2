#pragma once

#include "StandInServer.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A company on the Firebird server on 127.0.0.1 (see FirebirdServer, which tests needing it derive
// from), made the way `kestrix create` makes it in a folder the server can reach, with the users a
// served company needs; dropped again with the object.
class ServedCompany
{
public:
    ServedCompany(const QString &dbName, const QString &companyName);
    ~ServedCompany();
    ServedCompany(const ServedCompany &) = delete;
    ServedCompany &operator=(const ServedCompany &) = delete;

    // Why the company could not be made; empty when it was.
    QString error() const { return m_error; }
    const DatabaseLocation &location() const { return m_location; }
    // A server logged in to the company as its first user.
    std::unique_ptr<StandInServer> server() const;

private:
    QTemporaryDir m_dir;
    QString m_dbName;
    QString m_dcf;
    DatabaseLocation m_location;
    QString m_error;
};
