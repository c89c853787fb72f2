#pragma once

#include <QSqlDatabase>
#include <QString>

// The direct database window's own connection to a company database (FDConn_FB), opened as the
// company's database user: embedded when the database list names no server, else through the
// server. Every failure raises AppError with the database's message.
class DbConnection
{
public:
    static inline const QString userName = QStringLiteral("PWJFAN");
    // Option holding the password used when a list entry has none, scrambled like every stored
    // password; there is no built-in one.
    static inline const QString defaultPasswordKey = QStringLiteral("FBDefaultPassword");

    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    // The folder, a separator and the file name: "/" when the folder holds a "/", else "\"; a
    // blank folder gives the file name alone, a folder ending in its separator gets no second one.
    static QString databasePath(const QString &folder, const QString &database);
    // The entry's password, trimmed, or the stored fallback when that is empty.
    static QString password(const QString &entryPassword, const QString &optionPath);
    static void storeDefaultPassword(const QString &optionPath, const QString &password);

    // Closes any earlier connection and opens the database; server "host" or "host/port".
    void open(const QString &server, const QString &path, const QString &password);
    bool isOpen() const;
    QSqlDatabase &db() { return m_db; }

private:
    void close();

    QString m_connectionName;
    QSqlDatabase m_db;
};
