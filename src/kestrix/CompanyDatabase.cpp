#include "CompanyDatabase.h"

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

#include <exception>

namespace {

QString errorText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("kestrix-standin-%1").arg(counter.fetchAndAddRelaxed(1));
}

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
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        throw AppError(QStringLiteral("Cannot open database %1: %2").arg(location.path, message));
    }
    return db;
}

// Qt's driver hands out the connection's handle as it is: an isc_db_handle.
isc_db_handle handleOf(const QSqlDatabase &db)
{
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
    m_db = connect(m_location, m_connectionName, m_location.user);
    m_handle = handleOf(m_db);
    if (m_handle == 0)
        throw AppError(QStringLiteral("Cannot open database %1: the connection has no Firebird handle").arg(location.path));
    m_lockWatch = std::make_unique<LockWatch>(m_db);
    setLockTimeout(defaultLockTimeout());
}

CompanyDatabase::~CompanyDatabase()
{
    m_statements.clear();
    m_readerShapes = {};
    m_lockWatch.reset();
    rollback();
    endReadTransaction(m_readTransaction);
    endReadTransaction(m_readerTransaction);
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    if (!m_readerName.isEmpty()) {
        m_reader.close();
        m_reader = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_readerName);
    }
}

int CompanyDatabase::defaultLockTimeout()
{
    bool ok = false;
    const int seconds = InstallConfig(QString()).Value(QStringLiteral("LockTimeout")).trimmed().toInt(&ok);
    return ok && seconds > 0 ? seconds : 30;
}

void CompanyDatabase::setLockTimeout(int seconds)
{
    m_lockWatch->setTimeout(std::chrono::seconds(seconds));
}

isc_db_handle CompanyDatabase::readerHandle()
{
    if (!m_readerName.isEmpty())
        return m_readerHandle;
    {
        Scope scope(*this);
        const QString sql = QStringLiteral(
            "SELECT TRIM(r.RDB$RELATION_NAME) FROM RDB$RELATIONS r WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 "
            "AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES p WHERE p.RDB$RELATION_NAME = r.RDB$RELATION_NAME "
            "AND p.RDB$USER = ? AND p.RDB$PRIVILEGE = 'S' AND p.RDB$USER_TYPE = 8)");
        FbStatement &missing = run(sql, {readerUser});
        QStringList relations;
        while (missing.next())
            relations << missing.value(0).toString();
        missing.finish();
        for (const QString &relation : relations) {
            const QByteArray grant = QStringLiteral("GRANT SELECT ON %1 TO USER %2").arg(quotedName(relation), readerUser).toUtf8();
            ISC_STATUS status[ISC_STATUS_LENGTH] = {};
            if (isc_dsql_execute_immediate(status, &m_handle, &m_transaction, 0, grant.constData(), SQL_DIALECT_V6, nullptr))
                throw AppError(QStringLiteral("Cannot grant %1 read access to %2: %3").arg(readerUser, relation, FbStatement::errorText(status)));
        }
    }
    const QString name = m_connectionName + QStringLiteral("-reader");
    try {
        m_reader = connect(m_location, name, readerUser);
    } catch (const AppError &error) {
        throw AppError(QStringLiteral("%1 (as the read-only user %2)").arg(error.message(), readerUser));
    }
    m_readerName = name;
    m_readerHandle = handleOf(m_reader);
    return m_readerHandle;
}

isc_tr_handle &CompanyDatabase::readerTransaction()
{
    isc_db_handle handle = readerHandle();
    startReadTransaction(handle, m_readerTransaction);
    return m_readerTransaction;
}

void CompanyDatabase::startReadTransaction(isc_db_handle &db, isc_tr_handle &tr)
{
    if (tr)
        return;
    static const char readCommitted[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    if (isc_start_transaction(status, &tr, 1, &db, short(sizeof readCommitted), readCommitted)) {
        tr = 0;
        throw AppError(FbStatement::errorText(status));
    }
}

void CompanyDatabase::endReadTransaction(isc_tr_handle &tr)
{
    if (!tr)
        return;
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    isc_commit_transaction(status, &tr);
    tr = 0;
}

isc_tr_handle &CompanyDatabase::statementTransaction()
{
    if (m_reading && !m_inTransaction) {
        startReadTransaction(m_handle, m_readTransaction);
        return m_readTransaction;
    }
    begin();
    return m_transaction;
}

FbStatement &CompanyDatabase::prepared(const QString &sql)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return **it;
    auto statement = std::make_shared<FbStatement>(m_handle, statementTransaction(), sql);
    m_statements.insert(sql, statement);
    return *statement;
}

FbStatement &CompanyDatabase::run(const QString &sql, const QVariantList &values)
{
    isc_tr_handle &transaction = statementTransaction();
    FbStatement &statement = prepared(sql);
    m_lockWatch->arm();
    try {
        statement.execute(transaction, values);
    } catch (const AppError &) {
        if (m_lockWatch->disarm())
            throw AppError(QStringLiteral("The record is locked by another user: no answer within %1 s").arg(m_lockWatch->timeout().count()));
        throw;
    }
    if (m_lockWatch->disarm())
        throw AppError(QStringLiteral("The record is locked by another user: no answer within %1 s").arg(m_lockWatch->timeout().count()));
    return statement;
}

QVariant CompanyDatabase::scalar(const QString &sql, const QVariantList &values)
{
    FbStatement &query = run(sql, values);
    const QVariant value = query.next() ? query.value(0) : QVariant();
    query.finish();
    return value;
}

CompanyDatabase::Scope::Scope(CompanyDatabase &db, Access access)
    : m_db(db)
    , m_exceptions(std::uncaught_exceptions())
{
    if (m_db.m_scopes == 0) {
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
    if (std::uncaught_exceptions() > m_exceptions)
        m_db.rollback();
    else
        m_db.commit();
}

void CompanyDatabase::Scope::commit()
{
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
    if (isc_start_transaction(status, &m_transaction, 1, &m_handle, 0, nullptr))
        throw AppError(FbStatement::errorText(status));
    m_inTransaction = true;
}

void CompanyDatabase::commit()
{
    if (!m_inTransaction)
        return;
    for (const auto &statement : std::as_const(m_statements))
        statement->forgetCursor(m_transaction);
    m_inTransaction = false;
    ISC_STATUS status[ISC_STATUS_LENGTH] = {};
    if (isc_commit_transaction(status, &m_transaction)) {
        const FbError error(status);
        isc_rollback_transaction(status, &m_transaction);
        m_transaction = 0;
        throw error;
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
    if (isc_rollback_transaction(status, &m_transaction))
        m_transaction = 0;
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
    return last.toLongLong() - count + 1;
}

QString CompanyDatabase::setting(const QString &name)
{
    return scalar(QStringLiteral("SELECT VAL FROM SY_KESTRIX WHERE NAME = ?"), {name}).toString();
}

void CompanyDatabase::setSetting(const QString &name, const QString &value)
{
    run(QStringLiteral("UPDATE OR INSERT INTO SY_KESTRIX (NAME, VAL) VALUES (?, ?) MATCHING (NAME)"), {name, value});
}
