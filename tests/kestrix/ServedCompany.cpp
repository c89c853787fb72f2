/*
 * Builds a company on the local Firebird server inside a temporary folder and logs servers in to
 * it. The constructor works in order: folder access, database users, company database, DCF entry.
 * A failure to make the users ends it early with the error text kept and the location still empty.
 */
#include "ServedCompany.h"

#include "CompanyCreator.h"
#include "FirebirdServer.h"

ServedCompany::ServedCompany(const QString &dbName, const QString &companyName)
    : m_dir(QStringLiteral("/tmp/kx-kestrix-served-XXXXXX"))
    , m_dbName(dbName)
    , m_dcf(m_dir.filePath(QStringLiteral("Served.DCF")))
{
    qputenv("KX_DCF_PASSPHRASE", "kestrix server phrase");
    FirebirdServer::openToServer(m_dir.path());
    // The user the direct window connects as must exist on a server, and so must the read-only
    // user that runs Execute, with the same password.
    const QString dbPassword = FirebirdServer::usersPassword();
    m_error = FirebirdServer::createUsers(m_dir.filePath(QStringLiteral("SCRATCH.FDB")), QStringLiteral("PWJFAN"), dbPassword);
    if (!m_error.isEmpty())
        return;
    m_location.server = QStringLiteral("127.0.0.1");
    m_location.path = m_dir.filePath(dbName);
    m_location.password = dbPassword;
    NewCompany newCompany;
    newCompany.companyName = companyName;
    newCompany.password = QStringLiteral("secret");
    CompanyCreator::create(m_location, newCompany);
    CompanyCreator::listInDcf(m_dcf, m_dir.path(), m_location.server, dbName, newCompany, m_location);
}

ServedCompany::~ServedCompany()
{
    // The path is set only once the users exist, so an early end leaves nothing to drop. The
    // folder outlives this body, being a member.
    if (!m_location.path.isEmpty())
        FirebirdServer::dropDatabase(m_location.path);
}

std::unique_ptr<StandInServer> ServedCompany::server() const
{
    auto server = std::make_unique<StandInServer>();
    server->Login(QStringLiteral("ADMIN"), QStringLiteral("secret"), m_dcf, m_dbName);
    return server;
}
