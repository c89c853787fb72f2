#include "ImportTestHost.h"
#include "OptionStore.h"
#include "SampleFiles.h"
#include "TestPaths.h"
#include "UnattendedInstall.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// The program started as a user starts it (no "-Auto") on the offscreen platform, beside a running
// Kestrix login of the test company: stopped by a signal while idle or while it posts, or closed
// through File > Exit while it posts. The posting runs are made by kx-interactive-post-driver, the
// program with its clicks made by itself.
class InteractiveStopTest : public ::testing::Test, protected UnattendedInstall
{
protected:
    void SetUp() override
    {
        ImportTestCompany::shared();
        ASSERT_TRUE(install(QStringLiteral("kx-ia-"))) << "no built program";
        // Kestrix's program under the name the installation gives it, logged in to the company.
        const QString kestrix = QDir(tree.programDir()).filePath(env.value(QStringLiteral("KX_KESTRIX_PROCESS")));
        ASSERT_TRUE(QFile::copy(TestPaths::binaryDir() + QStringLiteral("/bin/kestrix"), kestrix));
        QFile::setPermissions(kestrix, QFile::permissions(kestrix) | QFileDevice::ExeOwner);
        startLogin();
    }
    void startLogin()
    {
        const QString kestrix = QDir(tree.programDir()).filePath(env.value(QStringLiteral("KX_KESTRIX_PROCESS")));
        QProcessEnvironment loginEnv = env;
        loginEnv.insert(QStringLiteral("KX_TEST_LOGIN_PASSWORD"), QStringLiteral("secret"));
        login.setProcessEnvironment(loginEnv);
        login.start(kestrix, {QStringLiteral("login"), QStringLiteral("--dcf"), QDir(ImportTestCompany::shared().folder()).filePath(QStringLiteral("Test.DCF")),
                              QStringLiteral("--db"), QStringLiteral("TEST.FDB"), QStringLiteral("--user"), QStringLiteral("ADMIN"),
                              QStringLiteral("--password-env"), QStringLiteral("KX_TEST_LOGIN_PASSWORD")});
        ASSERT_TRUE(login.waitForReadyRead(30000)) << login.readAllStandardError().toStdString();
        ASSERT_TRUE(login.readAllStandardOutput().startsWith("Logged in"));
    }
    void TearDown() override
    {
        // As the run command ends its login: a TERM'd login can stall the engine's shutdown.
        login.kill();
        login.waitForFinished(10000);
    }

    QString postLog() const { return ReadOption(tree.sharedOptionPath(), QStringLiteral("PostLog")); }

    // Starts the program, waits until its log (or its standard output) shows the text, then calls
    // duringRun; returns the exit code, -1 when it had to be killed. sinceAction: the time from
    // duringRun to the end.
    int run(const QString &program, const QStringList &arguments, const std::function<bool()> &ready,
            const std::function<void(QProcess &)> &duringRun)
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        if (!process.waitForStarted(10000))
            return -1;
        QElapsedTimer waited;
        waited.start();
        while (!ready() && waited.elapsed() < 60000 && process.state() == QProcess::Running) {
            process.waitForReadyRead(50);
            out += process.readAllStandardOutput();
        }
        sinceAction.start();
        duringRun(process);
        const bool finished = process.waitForFinished(60000);
        elapsed = sinceAction.elapsed();
        if (!finished) {
            process.kill();
            process.waitForFinished(5000);
        }
        out += process.readAllStandardOutput();
        err = process.readAllStandardError();
        if (!finished)
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // A workbook of many new agents; returns their code prefix.
    QString manyAgents(const QString &file, int count)
    {
        const QString prefix = ImportTestCompany::uniqueCode(QStringLiteral("I")).left(5);
        SampleFiles::Rows rows;
        for (int i = 0; i < count; ++i)
            rows << QStringList {prefix + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("row %1").arg(i)};
        SampleFiles::workbook(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, rows);
        return prefix;
    }
    int posted(const QString &prefix) { return host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AGENT WHERE CODE STARTING WITH '%1'").arg(prefix)).toInt(); }
    // The driver beside the program, so that it takes the program's folders.
    QString driver()
    {
        const QString copy = QDir(tree.programDir()).filePath(QStringLiteral("kx-interactive-post-driver"));
        if (!QFile::exists(copy)) {
            EXPECT_TRUE(QFile::copy(TestPaths::binaryDir() + QStringLiteral("/tests/app/kx-interactive-post-driver"), copy));
            QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
        }
        return copy;
    }

    ImportTestHost host;
    QProcess login;
    QByteArray out, err;
    QElapsedTimer sinceAction;
    qint64 elapsed = 0;
};

} // namespace

TEST_F(InteractiveStopTest, TermOrIntEndsAnIdleProgramWithItsCodeAndALogLine)
{
    const struct {
        int signalNumber;
        const char *name;
        int code;
    } cases[] = {{SIGTERM, "SIGTERM", 143}, {SIGINT, "SIGINT", 130}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        set("PostLog", QString());
        // Ready once start-up has logged its elapsed time after the company's build.
        const auto ready = [this] {
            const QString log = postLog();
            return log.section(QLatin1Char('\n'), 0, 0).contains(QStringLiteral("[Elapsed Time: "))
                && log.contains(QStringLiteral("] Kestrix Build : "));
        };
        const int code = run(program, {}, ready,
                             [&c](QProcess &process) { ::kill(static_cast<pid_t>(process.processId()), c.signalNumber); });

        EXPECT_EQ(code, c.code) << err.toStdString();
        EXPECT_LT(elapsed, 10000);
        const QString log = postLog();
        EXPECT_TRUE(log.contains(QStringLiteral("] Company : Import Test Sdn Bhd (TEST.FDB) "))) << "the company was open";
        EXPECT_TRUE(log.contains(QStringLiteral("] Error : %1 received; ").arg(QLatin1String(c.name)))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("] Error : %1 stopped the program, exit code %2 ").arg(QLatin1String(c.name)).arg(c.code)));
        EXPECT_TRUE(err.contains(c.name) && err.contains(tree.sharedOptionPath().toLocal8Bit())) << err.toStdString();
    }
}

// A start outside a desktop session has no runtime folder and names no session folder: the
// program must still find the login that Kestrix published there.
TEST_F(InteractiveStopTest, ALoginStartedWithoutARuntimeFolderIsFound)
{
    login.kill();
    login.waitForFinished(10000);
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    env.remove(QStringLiteral("KX_KESTRIX_SESSIONS"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), temp.path()); // the fallback folders of this test alone
    startLogin();
    set("PostLog", QString());
    const auto ready = [this] { return postLog().contains(QStringLiteral("] Kestrix Build : ")); };
    const int code = run(program, {}, ready, [](QProcess &process) { ::kill(static_cast<pid_t>(process.processId()), SIGTERM); });

    EXPECT_EQ(code, 143) << err.toStdString();
    EXPECT_TRUE(postLog().contains(QStringLiteral("] Company : Import Test Sdn Bhd (TEST.FDB) "))) << postLog().toStdString();
}

TEST_F(InteractiveStopTest, TermEndsAProgramWhoseStartUpBoxWaitsForAClick)
{
    login.kill(); // no Kestrix logged in: "Please Login the Kestrix First" waits
    login.waitForFinished(10000);
    set("PostLog", QString());
    const int code = run(program, {}, [this] { return postLog().contains(QStringLiteral("] User ID : ")); },
                         [](QProcess &process) { process.terminate(); });

    EXPECT_EQ(code, 143) << err.toStdString() << postLog().toStdString();
    EXPECT_LT(elapsed, 9000) << "ended by its own stop, not by the watchdog";
    EXPECT_TRUE(postLog().contains(QStringLiteral("] Error : SIGTERM stopped the program, exit code 143 "))) << postLog().toStdString();
}

TEST_F(InteractiveStopTest, TermDuringAPostingStopsAtTheNextRowLogsItAndEndsWith143)
{
    const QString file = QDir(tree.root()).filePath(QStringLiteral("agents-term.xlsx"));
    const QString prefix = manyAgents(file, 3000);

    const int code = run(driver(), {file}, [this] { return out.contains("posting"); }, [](QProcess &process) { process.terminate(); });

    EXPECT_EQ(code, 143) << err.toStdString() << postLog().toStdString();
    EXPECT_LT(elapsed, 10000);
    const int landed = posted(prefix);
    EXPECT_GT(landed, 0);
    EXPECT_LT(landed, 3000) << "the posting went on after the signal";
    const QString log = postLog();
    EXPECT_TRUE(log.contains(QStringLiteral("] Error : SIGTERM received; a running step stops at its next row and the program ends ")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("] Post - AGENT : Stopped by the user after row %1 of 3000 ").arg(landed))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("%1 record(s) posted, 0 failed.").arg(landed))) << "what was posted and what was not";
    EXPECT_TRUE(log.contains(QStringLiteral("] Error : SIGTERM stopped the program, exit code 143 ")));
    EXPECT_FALSE(log.contains(QStringLiteral("connection shutdown")));
}

TEST_F(InteractiveStopTest, ExitDuringAPostingStopsAtTheNextRowLogsItAndCloses)
{
    const QString file = QDir(tree.root()).filePath(QStringLiteral("agents-exit.xlsx"));
    const QString prefix = manyAgents(file, 3000);

    const int code = run(driver(), {file, QStringLiteral("200")}, [this] { return out.contains("posting"); }, [](QProcess &) {});

    EXPECT_EQ(code, 0) << err.toStdString() << postLog().toStdString();
    const int landed = posted(prefix);
    EXPECT_GE(landed, 199);
    EXPECT_LE(landed, 201) << "the posting went on after Exit";
    const QString log = postLog();
    EXPECT_TRUE(log.contains(QStringLiteral("] Exit : a running step stops at its next row; the program closes then "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("] Post - AGENT : Stopped by the user after row %1 of 3000 ").arg(landed))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("%1 record(s) posted, 0 failed.").arg(landed)));
}
