#pragma once

#include "FbStatement.h"
#include "ShapeCache.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

class LockWatch;

// Where a company database lies and whom to connect as. An empty server means embedded Firebird.
struct DatabaseLocation
{
    QString server;   // "host" or "host/port"; empty: embedded
    QString path;     // the .fdb file (on the server's machine when served)
    QString user = QStringLiteral("PWJFAN");
    QString password;
};

// One connection to a company database with the statements the stand-in keeps prepared. Qt's
// driver opens the connection; the stand-in's own statements and its transactions go through
// Firebird's client interface on that connection, so that a statement is prepared once for the
// connection rather than once per transaction. Every failure raises AppError with Firebird's message
// (FbError for the engine's own).
class CompanyDatabase
{
public:
    explicit CompanyDatabase(const DatabaseLocation &location);
    ~CompanyDatabase();
    CompanyDatabase(const CompanyDatabase &) = delete;
    CompanyDatabase &operator=(const CompanyDatabase &) = delete;

    // Points embedded Firebird at the project's configuration (shared server mode) unless the
    // environment names one already. Must run before the first connection of the process.
    static void useProjectFirebirdConfig();

    const DatabaseLocation &location() const { return m_location; }
    QSqlDatabase &db() { return m_db; }

    // The user whose connection runs the SELECT texts callers write (Execute, Select): it holds
    // only SELECT privileges, so that no such text can change the company, generators included.
    // Embedded Firebird takes the user name as given; a server needs the user with the password
    // of the company's user.
    static inline const QString readerUser = QStringLiteral("KX_READONLY");
    // The connection as readerUser, opened on first use after granting it SELECT on every table
    // and view that lacks the grant, and its transaction (see readTransaction).
    isc_db_handle readerHandle();
    // Whether readerUser may connect, without opening the reader connection for good (it grants
    // its SELECTs when it first opens, so that tables made until then are read).
    void checkReader() const;
    isc_tr_handle &readerTransaction();
    // The statements kept for the shapes of callers' SELECT texts on the reader connection.
    ShapeCache &readerShapes() { return m_readerShapes; }
    LockWatch *readerWatch(); // bounds the reader connection's calls

    // How long a statement may wait for a row another transaction holds before it fails:
    // the installation's LockTimeout (KX_LOCK_TIMEOUT), 30 seconds unless set. A call without
    // an answer a margin past it finds the server not answering (LockWatch): CompanyUnreachable.
    static int defaultLockTimeout();
    void setLockTimeout(int seconds);

    // A prepared statement kept for the life of the connection, bound afresh by each run(); its
    // rows are read before the transaction ends.
    FbStatement &prepared(const QString &sql);
    FbStatement &run(const QString &sql, const QVariantList &values = {});
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // Changes of the database's structure, run once and not kept, in a transaction of their own
    // committed at once (Firebird carries them out then). Where another transaction holds a table
    // they touch, they wait for it at most waitSeconds, then fail.
    void changeStructure(const QStringList &statements, int waitSeconds);

    // A connection that broke or whose server stopped answering is replaced at the start of the
    // next call of the interface (an outermost Scope, or a caller's SELECT); when no new one
    // opens, that call fails with CompanyUnreachable.
    void reopenIfBroken();

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Every statement runs in a transaction of the connection. A Scope (one per call of the
    // automation interface) opens one when none is open and commits it when the outermost scope
    // ends, or rolls it back when it ends by an exception. Each transaction is a snapshot of its
    // own (Firebird's default: concurrency, wait), so that the next one sees what other
    // connections committed meanwhile.
    // A Read scope that is outermost runs its statements in the connection's read transaction
    // instead, until a statement of a Write scope inside it opens the write transaction.
    class Scope
    {
    public:
        enum Access { Write, Read };
        explicit Scope(CompanyDatabase &db, Access access = Write);
        ~Scope() noexcept(false);
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
        void commit(); // ends the transaction now (outermost scope only)
        // Undoes the transaction's work and goes on in a fresh one, which sees what others
        // committed meanwhile; false (nothing done) when the scope is not the outermost.
        bool restart();

    private:
        CompanyDatabase &m_db;
        bool m_owner = false;
        int m_exceptions = 0;
    };

    // count keys drawn from generator at once; returns the first.
    qint64 drawKeys(const QString &generator, int count = 1);

    QString setting(const QString &name);
    void setSetting(const QString &name, const QString &value);

private:
    // Read-only, read committed and kept open for the life of its connection: each statement
    // sees what was committed before it, and the reads write nothing (a transaction's start and
    // end each write a page, synchronously when the database forces its writes). Such a
    // transaction holds back no garbage collection.
    static void startReadTransaction(isc_db_handle &db, isc_tr_handle &tr, LockWatch &watch);
    static void endReadTransaction(isc_tr_handle &tr, LockWatch *watch);
    void open();
    void close();
    QSqlDatabase connectReader(const QString &name) const;
    bool broken() const;
    void reopen();
    isc_tr_handle &statementTransaction(); // the one the next statement runs in

    DatabaseLocation m_location;
    QString m_connectionName;
    QSqlDatabase m_db;
    QString m_readerName;
    QSqlDatabase m_reader;
    isc_db_handle m_readerHandle = 0;
    isc_tr_handle m_readerTransaction = 0;
    ShapeCache m_readerShapes;
    isc_db_handle m_handle = 0; // the connection Qt's driver opened
    isc_tr_handle m_transaction = 0;
    isc_tr_handle m_readTransaction = 0; // of m_handle
    bool m_reading = false;              // an outermost Read scope is open
    std::unique_ptr<LockWatch> m_lockWatch; // none while the connection is closed
    std::unique_ptr<LockWatch> m_readerWatch;
    int m_lockTimeout = defaultLockTimeout();
    QHash<QString, std::shared_ptr<FbStatement>> m_statements;
    bool m_inTransaction = false;
    int m_scopes = 0;
};
