#include "CompanyDatabase.h"

#include "AppError.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>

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
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connectionName);
    if (!m_location.server.isEmpty()) {
        const QStringList hostPort = m_location.server.split(QLatin1Char('/'));
        m_db.setHostName(hostPort.value(0));
        if (hostPort.size() > 1)
            m_db.setPort(hostPort.value(1).toInt());
    }
    m_db.setDatabaseName(m_location.path);
    m_db.setUserName(m_location.user);
    m_db.setPassword(m_location.password);
    m_db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    m_db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!m_db.open()) {
        const QString message = errorText(m_db.lastError());
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw AppError(QStringLiteral("Cannot open database %1: %2").arg(m_location.path, message));
    }
}

CompanyDatabase::~CompanyDatabase()
{
    m_statements.clear();
    if (m_inTransaction)
        m_db.rollback();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlQuery &CompanyDatabase::prepared(const QString &sql)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return **it;
    auto query = std::make_shared<QSqlQuery>(m_db);
    query->setForwardOnly(true);
    query->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!query->prepare(sql))
        throw AppError(errorText(query->lastError()));
    m_statements.insert(sql, query);
    return *query;
}

QSqlQuery &CompanyDatabase::run(const QString &sql, const QVariantList &values)
{
    begin();
    QSqlQuery &query = prepared(sql);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        throw AppError(errorText(query.lastError()));
    return query;
}

QVariant CompanyDatabase::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery &query = run(sql, values);
    const QVariant value = query.next() ? query.value(0) : QVariant();
    query.finish();
    return value;
}

CompanyDatabase::Scope::Scope(CompanyDatabase &db)
    : m_db(db)
    , m_exceptions(std::uncaught_exceptions())
{
    if (m_db.m_scopes == 0) {
        // A transaction left open outside any scope would keep an old view of the data.
        if (m_db.m_inTransaction)
            m_db.commit();
        m_db.begin();
        m_owner = true;
    }
    ++m_db.m_scopes;
}

CompanyDatabase::Scope::~Scope() noexcept(false)
{
    --m_db.m_scopes;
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

void CompanyDatabase::begin()
{
    if (m_inTransaction)
        return;
    if (!m_db.transaction())
        throw AppError(errorText(m_db.lastError()));
    m_inTransaction = true;
}

void CompanyDatabase::commit()
{
    if (!m_inTransaction)
        return;
    m_statements.clear();
    m_inTransaction = false;
    if (!m_db.commit())
        throw AppError(errorText(m_db.lastError()));
}

void CompanyDatabase::rollback()
{
    if (!m_inTransaction)
        return;
    m_statements.clear();
    m_inTransaction = false;
    m_db.rollback();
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
