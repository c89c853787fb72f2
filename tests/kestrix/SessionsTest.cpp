/*
 * Checks how a login held by one process is found by another through files in a sessions folder.
 * The SessionFolder tests cover which folders are accepted, where the folder lies and how
 * publishing creates or refuses it. The RunningLogin tests start a real kestrix process and ask
 * new StandInServer objects in this process whether they take its login. Both sides find the
 * folder through KX_KESTRIX_SESSIONS, which is shared by the whole process, so the SessionFolder
 * tests that change it put the earlier value back.
 */
#include "KxTestHelpers.h"
#include "TestCompany.h"
#include "TestPaths.h"

#include "CompanyCreator.h"
#include "LoginSessions.h"

#include "AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace KxTest;

namespace {

// Uses chmod because a mode given at creation would be cut down by the umask. A failed assertion
// leaves only this helper, and the calling test runs on.
void setMode(const QString &path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

// Keeps the permission bits together with setuid, setgid and sticky. A path that can't be read
// gives 0, which can't be mistaken for the 0700 a test expects.
mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(SessionFolder, IsTrustedOnlyWhenOwnedByTheUserAndWritableByNoOneElse)
{
    QTemporaryDir dir;
    // Reading by others is accepted, writing by group or others is not. The sticky bit makes no
    // difference: 01777 is refused just like 0777.
    const struct
    {
        const char *name;
        mode_t mode;
        bool trusted;
    } folders[] = {{"private", 0700, true}, {"readable", 0755, true}, {"open", 0777, false}, {"group", 0770, false}, {"sticky", 01777, false}};
    for (const auto &f : folders) {
        SCOPED_TRACE(f.name);
        const QString path = dir.filePath(QLatin1String(f.name));
        ASSERT_TRUE(QDir().mkdir(path));
        setMode(path, f.mode);
        EXPECT_EQ(LoginSessions::trusted(path), f.trusted);
    }
    // The link points to the folder that was accepted above, so its refusal can come only from its
    // being a link.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("private")), dir.filePath(QStringLiteral("link"))));
    EXPECT_FALSE(LoginSessions::trusted(dir.filePath(QStringLiteral("link"))));
    EXPECT_FALSE(LoginSessions::trusted(dir.filePath(QStringLiteral("missing"))));
    QFile file(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(LoginSessions::trusted(file.fileName()));
    // Giving a folder to another user takes root, so this part runs only then. The mode is 0700,
    // which leaves the owner as the one reason for refusal.
    if (::geteuid() == 0) {
        const QString foreign = dir.filePath(QStringLiteral("foreign"));
        ASSERT_TRUE(QDir().mkdir(foreign));
        setMode(foreign, 0700);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        EXPECT_FALSE(LoginSessions::trusted(foreign));
    }
}

TEST(SessionFolder, LiesInTheRuntimeFolderOrAFolderOfTheUsersOwnInTheTemporaryFolder)
{
    const QByteArray sessions = qgetenv("KX_KESTRIX_SESSIONS");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // With this variable set, the choice between the runtime and the temporary folder would not be
    // reached.
    qunsetenv("KX_KESTRIX_SESSIONS");
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("run-good"));
    const QString open = dir.filePath(QStringLiteral("run-open"));
    QDir().mkdir(good);
    QDir().mkdir(open);
    setMode(good, 0700);
    setMode(open, 0777);
    // The effective user id keeps users apart in the shared temporary folder: id 1000 gives
    // kestrix-sessions-1000.
    const QString fallback = QDir::temp().filePath(QStringLiteral("kestrix-sessions-%1").arg(::geteuid()));
    const struct
    {
        QString runtime;
        QString folder;
    } cases[] = {{good, QDir(good).filePath(QStringLiteral("kestrix-sessions"))}, {open, fallback}, {QString(), fallback}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.runtime.toStdString());
        // The null string of the last case becomes an empty value here, so that case covers an
        // empty variable, not an unset one.
        qputenv("XDG_RUNTIME_DIR", c.runtime.toLocal8Bit());
        EXPECT_EQ(LoginSessions::folder(), c.folder);
    }
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("KX_KESTRIX_SESSIONS", sessions);
}

TEST(SessionFolder, IsMadePrivateAndRefusedWhenOthersMayWriteToIt)
{
    QTemporaryDir dir;
    const QByteArray sessions = qgetenv("KX_KESTRIX_SESSIONS");
    const LoginSessions::Entry entry{QCoreApplication::applicationPid(), QStringLiteral("/x/Kestrix.DCF"), QStringLiteral("X.FDB"), QStringLiteral("ADMIN")};

    // The folder does not exist yet, so publish has to create it, and with mode 0700 whatever the
    // umask is.
    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    qputenv("KX_KESTRIX_SESSIONS", fresh.toLocal8Bit());
    LoginSessions::publish(entry);
    EXPECT_EQ(modeOf(fresh), mode_t(0700));
    EXPECT_TRUE(QFile::exists(QDir(fresh).filePath(QStringLiteral("login-%1.json").arg(entry.pid))));
    LoginSessions::withdraw();

    // This folder exists beforehand and is open to all. Publish must throw instead of tightening
    // the mode, and must do so before it writes, which is why the folder is still empty
    // afterwards.
    const QString planted = dir.filePath(QStringLiteral("planted"));
    QDir().mkdir(planted);
    setMode(planted, 0777);
    qputenv("KX_KESTRIX_SESSIONS", planted.toLocal8Bit());
    EXPECT_THROW(LoginSessions::publish(entry), AppError);
    EXPECT_TRUE(QDir(planted).isEmpty());
    qputenv("KX_KESTRIX_SESSIONS", sessions);
}

// A `kestrix login` holding the test company, in a sessions folder of the test's own.
class RunningLogin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestCompany &company = TestCompany::shared();
        dcf = company.dcfPath();
        sessions = dir.filePath(QStringLiteral("sessions"));
        // Set before the start because the child process inherits the environment as it is then.
        qputenv("KX_KESTRIX_SESSIONS", sessions.toLocal8Bit());
        qputenv("KX_TEST_KESTRIX_PASSWORD", "secret");
        login.start(QDir(TestPaths::binaryDir()).filePath(QStringLiteral("bin/kestrix")),
                    {QStringLiteral("login"), QStringLiteral("--dcf"), dcf, QStringLiteral("--db"), company.dbName(), QStringLiteral("--user"),
                     QStringLiteral("ADMIN"), QStringLiteral("--password-env"), QStringLiteral("KX_TEST_KESTRIX_PASSWORD")});
        // The first output is the sign that the login is made. Without this wait a test could look
        // into the sessions folder too early.
        ASSERT_TRUE(login.waitForReadyRead(30000)) << login.readAllStandardError().toStdString();
        ASSERT_TRUE(QString::fromUtf8(login.readAllStandardOutput()).startsWith(QLatin1String("Logged in")));
    }

    void TearDown() override
    {
        login.terminate();
        // Waits for the process to end before the temporary folder is removed with the fixture.
        login.waitForFinished(30000);
    }

    QTemporaryDir dir;
    QString dcf;
    QString sessions;
    QProcess login;
};

TEST_F(RunningLogin, IsTakenOnlyFromAFolderNoOneElseMayWrite)
{
    // Each check uses a new object, so none can answer from a login it took before the mode
    // changed.
    EXPECT_TRUE(StandInServer().IsLogin());
    setMode(sessions, 0777);
    EXPECT_FALSE(StandInServer().IsLogin());
    setMode(sessions, 0700);
    EXPECT_TRUE(StandInServer().IsLogin());
    // The folder is private again here, so the refusal comes from the owner of the login file
    // alone.
    if (::geteuid() == 0) {
        const QString file = QDir(sessions).filePath(QStringLiteral("login-%1.json").arg(login.processId()));
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
        EXPECT_FALSE(StandInServer().IsLogin());
    }
}

TEST_F(RunningLogin, IsTakenOnlyWhenItIsTheLoginExpected)
{
    // Names the same file through an extra "./" step, so the text differs while the canonical path
    // is equal.
    const QString sameListOtherPath = QDir(QFileInfo(dcf).absolutePath()).filePath(QStringLiteral("./") + QFileInfo(dcf).fileName());
    const struct
    {
        const char *name;
        KxLogin expected;
        bool taken;
    } cases[] = {
        {"nothing expected", {}, true},
        {"the same login", {dcf, QStringLiteral("TEST.FDB"), QStringLiteral("ADMIN")}, true},
        {"another spelling of the same login", {sameListOtherPath, QStringLiteral("test.fdb"), QStringLiteral("admin")}, true},
        {"another database", {dcf, QStringLiteral("Y3.FDB"), QStringLiteral("ADMIN")}, false},
        {"another user", {dcf, QStringLiteral("TEST.FDB"), QStringLiteral("CLERK")}, false},
        {"another list", {dir.filePath(QStringLiteral("Other.DCF")), QStringLiteral("TEST.FDB"), QStringLiteral("ADMIN")}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StandInServer server;
        server.expectLogin(c.expected);
        EXPECT_EQ(server.IsLogin(), c.taken);
        // Whatever spelling was expected, the login taken reports the canonical list path and the
        // names in capitals. A refused one leaves the current login empty.
        if (c.taken) {
            EXPECT_EQ(server.currentLogin().dcfPath, QFileInfo(dcf).canonicalFilePath());
            EXPECT_EQ(server.currentLogin().database, QStringLiteral("TEST.FDB"));
            EXPECT_EQ(server.currentLogin().user, QStringLiteral("ADMIN"));
        } else {
            EXPECT_TRUE(server.currentLogin().isEmpty());
        }
    }
}

// An unattended run for another company than the one a login holds logs in with its own login
// and posts there.
TEST_F(RunningLogin, AnotherCompanyIsLoggedInToAndPostedIntoItself)
{
    TestCompany &company = TestCompany::shared();
    DatabaseLocation location;
    location.path = QDir(company.folder()).filePath(QStringLiteral("Y3.FDB"));
    NewCompany y3;
    y3.companyName = QStringLiteral("Third Company");
    y3.password = QStringLiteral("third");
    CompanyCreator::create(location, y3);
    // Y3 goes into the same list and has the same user name as the running login, so only the
    // database tells the two logins apart.
    CompanyCreator::listInDcf(dcf, company.folder(), QString(), QStringLiteral("Y3.FDB"), y3, location);

    StandInServer server;
    ASSERT_TRUE(server.IsLogin()); // what an interactive start took
    // The login already taken is for TEST.FDB, so expecting Y3.FDB must make the server give it up
    // until it logs in itself.
    server.expectLogin({dcf, QStringLiteral("Y3.FDB"), QStringLiteral("ADMIN")});
    EXPECT_FALSE(server.IsLogin());
    server.Login(QStringLiteral("ADMIN"), QStringLiteral("third"), dcf, QStringLiteral("Y3.FDB"));
    EXPECT_TRUE(server.IsLogin());
    EXPECT_EQ(server.currentLogin().database, QStringLiteral("Y3.FDB"));
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT COMPANYNAME FROM SY_PROFILE")), QStringLiteral("Third Company"));

    auto agent = server.BizObjects().Find(QStringLiteral("AGENT"));
    agent->New();
    set(agent->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("Code"), QStringLiteral("Y3AGENT"));
    agent->Save();
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT COUNT(*) FROM AGENT WHERE CODE = 'Y3AGENT'")), QStringLiteral("1"));
    // The same count is 1 in Y3 and 0 in the test company, which shows the record went to the new
    // login's database and not to the one the running process holds.
    EXPECT_EQ(scalar(*company.server(), QStringLiteral("SELECT COUNT(*) FROM AGENT WHERE CODE = 'Y3AGENT'")), QStringLiteral("0"));
}

} // namespace
