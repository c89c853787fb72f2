/*
 * Opens a Firebird database through Qt's driver, then takes the raw handle out of it and runs
 * statements and transactions directly on Firebird's client interface. Work normally starts with a
 * Scope, which replaces a broken connection and sets the access; run() then picks the transaction,
 * fetches or prepares the statement and executes it, and the outermost Scope commits or rolls
 * back. A second connection for the read-only user opens on first use. Client calls made through a
 * LockWatch need one to exist, so open() must have succeeded before them.
 */
#include "CompanyDatabase.h"

#include "CompanyUnreachable.h"
#include "LockWatch.h"

#include "AppError.h"
#include "InstallConfig.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <iterator>

namespace {

QString errorText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// Qt registers connections under a name, so each one needs its own; reopen() takes a fresh name
// too. The counter starts at 0 and is shared by all instances in the process.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("kestrix-standin-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Doubles embedded quotes so that names in lower case or with odd characters survive in SQL: A"B
// becomes "A""B".
QString quotedName(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QSqlDatabase connect(const DatabaseLocation &location, const QString &connectionName, const QString &user)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
    if (!location.server.isEmpty()) {
        // "db1/3051" gives host db1 and port 3051; "db1" alone leaves the driver's default port.
        // With an empty server no host is set at all, which selects embedded access.
        const QStringList hostPort = location.server.split(QLatin1Char('/'));
        db.setHostName(hostPort.value(0));
        if (hostPort.size() > 1)
            db.setPort(hostPort.value(1).toInt());
    }
    db.setDatabaseName(location.path);
    db.setUserName(user);
    db.setPassword(location.password);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!db.open()) {
        const QString message = errorText(db.lastError());
        // Qt wants no QSqlDatabase copy left when a connection is removed, so the local one is
        // emptied first. The message was read before that, while the connection still existed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw AppError(QStringLiteral("Cannot open database %1: %2").arg(location.path, message));
    }
    return db;
}

// Qt's driver hands out the connection's handle as it is: an isc_db_handle.
isc_db_handle handleOf(const QSqlDatabase &db)
{
    // The handle comes as a QVariant; the type name is compared as well in case the two sides
    // registered the type separately. Any other type gives 0, which open() treats as a failure.
    const QVariant handle = db.driver()->handle();
    if (handle.metaType() == QMetaType::fromType<isc_db_handle>() || qstrcmp(handle.typeName(), "isc_db_handle") == 0)
        return *static_cast<const isc_db_handle *>(handle.constData());
    return 0;
}

} // namespace

void CompanyDatabase::useProjectFirebirdConfig()
{
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return;
    // Installed beside the program, or (in a build tree) the source folder's copy.
    const QStringList candidates = {QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kestrix/firebird"),
                                    QStringLiteral(KX_FIREBIRD_CONF_DIR)};
    // The first folder that holds a firebird.conf wins; when neither does, the environment stays
    // as it was and Firebird uses its own defaults.
    for (const QString &dir : candidates) {
        if (QDir(dir).exists(QStringLiteral("firebird.conf"))) {
            qputenv("FIREBIRD", QFile::encodeName(QDir(dir).absolutePath()));
            return;
        }
    }
}

CompanyDatabase::CompanyDatabase(const DatabaseLocation &location)
    : m_location(location)
    , m_connectionName(nextConnectionName())
{
    useProjectFirebirdConfig();
    open();
}

CompanyDatabase::~CompanyDatabase()
{
    close();
}

void CompanyDatabase::open()
{
    m_db = connect(m_location, m_connectionName, m_location.user);
    m_handle = handleOf(m_db);
    if (m_handle == 0)
        throw AppError(QStringLiteral("Cannot open database %1: the connection has no Firebird handle").arg(m_location.path));
    m_lockWatch = std::make_unique<LockWatch>(m_db);
    m_lockWatch->setTimeout(std::chrono::seconds(m_lockTimeout));
}

void CompanyDatabase::close()
{
    // A connection whose server stopped answering would hold every goodbye below: both
    // connections are dropped on this side first.
    const bool broken = this->broken();
    if (broken) {
        if (m_lockWatch)
            m_lockWatch->abandon();
        if (m_readerWatch)
            m_readerWatch->abandon();
    }
    // The order matters: statements go while their connection is still open, transactions end
    // while their watches exist, and the Qt connections close last. Each QSqlDatabase member is
    // emptied before its name is removed.
    m_statements.clear();
    m_readerShapes = {};
    rollback();
    endReadTransaction(m_readTransaction, m_lockWatch.get());
    endReadTransaction(m_readerTransaction, m_readerWatch.get());
    m_lockWatch.reset();
    m_readerWatch.reset();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    if (!m_readerName.isEmpty()) {
        m_reader.close();
        m_reader = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_readerName);
        m_readerName.clear();
        m_readerHandle = 0;
    }
    m_handle = 0;
}

bool CompanyDatabase::broken() const
{
    return (m_lockWatch && m_lockWatch->broken()) || (m_readerWatch && m_readerWatch->broken());
}

void CompanyDatabase::reopenIfBroken()
{
    // Never inside a scope: a replacement drops the open transaction and the prepared statements
    // its callers may still refer to. A missing watch means an earlier reopen() failed, so it is
    // tried again.
    if (m_scopes == 0 && (!m_lockWatch || broken()))
        reopen();
}

void CompanyDatabase::reopen()
{
    close();
    m_connectionName = nextConnectionName();
    try {
        open();
    } catch (const AppError &error) {
        // Left without a connection, the next call tries again.
        m_lockWatch.reset();
        CompanyUnreachable::raise(CompanyUnreachable::Lost, error.message());
    }
}

int CompanyDatabase::defaultLockTimeout()
{
    bool ok = false;
    // Text that is no number, 0 and negative values all fall back to 30; " 45 " gives 45.
    const int seconds = InstallConfig(QString()).Value(QStringLiteral("LockTimeout")).trimmed().toInt(&ok);
    return ok && seconds > 0 ? seconds : 30;
}

void CompanyDatabase::setLockTimeout(int seconds)
{
    // Kept as well as passed on, because open() and readerHandle() apply it to connections made
    // later.
    m_lockTimeout = seconds;
    if (m_lockWatch)
        m_lockWatch->setTimeout(std::chrono::seconds(seconds));
    if (m_readerWatch)
        m_readerWatch->setTimeout(std::chrono::seconds(seconds));
}

isc_db_handle CompanyDatabase::readerHandle()
{
    if (!m_readerName.isEmpty())
        return m_readerHandle;
    {
        // A write scope, since the grants below run in m_transaction. The block ends it before the
        // reader connects, so that, when it is the outermost, the grants are committed by then.
        Scope scope(*this);
        const QString sql = QStringLiteral(
            "SELECT TRIM(r.RDB$RELATION_NAME) FROM RDB$RELATIONS r WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 "
            "AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES p WHERE p.RDB$RELATION_NAME = r.RDB$RELATION_NAME "
            "AND p.RDB$USER = ? AND p.RDB$PRIVILEGE = 'S' AND p.RDB$USER_TYPE = 8)");
        FbStatement &missing = run(sql, {readerUser});
        QStringList relations;
        // The names are collected and the cursor finished before the first GRANT changes the
        // privileges this query reads.
        while (missing.next())
            relations << missing.value(0).toString();
        missing.finish();
        for (const QString &relation : relations) {
            const QByteArray grant = QStringLiteral("GRANT SELECT ON %1 TO USER %2").arg(quotedName(relation), readerUser).toUtf8();
            ISC_STATUS status[ISC_STATUS_LENGTH] = {};
            if (m_lockWatch->around([&] { return isc_dsql_execute_immediate(status, &m_handle, &m_transaction, 0, grant.constData(), SQL_DIALECT_V6, nullptr); })) {
                if (FbStatement::connectionLost(status))
                    FbStatement::raise(status, m_lockWatch.get());
                throw AppError(QStringLiteral("Cannot grant %1 read access to %2: %3").arg(readerUser, relation, FbStatement::errorText(status)));
            }
        }
    }
    const QString name = m_connectionName + QStringLiteral("-reader");
    m_reader = connectReader(name);
    // Set only once the connection is open: an empty name tells readerHandle() to try again and
    // close() that there is no reader to remove.
    m_readerName = name;
    m_readerHandle = handleOf(m_reader);
    m_readerWatch = std::make_unique<LockWatch>(m_reader);
    m_readerWatch->setTimeout(std::chrono::seconds(m_lockTimeout));
    return m_readerHandle;
}

QSqlDatabase CompanyDatabase::connectReader(const QString &name) const
{
    try {
        return connect(m_location, name, readerUser);
    } catch (const AppError &error) {
        throw AppError(QStringLiteral("%1 (as the read-only user %2)").arg(error.message(), readerUser));
    }
}

void CompanyDatabase::checkReader() const
{
    if (!m_readerName.isEmpty())
        return;
    // Uses a name of its own, so the probe can be removed again without touching the real reader's
    // entry; a failed connection leaves as an AppError.
    const QString name = m_connectionName + QStringLiteral("-reader-check");
    QSqlDatabase probe = connectReader(name);
    probe.close();
    probe = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

LockWatch *CompanyDatabase::readerWatch()
{
    readerHandle();
    return m_readerWatch.get();
}

isc_tr_handle &CompanyDatabase::readerTransaction()
{
    // Opening the reader first also creates the watch used on the next line. The transaction is
    // returned by reference, as the client interface works on the handle's own variable.
    isc_db_handle handle = readerHandle();
    startReadTransaction(handle, m_readerTransaction, *m_readerWatch);
    return m_readerTransaction;
}

void CompanyDatabase::startReadTransaction(isc_db_handle &db, isc_tr_handle &tr, LockWatch &watch)
{
    if (tr)
        return;
    // With rec_version a read takes the latest committed version of a row instead of being held up
    // by another transaction's uncommitted change.
    static const char readCommitted[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    if (watch.around([&] { return isc_start_transaction(status, &tr, 1, &db, short(sizeof readCommitted), readCommitted); })) {
        tr = 0;
        FbStatement::raise(status, &watch);
    }
}

void CompanyDatabase::endReadTransaction(isc_tr_handle &tr, LockWatch *watch)
{
    if (!tr)
        return;
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    try {
        const auto commit = [&] { return isc_commit_transaction(status, &tr); };
        watch ? watch->around(commit) : commit();
    } catch (const AppError &) {
        // Nothing was written in it: ending it is all that is asked.
    }
    tr = 0;
}

isc_tr_handle &CompanyDatabase::statementTransaction()
{
    // Once a Write scope inside a Read scope has opened the write transaction, later statements of
    // the outer scope run in it too, and so see the uncommitted changes.
    if (m_reading && !m_inTransaction) {
        startReadTransaction(m_handle, m_readTransaction, *m_lockWatch);
        return m_readTransaction;
    }
    begin();
    return m_transaction;
}

FbStatement &CompanyDatabase::prepared(const QString &sql)
{
    // Keyed by the exact SQL text, so values belong in parameters; each different text adds an
    // entry that stays until close(). The statement lives on the heap, so a returned reference
    // survives growth of the hash.
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return **it;
    auto statement = std::make_shared<FbStatement>(m_handle, statementTransaction(), sql, m_lockWatch.get());
    m_statements.insert(sql, statement);
    return *statement;
}

FbStatement &CompanyDatabase::run(const QString &sql, const QVariantList &values)
{
    // The transaction is chosen at each run, as a kept statement usually outlives the one it was
    // prepared in. Two runs of the same text share one statement object, so read the first result
    // before running it again.
    isc_tr_handle &transaction = statementTransaction();
    FbStatement &statement = prepared(sql);
    statement.execute(transaction, values);
    return statement;
}

QVariant CompanyDatabase::scalar(const QString &sql, const QVariantList &values)
{
    FbStatement &query = run(sql, values);
    // No row gives an invalid QVariant, which setting() turns into an empty string.
    const QVariant value = query.next() ? query.value(0) : QVariant();
    query.finish();
    return value;
}

CompanyDatabase::Scope::Scope(CompanyDatabase &db, Access access)
    : m_db(db)
    , m_exceptions(std::uncaught_exceptions())
{
    // Only the outermost scope may reconnect, commit leftovers and choose the reading mode; inner
    // ones join what it set up. The count is raised last, because a constructor that throws gets
    // no destructor to lower it.
    if (m_db.m_scopes == 0) {
        m_db.reopenIfBroken();
        // A transaction left open outside any scope would keep an old view of the data.
        if (m_db.m_inTransaction)
            m_db.commit();
        m_owner = true;
        m_db.m_reading = access == Read;
    }
    // Inside a Read scope the write transaction opens with the first Write scope; the outermost
    // scope ends it.
    if (access == Write && (m_owner || m_db.m_reading))
        m_db.begin();
    ++m_db.m_scopes;
}

CompanyDatabase::Scope::~Scope() noexcept(false)
{
    --m_db.m_scopes;
    if (m_owner)
        m_db.m_reading = false;
    if (!m_owner || !m_db.m_inTransaction)
        return;
    // Compared with the count at construction, not with zero: a scope built during unwinding
    // starts at 1 and commits if it still finds 1, but rolls back at 2. An inner scope does
    // neither, so an exception caught before the outermost scope ends does not undo its work.
    if (std::uncaught_exceptions() > m_exceptions)
        m_db.rollback();
    else
        m_db.commit();
}

void CompanyDatabase::Scope::commit()
{
    // A statement run later in the same scope opens a new transaction by way of
    // statementTransaction().
    if (m_owner)
        m_db.commit();
}

bool CompanyDatabase::Scope::restart()
{
    if (!m_owner)
        return false;
    m_db.rollback();
    m_db.begin();
    return true;
}

void CompanyDatabase::begin()
{
    if (m_inTransaction)
        return;
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    if (m_lockWatch->around([&] { return isc_start_transaction(status, &m_transaction, 1, &m_handle, 0, nullptr); }))
        FbStatement::raise(status, m_lockWatch.get());
    m_inTransaction = true;
}

void CompanyDatabase::commit()
{
    if (!m_inTransaction)
        return;
    // Committing closes the transaction's cursors in the engine, so the statements are told first.
    for (const auto &statement : std::as_const(m_statements))
        statement->forgetCursor(m_transaction);
    // Cleared before the call, so that a failure does not make a later commit or rollback try to
    // end the same transaction again.
    m_inTransaction = false;
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    if (m_lockWatch->around([&] { return isc_commit_transaction(status, &m_transaction); })) {
        // The rollback below overwrites status, so the original failure is copied first. A failed
        // commit leaves the transaction active, hence the rollback, which is skipped when the
        // connection is lost.
        ISC_STATUS failure[ISC_STATUS_LENGTH];
        std::copy(std::begin(status), std::end(status), std::begin(failure));
        if (!FbStatement::connectionLost(failure))
            isc_rollback_transaction(status, &m_transaction);
        m_transaction = 0;
        FbStatement::raise(failure, m_lockWatch.get());
    }
}

void CompanyDatabase::rollback()
{
    if (!m_inTransaction)
        return;
    for (const auto &statement : std::as_const(m_statements))
        statement->forgetCursor(m_transaction);
    m_inTransaction = false;
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    // Errors are swallowed and the handle is zeroed, so a scope ending by an exception keeps that
    // exception.
    try {
        // Also while an exception unwinds: what the watch finds is the listener's to hear.
        if (m_lockWatch->around([&] { return isc_rollback_transaction(status, &m_transaction); }))
            m_transaction = 0;
    } catch (const AppError &) {
        m_transaction = 0;
    }
}

void CompanyDatabase::changeStructure(const QStringList &statements, int waitSeconds)
{
    // A transaction of its own that waits at most waitSeconds for a table another transaction
    // has changed and not yet committed.
    const char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_write, isc_tpb_wait, isc_tpb_lock_timeout, 4,
                        char(waitSeconds & 0xff), char((waitSeconds >> 8) & 0xff), char((waitSeconds >> 16) & 0xff), char((waitSeconds >> 24) & 0xff)};
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    isc_tr_handle transaction = 0;
    if (isc_start_transaction(status, &transaction, 1, &m_handle, short(sizeof tpb), tpb))
        throw FbError(status);
    for (const QString &statement : statements) {
        const QByteArray text = statement.toUtf8();
        if (isc_dsql_execute_immediate(status, &m_handle, &transaction, 0, text.constData(), SQL_DIALECT_V6, nullptr)) {
            // The error is built before the rollback reuses status. One failing statement undoes
            // the whole list.
            const FbError error(status);
            isc_rollback_transaction(status, &transaction);
            throw error;
        }
    }
    if (isc_commit_transaction(status, &transaction)) {
        const FbError error(status);
        isc_rollback_transaction(status, &transaction);
        throw error;
    }
}

qint64 CompanyDatabase::drawKeys(const QString &generator, int count)
{
    Scope scope(*this);
    // Generators stand outside transactions: keys drawn for a refused Save are simply skipped.
    const QVariant last = scalar(QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(count));
    // GEN_ID returns the last key of the block: if 5 keys are drawn and it gives 105, the first is
    // 105 - 5 + 1 = 101.
    return last.toLongLong() - count + 1;
}

QString CompanyDatabase::setting(const QString &name)
{
    return scalar(QStringLiteral("SELECT VAL FROM SY_KESTRIX WHERE NAME = ?"), {name}).toString();
}

void CompanyDatabase::setSetting(const QString &name, const QString &value)
{
    // Leaves one row per name. Outside a Scope the change stays uncommitted until commit() is
    // called or the next outermost Scope starts.
    run(QStringLiteral("UPDATE OR INSERT INTO SY_KESTRIX (NAME, VAL) VALUES (?, ?) MATCHING (NAME)"), {name, value});
}
