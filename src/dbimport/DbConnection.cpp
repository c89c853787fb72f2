/*
 * Manages one named Qt database connection from opening to removal. Each object draws a unique
 * name at construction, and open() registers the driver under it, replacing any connection the
 * object had before. The static helpers prepare what open() needs: the path from folder and file
 * name, and the password from the list entry or the option store.
 */
#include "DbConnection.h"

#include "AppError.h"
#include "CompanyDatabase.h"
#include "OptionScrambler.h"
#include "OptionStore.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QStringList>

namespace {

// Qt keeps connections in a registry by name, so two objects sharing a name would replace each
// other's connection. The atomic counter gives "FDConn_FB-0", "FDConn_FB-1" and so on.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("FDConn_FB-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

DbConnection::DbConnection()
    : m_connectionName(nextConnectionName())
{
}

DbConnection::~DbConnection()
{
    close();
}

// "C:/Data" with "A.FDB" gives "C:/Data/A.FDB", and "C:\Data" gives "C:\Data\A.FDB". The folder is
// trimmed only to test for blankness; otherwise it is used as it stands.
QString DbConnection::databasePath(const QString &folder, const QString &database)
{
    if (folder.trimmed().isEmpty())
        return database;
    const QChar separator = folder.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    // A folder written with its closing separator gets no second one.
    return folder.endsWith(separator) ? folder + database : folder + separator + database;
}

QString DbConnection::password(const QString &entryPassword, const QString &optionPath)
{
    const QString own = entryPassword.trimmed();
    if (!own.isEmpty())
        return own;
    return UnscrambleOptionText(ReadOption(optionPath, defaultPasswordKey));
}

void DbConnection::storeDefaultPassword(const QString &optionPath, const QString &password)
{
    WriteOption(optionPath, defaultPasswordKey, ScrambleOptionText(password), QStringLiteral("String"));
}

void DbConnection::open(const QString &server, const QString &path, const QString &password)
{
    close();
    // Embedded Firebird shares the company with the stand-in only in its shared server mode.
    CompanyDatabase::useProjectFirebirdConfig();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connectionName);
    const QString host = server.trimmed();
    if (!host.isEmpty()) {
        // "srv/3051" sets host "srv" and port 3051; without a "/" the driver's own default port
        // applies.
        const QStringList hostPort = host.split(QLatin1Char('/'));
        m_db.setHostName(hostPort.value(0));
        if (hostPort.size() > 1)
            m_db.setPort(hostPort.value(1).toInt());
    }
    m_db.setDatabaseName(path);
    m_db.setUserName(userName);
    m_db.setPassword(password);
    m_db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!m_db.open()) {
        // The error is copied first, because close() resets m_db and its last error with it.
        const QSqlError error = m_db.lastError();
        const QString text = error.databaseText().trimmed().isEmpty() ? error.text().trimmed() : error.databaseText().trimmed();
        close();
        throw AppError(QStringLiteral("Cannot connect to %1: %2").arg(path, text));
    }
}

bool DbConnection::isOpen() const
{
    return m_db.isOpen();
}

void DbConnection::close()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    m_db.close();
    // Our own handle must be dropped before removeDatabase(), which otherwise warns that the
    // connection is still in use. Queries made from db() should be gone by then for the same
    // reason.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}
