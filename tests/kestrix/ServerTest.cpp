/*
 * Runs one company through a real Firebird server, from login over a query to a saved record, and
 * checks which database user each way in connects as. It is skipped where no server answers.
 */
#include "KxTestHelpers.h"

#include "FirebirdServer.h"
#include "ServedCompany.h"

#include <gtest/gtest.h>

using namespace KxTest;

namespace {

TEST_F(FirebirdServer, PostsAndQueriesThroughTheServer)
{
    if (!available())
        GTEST_SKIP() << "no Firebird server on 127.0.0.1:3050 (firebird3.0-server)";
    // Declared before the server object, so it is destroyed after it and drops the database last.
    const ServedCompany company(QStringLiteral("SERVED.FDB"), QStringLiteral("Served Company"));
    ASSERT_TRUE(company.error().isEmpty()) << company.error().toStdString();
    const std::unique_ptr<StandInServer> served = company.server();
    StandInServer &server = *served;
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT COMPANYNAME FROM SY_PROFILE")), QStringLiteral("Served Company"));
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")), QStringLiteral("KX_READONLY"));
    {
        // Inside the scope the direct connection answers as PWJFAN, while the query above ran as
        // KX_READONLY.
        CompanyDatabase::Scope scope(server.database());
        EXPECT_EQ(server.database().scalar(QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")).toString(), QStringLiteral("PWJFAN"));
    }
    auto agent = server.BizObjects().Find(QStringLiteral("AGENT"));
    agent->New();
    set(agent->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("Code"), QStringLiteral("SERVED"));
    agent->Save();
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT COUNT(*) FROM AGENT WHERE CODE='SERVED'")), QStringLiteral("1"));
    server.logout();
}

} // namespace
