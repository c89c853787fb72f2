#include "KxTestHelpers.h"

#include "CompanyUnreachable.h"
#include "PrivateFirebirdServer.h"
#include "StandInServer.h"

#include "TestPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace KxTest;

namespace {

// A company on the private server, for a server of the stand-in to log into.
QString servedCompany(const PrivateFirebirdServer &firebird, const QString &readerPassword = PrivateFirebirdServer::ownerPassword)
{
    qputenv("KX_DCF_PASSPHRASE", "kestrix connection phrase");
    return firebird.makeCompany(readerPassword);
}

void saveAgent(StandInServer &server, const QString &code)
{
    auto agent = server.BizObjects().Find(QStringLiteral("AGENT"));
    agent->New();
    set(agent->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("Code"), code);
    agent->Save();
}

struct Outage
{
    const char *name;
    std::function<void(PrivateFirebirdServer &)> begin; // the server goes away or quiet
    std::function<void(PrivateFirebirdServer &)> end;   // and comes back
    CompanyUnreachable::Cause cause;
    const char *message; // how the failure begins
    bool refused;        // a new connection is refused at once while the server is away
};

const Outage outages[] = {
    {"Killed", [](PrivateFirebirdServer &s) { s.kill(); }, [](PrivateFirebirdServer &s) { s.start(); }, CompanyUnreachable::Lost,
     "The connection to the company was lost: ", true},
    {"Paused", [](PrivateFirebirdServer &s) { s.pause(); }, [](PrivateFirebirdServer &s) { s.resume(); }, CompanyUnreachable::Silent,
     "The company does not answer: its database server gave no answer within 6 s", false},
};

class CompanyConnection : public ::testing::TestWithParam<Outage>
{
};

// The failure is told apart from a refused record, the program's listener hears of it once,
// within the lock timeout and its margin, and the first call once the server is back connects
// afresh.
TEST_P(CompanyConnection, AnOutageIsToldOnceAndTheNextCallConnectsAgain)
{
    PrivateFirebirdServer firebird;
    if (!firebird.unavailable().isEmpty())
        GTEST_SKIP() << firebird.unavailable().toStdString();
    StandInServer server;
    server.Login(QStringLiteral("ADMIN"), QStringLiteral("secret"), servedCompany(firebird), QStringLiteral("SERVED.FDB"));
    server.database().setLockTimeout(1);
    saveAgent(server, QStringLiteral("BEFORE"));
    QStringList told;
    CompanyUnreachable::setListener([&](const CompanyUnreachable &error) { told << error.message(); });

    GetParam().begin(firebird);
    QElapsedTimer waited;
    waited.start();
    try {
        saveAgent(server, QStringLiteral("DURING"));
        ADD_FAILURE() << "the save went through without a server";
    } catch (const CompanyUnreachable &error) {
        EXPECT_EQ(error.cause(), GetParam().cause);
        EXPECT_TRUE(error.message().startsWith(QString::fromLatin1(GetParam().message))) << error.message().toStdString();
    }
    EXPECT_LT(waited.elapsed(), 15000);
    EXPECT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
    // Until the server is back, each call tries a new connection and fails the same way.
    if (GetParam().refused) {
        EXPECT_THROW(scalar(server, QStringLiteral("SELECT COUNT(*) FROM AGENT")), CompanyUnreachable);
    }

    GetParam().end(firebird);
    saveAgent(server, QStringLiteral("AFTER"));
    CompanyUnreachable::setListener({});
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT LIST(CODE, ',') FROM (SELECT CODE FROM AGENT WHERE CODE IN ('BEFORE', 'DURING', 'AFTER') ORDER BY CODE)")),
              QStringLiteral("AFTER,BEFORE"));
}

INSTANTIATE_TEST_SUITE_P(Outages, CompanyConnection, ::testing::ValuesIn(outages), [](const auto &info) { return std::string(info.param.name); });

// Every window reads the company as the read-only user: a company that refuses it could have
// nothing imported, so the login itself is refused, naming the cause.
TEST(CompanyConnectionLogin, ALoginWhoseReadOnlyUserIsRefusedIsNoLogin)
{
    PrivateFirebirdServer firebird;
    if (!firebird.unavailable().isEmpty())
        GTEST_SKIP() << firebird.unavailable().toStdString();
    const QString dcf = servedCompany(firebird, QStringLiteral("another-pw"));
    StandInServer server;
    try {
        server.Login(QStringLiteral("ADMIN"), QStringLiteral("secret"), dcf, QStringLiteral("SERVED.FDB"));
        ADD_FAILURE() << "the login went through";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("(as the read-only user KX_READONLY)"))) << error.message().toStdString();
    }
    EXPECT_FALSE(server.IsLogin());
}

} // namespace

// A running Kestrix login whose company refuses the read-only user since (its password changed)
// is not taken: the server holds no login and says why.
TEST(CompanyConnectionLogin, ARunningLoginWhoseReadOnlyUserIsRefusedIsNotTaken)
{
    PrivateFirebirdServer firebird;
    if (!firebird.unavailable().isEmpty())
        GTEST_SKIP() << firebird.unavailable().toStdString();
    const QString dcf = servedCompany(firebird);
    QTemporaryDir sessions;
    qputenv("KX_KESTRIX_SESSIONS", sessions.path().toLocal8Bit());
    qputenv("KX_TEST_KESTRIX_PASSWORD", "secret");
    QProcess login;
    login.start(QDir(TestPaths::binaryDir()).filePath(QStringLiteral("bin/kestrix")),
                {QStringLiteral("login"), QStringLiteral("--dcf"), dcf, QStringLiteral("--db"), QStringLiteral("SERVED.FDB"), QStringLiteral("--user"),
                 QStringLiteral("ADMIN"), QStringLiteral("--password-env"), QStringLiteral("KX_TEST_KESTRIX_PASSWORD")});
    ASSERT_TRUE(login.waitForReadyRead(30000)) << login.readAllStandardError().toStdString();
    ASSERT_TRUE(QString::fromUtf8(login.readAllStandardOutput()).startsWith(QLatin1String("Logged in")));
    const QString errors = firebird.isql(QStringLiteral("CONNECT '%1:%2';\nALTER USER KX_READONLY PASSWORD 'changed';\nCOMMIT;\n")
                                             .arg(firebird.server(), QDir(firebird.folder()).filePath(QStringLiteral("SERVED.FDB"))));
    ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();

    StandInServer server;
    EXPECT_FALSE(server.IsLogin());
    EXPECT_TRUE(server.loginError().contains(QStringLiteral("(as the read-only user KX_READONLY)"))) << server.loginError().toStdString();
    EXPECT_TRUE(server.currentLogin().isEmpty());
    login.terminate();
    login.waitForFinished(30000);
}
