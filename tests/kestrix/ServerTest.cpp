#include "KxTestHelpers.h"

#include "CompanyCreator.h"
#include "FirebirdServer.h"
#include "StandInServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace KxTest;

namespace {

TEST_F(FirebirdServer, PostsAndQueriesThroughTheServer)
{
    if (!available())
        GTEST_SKIP() << "no Firebird server on 127.0.0.1:3050 (firebird3.0-server)";
    qputenv("KX_DCF_PASSPHRASE", "kestrix server phrase");
    QTemporaryDir dir(QStringLiteral("/tmp/kx-kestrix-server-XXXXXX"));
    openToServer(dir.path());
    const QString dbPassword = QStringLiteral("pw%1").arg(QCoreApplication::applicationPid());
    // The user the direct window connects as must exist on a server, and so must the read-only
    // user that runs Execute, with the same password.
    const QString scratch = dir.filePath(QStringLiteral("SCRATCH.FDB"));
    const QString errors = createUsers(scratch, QStringLiteral("PWJFAN"), dbPassword);
    ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();

    DatabaseLocation location;
    location.server = QStringLiteral("127.0.0.1");
    location.path = dir.filePath(QStringLiteral("SERVED.FDB"));
    location.password = dbPassword;
    NewCompany newCompany;
    newCompany.companyName = QStringLiteral("Served Company");
    newCompany.password = QStringLiteral("secret");
    CompanyCreator::create(location, newCompany);
    const QString dcf = dir.filePath(QStringLiteral("Served.DCF"));
    CompanyCreator::listInDcf(dcf, dir.path(), location.server, QStringLiteral("SERVED.FDB"), newCompany, location);

    StandInServer server;
    server.Login(QStringLiteral("ADMIN"), QStringLiteral("secret"), dcf, QStringLiteral("SERVED.FDB"));
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT COMPANYNAME FROM SY_PROFILE")), QStringLiteral("Served Company"));
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")), QStringLiteral("KX_READONLY"));
    {
        CompanyDatabase::Scope scope(server.database());
        EXPECT_EQ(server.database().scalar(QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")).toString(), QStringLiteral("PWJFAN"));
    }
    auto agent = server.BizObjects().Find(QStringLiteral("AGENT"));
    agent->New();
    set(agent->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("Code"), QStringLiteral("SERVED"));
    agent->Save();
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT COUNT(*) FROM AGENT WHERE CODE='SERVED'")), QStringLiteral("1"));
    server.logout();
    dropDatabase(location.path);
}

} // namespace
