/*
 * Builds the one company the tests of a program share. The first call of shared() sets the
 * environment, creates the database in a temporary folder and lists it in a DCF file there. After
 * that, server() gives a new, logged-in server at each call.
 */
#include "TestCompany.h"

#include "CompanyCreator.h"

#include <QDir>

TestCompany &TestCompany::shared()
{
    static TestCompany company;
    return company;
}

TestCompany::TestCompany()
{
    qputenv("KX_DCF_PASSPHRASE", "kestrix test phrase");
    qputenv("KX_KESTRIX_SESSIONS", QDir(m_dir.path()).filePath(QStringLiteral("sessions")).toLocal8Bit());
    m_dcfPath = QDir(m_dir.path()).filePath(QStringLiteral("Test.DCF"));
    NewCompany newCompany;
    newCompany.companyName = QStringLiteral("Test Company Sdn Bhd");
    newCompany.remark = QStringLiteral("Made by the tests");
    newCompany.password = QStringLiteral("secret");
    CompanyCreator::create(location(), newCompany);
    CompanyCreator::listInDcf(m_dcfPath, m_dir.path(), QString(), dbName(), newCompany, location());
}

DatabaseLocation TestCompany::location() const
{
    DatabaseLocation location;
    location.path = QDir(m_dir.path()).filePath(dbName());
    return location;
}

std::unique_ptr<StandInServer> TestCompany::server()
{
    auto server = std::make_unique<StandInServer>();
    server->Login(QStringLiteral("ADMIN"), QStringLiteral("secret"), m_dcfPath, dbName());
    return server;
}

QString TestCompany::uniqueCode(const QString &prefix)
{
    static int counter = 0;
    // All prefixes share the counter, so "A" then "B" give A0001 and B0002. After 9999 the number
    // grows to five digits.
    return prefix + QString::number(++counter).rightJustified(4, QLatin1Char('0'));
}
