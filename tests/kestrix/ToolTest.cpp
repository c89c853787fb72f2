/*
 * Runs the built kestrix program as a child process and checks its exit codes, its output and what
 * it leaves in the list file and the sessions folder. Each test gets a fixture with a temporary
 * folder of its own, and SetUp() puts the phrase and the sessions path in the environment, which
 * the child processes inherit. Tests make and list a company with create(), then call the other
 * verbs through run(), or through a QProcess of their own where the program has to stay alive.
 */
#include "KxTestHelpers.h"
#include "TestPaths.h"

#include "StandInServer.h"
#include "TXMLDatabaseGroupType_Encrypt.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace KxTest;

namespace {

// The kestrix command as an installation runs it, with a list file and sessions of its own.
class Tool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("KX_DCF_PASSPHRASE", "kestrix tool phrase");
        qputenv("KX_KESTRIX_SESSIONS", dir.filePath(QStringLiteral("sessions")).toLocal8Bit());
        dcf = dir.filePath(QStringLiteral("Kestrix.DCF"));
    }

    QString program() const { return QDir(TestPaths::binaryDir()).filePath(QStringLiteral("bin/kestrix")); }

    // Waits up to 60 seconds. Running out of time fails the test but does not stop it, and
    // standard error is not handed back.
    int run(const QStringList &arguments, QString *out = nullptr)
    {
        QProcess process;
        process.start(program(), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        if (out)
            *out = QString::fromUtf8(process.readAllStandardOutput());
        return process.exitCode();
    }

    // The ASSERT leaves just this helper, so the calling test goes on after a failed create. No
    // password is given, and the login tests rely on that: an empty password is the right one for
    // these companies.
    void create(const QString &db, const QString &company)
    {
        QString out;
        ASSERT_EQ(run({QStringLiteral("create"), QStringLiteral("--dcf"), dcf, QStringLiteral("--db"), db, QStringLiteral("--company"), company,
                       QStringLiteral("--remark"), QStringLiteral("Demo")},
                      &out),
                  0)
            << out.toStdString();
    }

    QTemporaryDir dir;
    QString dcf;
};

TEST_F(Tool, CreateListsTheDatabaseAndSqlPrintsRows)
{
    create(QStringLiteral("FIRST.FDB"), QStringLiteral("First Company"));
    create(QStringLiteral("SECOND.FDB"), QStringLiteral("Second Company"));
    // The phrase has to equal the one SetUp() put in the environment, as the child process wrote
    // the list with that one.
    const IXMLDatabaseGroupTypePtr group = TXMLDatabaseGroupType_Encrypt::LoadDatabaseGroup(dcf, QStringLiteral("kestrix tool phrase"));
    ASSERT_EQ(group->Count(), 2);
    EXPECT_EQ(group->Items(1)->Database(), QStringLiteral("SECOND.FDB"));
    EXPECT_EQ(group->Items(1)->CompanyName(), QStringLiteral("Second Company"));
    EXPECT_EQ(group->Items(1)->Version(), 1);
    EXPECT_EQ(group->Items(1)->DBUsername(), QStringLiteral("PWJFAN"));
    // An entry holds the bare file name; the full path comes from joining it to the folder of the
    // group.
    EXPECT_EQ(QDir(group->Folder()).filePath(group->Items(0)->Database()), dir.filePath(QStringLiteral("FIRST.FDB")));

    QString out;
    EXPECT_EQ(run({QStringLiteral("sql"), QStringLiteral("--dcf"), dcf, QStringLiteral("--db"), QStringLiteral("SECOND.FDB"),
                   QStringLiteral("SELECT COMPANYNAME, REMARK FROM SY_PROFILE")},
                  &out),
              0);
    // The output is a header line and one line per row, with tabs between the columns. "Demo" is
    // the remark that create() passes.
    EXPECT_EQ(out, QStringLiteral("COMPANYNAME\tREMARK\nSecond Company\tDemo\n"));
    EXPECT_EQ(run({QStringLiteral("sql"), QStringLiteral("--dcf"), dcf, QStringLiteral("--db"), QStringLiteral("SECOND.FDB"),
                   QStringLiteral("DELETE FROM SY_PROFILE")}),
              1);
    // Creating a listed database again is refused.
    EXPECT_EQ(run({QStringLiteral("create"), QStringLiteral("--dcf"), dcf, QStringLiteral("--db"), QStringLiteral("FIRST.FDB"),
                   QStringLiteral("--company"), QStringLiteral("Again")}),
              1);
}

TEST_F(Tool, LegacyCompanyKeepsItsProfileInAView)
{
    QString out;
    ASSERT_EQ(run({QStringLiteral("create"), QStringLiteral("--dcf"), dcf, QStringLiteral("--db"), QStringLiteral("OLD.FDB"), QStringLiteral("--company"),
                   QStringLiteral("Old Company"), QStringLiteral("--build"), QStringLiteral("781"), QStringLiteral("--legacy-profile")},
                  &out),
              0);
    // With the legacy profile the query on SY_PROFILE has to fail and the one on PROFILE has to
    // answer. No remark was given, so the row ends in a tab with nothing after it.
    EXPECT_EQ(run({QStringLiteral("sql"), QStringLiteral("--dcf"), dcf, QStringLiteral("--db"), QStringLiteral("OLD.FDB"), QStringLiteral("SELECT * FROM SY_PROFILE")}), 1);
    EXPECT_EQ(run({QStringLiteral("sql"), QStringLiteral("--dcf"), dcf, QStringLiteral("--db"), QStringLiteral("OLD.FDB"), QStringLiteral("SELECT * FROM PROFILE")}, &out), 0);
    EXPECT_EQ(out, QStringLiteral("COMPANYNAME\tREMARK\nOld Company\t\n"));
    StandInServer server;
    server.Login(QStringLiteral("ADMIN"), QString(), dcf, QStringLiteral("OLD.FDB"));
    EXPECT_EQ(server.BuildNo(), 781);
}

TEST_F(Tool, LoginHoldsTheSessionThatAnotherProcessSeesWhileBothUseTheDatabase)
{
    create(QStringLiteral("SHARED.FDB"), QStringLiteral("Shared Company"));
    StandInServer before;
    EXPECT_FALSE(before.IsLogin());

    QProcess login;
    // Started directly and not through run(), which would wait for an end that does not come while
    // the login is held.
    login.start(program(), {QStringLiteral("login"), QStringLiteral("--dcf"), dcf, QStringLiteral("--db"), QStringLiteral("SHARED.FDB"),
                            QStringLiteral("--user"), QStringLiteral("ADMIN")});
    // The first output is the signal that the session is there, so the servers below need no delay
    // of their own.
    ASSERT_TRUE(login.waitForReadyRead(30000)) << login.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(login.readAllStandardOutput()).startsWith(QLatin1String("Logged in")));

    StandInServer during;
    ASSERT_TRUE(during.IsLogin());
    EXPECT_EQ(scalar(during, QStringLiteral("SELECT COMPANYNAME FROM SY_PROFILE")), QStringLiteral("Shared Company"));
    auto agent = during.BizObjects().Find(QStringLiteral("AGENT"));
    agent->New();
    set(agent->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("Code"), QStringLiteral("SHARED"));
    // The login process still has its session at this point, so the save shows that a second
    // process can write meanwhile.
    EXPECT_NO_THROW(agent->Save());

    login.terminate();
    // The session may be looked for again only when the process has really ended; terminate()
    // merely asks it to.
    ASSERT_TRUE(login.waitForFinished(30000));
    StandInServer after;
    EXPECT_FALSE(after.IsLogin());
}

TEST_F(Tool, EachVerbAnswersHelpWithItsUsage)
{
    QString out;
    EXPECT_EQ(run({QStringLiteral("--help")}, &out), 0);
    for (const char *verb : {"create", "login", "sql"})
        EXPECT_TRUE(out.contains(QLatin1String(verb))) << out.toStdString();
    struct Case
    {
        const char *verb;
        QStringList options; // besides --dcf and --db
    };
    const Case cases[] = {
        {"create", {QStringLiteral("--company"), QStringLiteral("--remark"), QStringLiteral("--password-env")}},
        {"login", {QStringLiteral("--user"), QStringLiteral("--password-env")}},
        {"sql", {QStringLiteral("statement")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.verb);
        out.clear();
        EXPECT_EQ(run({QLatin1String(c.verb), QStringLiteral("--help")}, &out), 0);
        // The usage line repeats the path the program was started with, so the expected text is
        // built from program() and not from a bare name.
        EXPECT_TRUE(out.startsWith(QStringLiteral("Usage: %1 %2 [options]").arg(program(), QLatin1String(c.verb)))) << out.toStdString();
        for (const QString &option : QStringList {QStringLiteral("--dcf"), QStringLiteral("--db")} + c.options)
            EXPECT_TRUE(out.contains(option)) << option.toStdString();
    }
    // an option the verb does not know is still refused
    EXPECT_EQ(run({QStringLiteral("sql"), QStringLiteral("--bogus")}), 1);
    // The exit codes differ: 1 for a known verb that is refused, 2 for a verb that does not exist.
    EXPECT_EQ(run({QStringLiteral("bogus")}), 2);
}

TEST_F(Tool, LoginWithAWrongPasswordFails)
{
    create(QStringLiteral("LOCKED.FDB"), QStringLiteral("Locked Company"));
    // The password travels in an environment variable, and the command line carries just the name
    // of that variable.
    qputenv("KX_TEST_PASSWORD", "wrong");
    EXPECT_EQ(run({QStringLiteral("login"), QStringLiteral("--dcf"), dcf, QStringLiteral("--db"), QStringLiteral("LOCKED.FDB"), QStringLiteral("--user"),
                   QStringLiteral("ADMIN"), QStringLiteral("--password-env"), QStringLiteral("KX_TEST_PASSWORD")}),
              1);
}

// What scripts/run.sh starts the program after: the login script returns once the session is
// there, so a program started next finds Kestrix logged in; a login that fails ends it with 1.
TEST_F(Tool, TheLoginScriptReturnsOnceTheLoginIsReady)
{
    create(QStringLiteral("READY.FDB"), QStringLiteral("Ready Company"));
    const QString script = QDir(TestPaths::sourceDir()).filePath(QStringLiteral("scripts/kestrix-login.sh"));
    const struct {
        const char *password;
        bool ready;
    } cases[] = {{"", true}, {"wrong", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password);
        qputenv("KX_TEST_PASSWORD", c.password);
        QProcess starter;
        starter.start(QStringLiteral("bash"), {script, program(), QStringLiteral("--dcf"), dcf, QStringLiteral("--db"), QStringLiteral("READY.FDB"),
                                               QStringLiteral("--user"), QStringLiteral("ADMIN"), QStringLiteral("--password-env"),
                                               QStringLiteral("KX_TEST_PASSWORD")});
        ASSERT_TRUE(starter.waitForFinished(60000));
        const QString err = QString::fromUtf8(starter.readAllStandardError());
        // On success the script prints the process id of the login. With no number in the output
        // toLongLong() gives 0, which the failing case checks for.
        const qint64 pid = QString::fromUtf8(starter.readAllStandardOutput()).trimmed().toLongLong();
        const QString session = dir.filePath(QStringLiteral("sessions/login-%1.json").arg(pid));
        if (!c.ready) {
            EXPECT_EQ(starter.exitCode(), 1);
            EXPECT_TRUE(err.contains(QStringLiteral("The Kestrix login ended before it was ready"))) << err.toStdString();
            EXPECT_EQ(pid, 0);
            continue;
        }
        ASSERT_EQ(starter.exitCode(), 0) << err.toStdString();
        // This has to stop the test, since kill() with 0 would signal the whole process group of
        // the test program.
        ASSERT_GT(pid, 0);
        // At once, without waiting: the session is there and another process takes it.
        EXPECT_TRUE(QFile::exists(session));
        EXPECT_TRUE(StandInServer().IsLogin());
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

} // namespace
