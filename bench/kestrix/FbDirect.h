#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ibase.h>

#include <memory>
#include <vector>

// The floor the stand-in is measured against: Firebird's own client interface, with statements
// prepared once for the connection and run in transactions of the caller's choosing (the Qt
// driver cannot keep a statement across transactions). Values go in as texts; Firebird converts.
class FbDirect
{
public:
    explicit FbDirect(const QString &path, const QString &user);
    ~FbDirect();
    FbDirect(const FbDirect &) = delete;
    FbDirect &operator=(const FbDirect &) = delete;

    // Whether the database's writes reach the disk before each call returns (as created: yes).
    static void setForcedWrites(const QString &path, bool on);

    int prepare(const QString &sql); // returns the statement's number
    void begin();
    void beginReadOnly(); // read committed
    void execute(int statement, const QStringList &values);
    // Runs a prepared SELECT in the open transaction: the first row's columns as texts, a Null as a
    // null text (no row: none).
    QStringList firstRow(int statement, const QStringList &values);
    // Prepares sql, runs it in the open transaction, fetches its rows and drops it.
    int select(const QString &sql); // returns the number of rows
    // Runs a prepared SELECT in the open transaction and fetches its rows; returns their number.
    int rows(int statement, const QStringList &values);
    void commit();

private:
    // Where a SELECT's rows are fetched to: buffers of the columns' own types.
    struct Columns
    {
        std::unique_ptr<char[]> area; // XSQLDA
        std::vector<QByteArray> buffers;
        std::vector<short> nulls;
        XSQLDA *da = nullptr;
    };
    struct Statement
    {
        isc_stmt_handle handle = 0;
        std::unique_ptr<char[]> input; // XSQLDA
        int count = 0;
        Columns columns; // described at its first rows()
    };
    void check(const char *what);
    // The columns of a prepared statement, described into area (grown to hold them all).
    XSQLDA *describeColumns(isc_stmt_handle &stmt, std::unique_ptr<char[]> &area);
    void bindColumns(isc_stmt_handle &stmt, Columns &columns);
    int fetchAll(isc_stmt_handle &stmt, XSQLDA *da); // every row of an executed SELECT

    ISC_STATUS m_status[ISC_STATUS_LENGTH] = {};
    isc_db_handle m_db = 0;
    isc_tr_handle m_tr = 0;
    std::vector<Statement> m_statements;
};
