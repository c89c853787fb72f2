/*
 * Runs a copy of the built program with -Auto as a child process and judges it from outside: exit
 * code, standard output and error, the log in the option file, the rows in the company's database
 * and the place of the pending files. A test writes options and pending files, calls run(), which
 * fills out, err and output, and then checks those. Because run() appends to out, tests with
 * several rounds clear it between runs. Exit codes expected here are 0 for completed, 1 for
 * failed, 2 for outdated settings and 143 for a stop by signal. The last fixtures put the company
 * on a Firebird server that a test can kill or pause in mid-run.
 */
#include "../services/FtpTestServer.h"

#include "AutoPostList.h"
#include "DemoCompany.h"
#include "StandInServer.h"
#include "DataPacket.h"
#include "ImportTestHost.h"
#include "MappingTemplate.h"
#include "MemTable.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "ProgramTree.h"
#include "SampleFiles.h"
#include "SmallDisk.h"
#include "TestPaths.h"
#include "TemplateSetList.h"
#include "TfmTableMultiST.h"
#include "TfmTableSingle.h"
#include "UnattendedInstall.h"
#include "PrivateFirebirdServer.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

#include <sys/file.h>

namespace {

// The real program, copied into a temporary program tree, started with -Auto on the offscreen
// platform against a stand-in company; it must import the pending files on its own and end.
class UnattendedRunTest : public ::testing::Test, protected UnattendedInstall
{
protected:
    // Leaves a state in which a run has work to do: two ticked entries with a template for both.
    // LastDate starts at 100, so a test can tell a run that stored a new date from one that left
    // it alone.
    void SetUp() override
    {
        // install() needs the company to exist; host, a member, has been constructed before SetUp
        // is called. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(install(QStringLiteral("kx-e2e-"))) << "no built program";
        set("LastDate", QStringLiteral("100"));
        tick({QStringLiteral("Maintain Agent"), QStringLiteral("Maintain Area")});
        saveTemplate(QStringLiteral("AGENT"));
        saveTemplate(QStringLiteral("AREA"));
    }

    // Nothing is kept here between calls, so after run() this gives what the child process stored.
    QString opt(const char *key) const { return ReadOption(tree.sharedOptionPath(), QString::fromLatin1(key)); }
    // "Reset List..." with the named entries ticked.
    void tick(const QStringList &descriptions)
    {
        AutoPostList::resetTicked(tree.sharedOptionPath(), descriptions);
    }

    // The mapping template a first interactive import saves, put into the tree's templates folder.
    void saveTemplate(const QString &bizType)
    {
        // The two column names are the ones the tests use in their agent and area workbooks, so
        // the saved mapping fits those files.
        const QString source = QDir(host.folder()).filePath(QStringLiteral("template-source.csv"));
        SampleFiles::text(source, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, {{QStringLiteral("T1"), QStringLiteral("template row")}});
        // Set before the window is built on host, as the window is to save the template of this
        // type.
        host.bizType = bizType;
        {
            TfmTableSingle window(host);
            window.openFile(source);
            window.SaveSettingClick();
        }
        const QString name = bizType + QStringLiteral(".xml");
        const QString target = QDir(tree.root() + QStringLiteral("/Others")).filePath(name);
        // QFile::copy does not overwrite, so a template already there has to go first.
        QFile::remove(target);
        // A failing ASSERT leaves only this helper, but it counts as fatal for SetUp too, so the
        // test body is then not run.
        ASSERT_TRUE(QFile::copy(MappingTemplate::resolve(host.sOthersPath(), name), target));
    }

    // Runs the program under a watchdog; -1 when it had to be killed. duringRun, when given, is
    // called with the process once its standard output shows the text.
    int run(const QByteArray &waitFor = {}, const std::function<void(QProcess &)> &duringRun = {})
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, {QStringLiteral("-Auto")});
        // Ten seconds to start; a program that cannot be started gives -1, like one that had to be
        // killed.
        if (!process.waitForStarted(10000))
            return -1;
        if (duringRun) {
            QElapsedTimer waited;
            waited.start();
            // The wait ends at the text, after 40 seconds or when the process no longer runs, and
            // duringRun is called in each case. Text left in out by an earlier run would end it at
            // once, which is why looping tests clear out.
            while (!out.contains(waitFor) && waited.elapsed() < 40000 && process.state() == QProcess::Running) {
                // Short waits, so that the text is noticed within about a tenth of a second and a
                // signal hits the stage the test means.
                process.waitForReadyRead(100);
                out += process.readAllStandardOutput();
            }
            duringRun(process);
        }
        const bool finished = process.waitForFinished(40000);
        if (!finished) {
            process.kill();
            // Waits for the killed process to be gone, so that the reads below get the last of its
            // output.
            process.waitForFinished(5000);
        }
        // Appended, because the loop above may have taken the first part already; err by contrast
        // is replaced by each run.
        out += process.readAllStandardOutput();
        err = process.readAllStandardError();
        output = out + "\n--- standard error ---\n" + err;
        if (!finished)
            return -1;
        // exitCode() means something only after a normal exit. A program ended by a signal's
        // default action gives -1 here, so a test that expects 143 also proves that the program
        // handled the signal and exited by itself.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QStringList outLines() const { return QString::fromLocal8Bit(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    // Pending/agent-many.xlsx: count agents whose codes begin with prefix, enough rows for a
    // posting that a stop or a full disk meets half-way.
    void pendingAgents(const QString &prefix, int count)
    {
        SampleFiles::Rows rows;
        // Codes are the prefix and five digits with leading zeros: with prefix UR12, row 7 becomes
        // UR1200007. That keeps them distinct, and one STARTING WITH condition counts them all.
        for (int i = 0; i < count; ++i)
            rows << QStringList {prefix + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("row %1").arg(i)};
        SampleFiles::workbook(pending(QStringLiteral("agent-many.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, rows);
    }
    // The tests take an empty result as "no such row".
    QString sql(const QString &statement) { return host.sqlValue(statement); }
    // The log as stored in the option file. It has its newest line first and a blank after each
    // line, while standard output is oldest first and has no such blank; expected texts differ
    // accordingly.
    QString postLog() const { return opt("PostLog"); }

    ImportTestHost host; // makes the stand-in company and reads what landed in it
    // output joins out and err under a divider, mainly for failure messages; some checks search it
    // when the stream does not matter.
    QByteArray out, err, output;
};

QString code()
{
    // The company is shared between tests, so a fixed code could meet a row that another test has
    // posted.
    return ImportTestCompany::uniqueCode(QStringLiteral("UR"));
}

} // namespace

TEST_F(UnattendedRunTest, ImportsThePendingFilesStoresLastDateAndEndsWithZero)
{
    const QString agent = code(), area = code();
    SampleFiles::workbook(pending(QStringLiteral("agent-new.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                          {{agent, QStringLiteral("Agent from a scheduled run")}});
    SampleFiles::workbook(pending(QStringLiteral("area-new.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                          {{area, QStringLiteral("Area from a scheduled run")}});
    // A file with a workbook's name but other content: it has to be logged as an import error and
    // stay pending, without keeping the good files from being posted or changing exit code 0.
    QFile faulty(pending(QStringLiteral("agent-faulty.xlsx")));
    ASSERT_TRUE(faulty.open(QIODevice::WriteOnly));
    faulty.write("this is no workbook");
    faulty.close();
    // Taken before the start, since LastDate is stored in seconds since the epoch: any moment of
    // the run is at or after it, while the initial 100 is far below.
    const qint64 before = QDateTime::currentSecsSinceEpoch();

    ASSERT_EQ(run(), 0) << output.toStdString() << postLog().toStdString();

    EXPECT_EQ(sql(QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE='%1'").arg(agent)), QStringLiteral("Agent from a scheduled run"));
    EXPECT_EQ(sql(QStringLiteral("SELECT DESCRIPTION FROM AREA WHERE CODE='%1'").arg(area)), QStringLiteral("Area from a scheduled run"));
    EXPECT_TRUE(QFile::exists(done(QStringLiteral("agent-new.xlsx"))));
    EXPECT_TRUE(QFile::exists(done(QStringLiteral("area-new.xlsx"))));
    EXPECT_FALSE(QFile::exists(pending(QStringLiteral("agent-new.xlsx"))));
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("agent-faulty.xlsx"))));
    EXPECT_GE(opt("LastDate").toLongLong(), before);

    const QString log = postLog();
    // Texts that end in a blank match the stored form of a line up to its end.
    for (const char *line : {"] Import Program Started... ", "] Begin Posting Maintain Agent - AGENT... ",
                             "] Begin Posting Maintain Area - AREA... ", "] Error Import : Message AGENT - ",
                             "] Import Done... ", "] Kill Running Kestrix...-End "}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << log.toStdString();
    }
    // The login password that install() stores scrambled may not turn up in clear in the log.
    EXPECT_FALSE(log.contains(QStringLiteral("secret")));

    // What a scheduler keeps: every log line as it came, oldest first, and how the run ended;
    // no notice of Qt's own.
    const QStringList lines = outLines();
    // Asserted, because last() below needs at least one line.
    ASSERT_FALSE(lines.isEmpty()) << output.toStdString();
    // Gives the index of the first line with the text, or the number of lines when there is none.
    // A missing text on the left of EXPECT_LT therefore fails, as no index is greater than that.
    const auto at = [&lines](const char *text) {
        return std::find_if(lines.begin(), lines.end(), [text](const QString &l) { return l.contains(QLatin1String(text)); }) - lines.begin();
    };
    EXPECT_LT(at("] Import Program Started..."), at("] Begin Posting Maintain Agent - AGENT..."));
    EXPECT_LT(at("] Begin Posting Maintain Agent - AGENT..."), at("] Import Done..."));
    // The company line comes before the import starts, so a reader of the output sees first where
    // the rows will go.
    EXPECT_LT(at("] Company : Import Test Sdn Bhd (TEST.FDB)"), at("] Import Program Started..."));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("] Unattended run ended : completed, exit code 0"))) << output.toStdString();
    for (const QString &line : lines)
        EXPECT_TRUE(line.startsWith(QLatin1Char('['))) << line.toStdString();
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
}

TEST_F(UnattendedRunTest, AMissingPendingFolderEndsWithOneAnErrorLineAndOneLineOnStandardError)
{
    set("PendingFolder", QDir(tree.root()).filePath(QStringLiteral("no-such-folder")));

    EXPECT_EQ(run(), 1) << output.toStdString();

    EXPECT_TRUE(postLog().contains(QStringLiteral("] Error : The specified path was not found"))) << postLog().toStdString();
    EXPECT_TRUE(postLog().contains(QStringLiteral("] Unattended run ended : failed, exit code 1 ")));
    const QStringList errLines = QString::fromLocal8Bit(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly one line, so that whoever gets the error output of a scheduled run has one message,
    // and it names the option file to look at.
    ASSERT_EQ(errLines.size(), 1) << err.toStdString();
    EXPECT_TRUE(errLines.first().contains(tree.sharedOptionPath())) << err.toStdString();
}

// A posted file that cannot reach the done folder is a file's error, as the README's table of exit
// codes says: logged, left pending, and the run completes with 0.
TEST_F(UnattendedRunTest, AFileThatCannotBeMovedToTheDoneFolderStaysPendingAndTheRunEndsWithZero)
{
    const QString agent = code();
    SampleFiles::workbook(pending(QStringLiteral("agent-kept.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                          {{agent, QStringLiteral("Posted, not moved")}});
    // The folder is named but not created. Posting comes before the move, so the row is in the
    // company although its file remains in the pending folder.
    const QString missing = QDir(tree.root()).filePath(QStringLiteral("no-done-folder"));
    set("DoneFolder", missing);

    EXPECT_EQ(run(), 0) << output.toStdString();

    EXPECT_EQ(sql(QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE='%1'").arg(agent)), QStringLiteral("Posted, not moved"));
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("agent-kept.xlsx"))));
    // The program logs the path with the platform's separators, so the expected text is converted
    // the same way.
    EXPECT_TRUE(postLog().contains(QStringLiteral("] Error : Done Folder %1 not found, ").arg(QDir::toNativeSeparators(missing))))
        << postLog().toStdString();
    EXPECT_TRUE(outLines().last().endsWith(QStringLiteral("] Unattended run ended : completed, exit code 0"))) << output.toStdString();
}

TEST_F(UnattendedRunTest, AnUnreadableOptionFileEndsWithOneNamingItOnStandardError)
{
    const struct {
        const char *label;
        QByteArray content; // empty: the file is gone
    } cases[] = {
        {"missing", QByteArray()},
        {"corrupt", QByteArrayLiteral("<?xml version=\"1.0\"?><DATAPACKET><METADATA>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Removed in each round: the first case leaves it gone, the second writes XML that breaks
        // off inside its METADATA element.
        QFile::remove(tree.sharedOptionPath());
        if (!c.content.isEmpty()) {
            QFile file(tree.sharedOptionPath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The file closes at the end of this block, so the text is on disk before the program
            // starts.
            file.write(c.content);
        }
        out.clear();

        EXPECT_EQ(run(), 1) << output.toStdString();

        const QStringList errLines = QString::fromLocal8Bit(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // first() below needs a line, and a second line would mean the same failure is reported
        // twice.
        ASSERT_EQ(errLines.size(), 1) << err.toStdString();
        // the shared file cannot be used, so the per-user one is the run's: the line names it
        const QString perUser = tree.documentsDir() + QStringLiteral("/Documents/Tessavin/Utilities/Drovalenk/Common/ProjOptions");
        // install() sets HOME to the tree's documents folder, which is why the per-user path
        // begins there.
        EXPECT_TRUE(errLines.first().startsWith(QStringLiteral("The option file %1 ").arg(perUser))) << err.toStdString();
        EXPECT_FALSE(err.contains("Auto Post List")) << "nothing to reset in the settings window";
        // value() returns an empty string for an index out of range, so a run without output fails
        // the check and does not stop the test program.
        EXPECT_TRUE(outLines().value(outLines().size() - 1).endsWith(QStringLiteral("exit code 1")));
    }
}

TEST_F(UnattendedRunTest, TermStopsTheRunAtARowBoundaryKeepsTheFilePendingAndEndsWith143)
{
    // The first four characters of a fresh code mark this test's rows; the count below finds them
    // by that prefix.
    const QString prefix = code().left(4);
    // With 4000 rows the posting is still going on when the signal arrives.
    pendingAgents(prefix, 4000);
    const QString area = code();
    SampleFiles::workbook(pending(QStringLiteral("area.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                          {{area, QStringLiteral("never reached")}});
    QElapsedTimer sinceTerm;

    // The signal is sent when the first agent row is reported. From here on the variable code
    // hides the function code(), so both codes have to be drawn above.
    const int code = run("] Post AGENT : ", [&](QProcess &process) {
        sinceTerm.start();
        process.terminate(); // SIGTERM
    });

    // 143 is 128 plus 15, the number of SIGTERM, as a shell would report it.
    EXPECT_EQ(code, 143) << output.toStdString();
    EXPECT_LT(sinceTerm.elapsed(), 10000);
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("agent-many.xlsx")))) << "a half-posted file stays pending";
    // Agents come before areas in the list, so a stop among the agents has to leave the area file
    // untouched.
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("area.xlsx"))));
    EXPECT_TRUE(sql(QStringLiteral("SELECT CODE FROM AREA WHERE CODE='%1'").arg(area)).isEmpty());
    const int posted = sql(QStringLiteral("SELECT COUNT(*) FROM AGENT WHERE CODE STARTING WITH '%1'").arg(prefix)).toInt();
    // Fewer than all shows that the signal cut the posting short; how many rows got in depends on
    // timing and is not checked.
    EXPECT_LT(posted, 4000);
    const QString log = postLog();
    EXPECT_TRUE(log.contains(QStringLiteral("] Error : SIGTERM received; the run stops at the next row "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" : Stopped by the user after row "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("] Unattended run ended : stopped by a signal, exit code 143 ")));
    // The run has to end between two rows by its own decision, not by having its database
    // connection cut under it.
    EXPECT_FALSE(log.contains(QStringLiteral("connection shutdown")));
    EXPECT_TRUE(err.contains("SIGTERM")) << err.toStdString();
}

TEST_F(UnattendedRunTest, AWrongPasswordEndsWithOneAndPostsNothing)
{
    set("Password", ScrambleOptionText(QStringLiteral("not-it")));
    const QString agent = code();
    SampleFiles::workbook(pending(QStringLiteral("agent.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                          {{agent, QStringLiteral("never posted")}});

    EXPECT_EQ(run(), 1) << output.toStdString();

    EXPECT_TRUE(sql(QStringLiteral("SELECT CODE FROM AGENT WHERE CODE='%1'").arg(agent)).isEmpty());
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("agent.xlsx"))));
    // Still the value from SetUp: a run that imported nothing may not record a new date.
    EXPECT_EQ(opt("LastDate"), QStringLiteral("100"));
    EXPECT_TRUE(postLog().contains(QStringLiteral("Error : Kestrix is not logged in. Nothing was imported.")));
    // A refused password is just as little to appear in clear in the log as an accepted one.
    EXPECT_FALSE(postLog().contains(QStringLiteral("not-it")));
}

TEST_F(UnattendedRunTest, AnOldAutoPostListEndsWithTwoAndImportsNothing)
{
    set("AutoPostListVersion", QStringLiteral("0"));
    const QString agent = code();
    SampleFiles::workbook(pending(QStringLiteral("agent.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                          {{agent, QStringLiteral("never posted")}});

    // A code of its own, so that a scheduler can tell settings that need to be redone from a run
    // that failed.
    EXPECT_EQ(run(), 2) << output.toStdString();

    EXPECT_TRUE(sql(QStringLiteral("SELECT CODE FROM AGENT WHERE CODE='%1'").arg(agent)).isEmpty());
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("agent.xlsx"))));
    // As after a refused login, the stored date stays at SetUp's value.
    EXPECT_EQ(opt("LastDate"), QStringLiteral("100"));
    EXPECT_TRUE(postLog().contains(QStringLiteral("Error : Auto Post List Had update. Please Resetup the Auto Import Settings...")));
}

TEST_F(UnattendedRunTest, FetchesTheFtpFolderFirstAndDeletesWhatItFetched)
{
    FtpServer server;
    // A port of 0 or less means that the FTP server did not start.
    ASSERT_GT(server.port, 0) << "python3 with pyftpdlib is needed";
    QDir().mkpath(server.path(QStringLiteral("In")));
    const QString agent = code();
    // The workbook lies only on the server; the local pending folder is empty before the run.
    SampleFiles::workbook(server.path(QStringLiteral("In/agent-ftp.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                          {{agent, QStringLiteral("Fetched over FTP")}});
    set("UsingFTP", QStringLiteral("T"));
    set("FTPHost", QStringLiteral("127.0.0.1"));
    set("FTPPortNo", QString::number(server.port));
    set("FTPUser", kFtpUser);
    set("FTPPass", ScrambleOptionText(kFtpPassword));
    set("FTPPath", QStringLiteral("In"));
    set("FTPAction", QStringLiteral("0"));

    ASSERT_EQ(run(), 0) << output.toStdString() << postLog().toStdString();

    EXPECT_EQ(sql(QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE='%1'").arg(agent)), QStringLiteral("Fetched over FTP"));
    // The fetched file takes the same way as a local one: into the pending folder, posted, then
    // moved to the done folder.
    EXPECT_TRUE(QFile::exists(done(QStringLiteral("agent-ftp.xlsx"))));
    // With FTPAction set to "0" the server's copy is gone after the run, so the next run does not
    // fetch and post it again.
    EXPECT_FALSE(QFile::exists(server.path(QStringLiteral("In/agent-ftp.xlsx"))));
    EXPECT_TRUE(postLog().contains(QStringLiteral("] Download File : agent-ftp.xlsx ")));
    EXPECT_FALSE(postLog().contains(kFtpPassword));
}

TEST_F(UnattendedRunTest, ALiveLoginToAnotherCompanyIsNotTakenOver)
{
    // A Kestrix logged into another company keeps running (the run ends only Kestrix processes
    // of its own name here): the run must post into the company of its stored login.
    DemoCompany other(QStringLiteral("Other Company Sdn Bhd"));
    QProcess login;
    // Copied from the run's environment, so the login and the run share one sessions folder;
    // without that the run could not come across the other login at all.
    QProcessEnvironment loginEnv = env;
    // The password goes through an environment variable, and the command line carries only that
    // variable's name.
    loginEnv.insert(QStringLiteral("KX_OTHER_PASSWORD"), other.password);
    login.setProcessEnvironment(loginEnv);
    login.start(TestPaths::binaryDir() + QStringLiteral("/bin/kestrix"),
                {QStringLiteral("login"), QStringLiteral("--dcf"), other.dcfPath(), QStringLiteral("--db"), other.dbName(),
                 QStringLiteral("--user"), QStringLiteral("ADMIN"), QStringLiteral("--password-env"), QStringLiteral("KX_OTHER_PASSWORD")});
    ASSERT_TRUE(login.waitForStarted(10000));
    QByteArray said;
    // At most 100 waits of up to 100 ms, so about ten seconds. The run may start only once this
    // login is live, or the test would prove nothing.
    for (int i = 0; i < 100 && !said.contains("Logged in"); ++i) {
        login.waitForReadyRead(100);
        said += login.readAllStandardOutput();
    }
    ASSERT_TRUE(said.contains("Logged in")) << said.toStdString() << login.readAllStandardError().toStdString();
    const QString agent = code();
    SampleFiles::workbook(pending(QStringLiteral("agent.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                          {{agent, QStringLiteral("Into the stored company")}});

    const int exitCode = run();
    // Ended the way the run command ends its login: a TERM'd login can stall the engine's shutdown.
    login.kill();
    // Waits until the login is gone before its company is opened for the check below.
    login.waitForFinished(10000);

    // Asserted only after the login has been ended, because a failing ASSERT leaves the test at
    // once.
    ASSERT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_EQ(sql(QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE='%1'").arg(agent)), QStringLiteral("Into the stored company"));
    StandInServer otherServer;
    otherServer.attach(other.location);
    MemTable rows;
    DataPacket::read(rows, otherServer.DBManager().Execute(QStringLiteral("SELECT CODE FROM AGENT WHERE CODE='%1'").arg(agent)));
    EXPECT_TRUE(rows.isEmpty()) << "nothing posted into the other company";
    EXPECT_TRUE(postLog().contains(QStringLiteral("] Company : Import Test Sdn Bhd (TEST.FDB) "))) << postLog().toStdString();
    EXPECT_FALSE(postLog().contains(QStringLiteral("Other Company Sdn Bhd")));
}

TEST_F(UnattendedRunTest, APendingStockItemFileIsPostedWithItsDetailTemplatesAndMoved)
{
    // Takes the place of the agent and area entries that SetUp ticked.
    tick({QStringLiteral("Maintain Stock Item")});
    // The ten templates a first interactive import of stock items saved: the master list and a
    // barcode template besides the nine blank ones.
    const QStringList header {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"), QStringLiteral("BARCODE")};
    const QString source = QDir(host.folder()).filePath(QStringLiteral("stock-template-source.csv"));
    SampleFiles::text(source, header, {{QStringLiteral("T1"), QStringLiteral("template row"), QStringLiteral("B1")}});
    host.bizType = QStringLiteral("ST_ITEM");
    // Starts with the master template; the names of the detail templates are added while the
    // window that owns them still exists.
    QStringList names {QStringLiteral("cdsTarget.xml")};
    {
        TfmTableMultiST window(host);
        // The window lives on the stack, so Qt may not delete it when it closes.
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.openFile(source);
        // A reference into the window, to be used only inside this block.
        TemplateSetList &barcodes = window.set(QStringLiteral("cdsBarcode"));
        barcodes.beginNew(window.cdsSource); // BARCODE mapped by its name
        barcodes.save();
        window.SaveSettingClick();
        for (TemplateSetList *list : window.sets())
            names << list->name() + QStringLiteral(".xml");
    }
    // Through as_const, the loop does not detach the shared list.
    for (const QString &name : std::as_const(names)) {
        const QString target = QDir(tree.root() + QStringLiteral("/Others")).filePath(name);
        // As in saveTemplate(): the copy would fail on a file that is already there.
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(MappingTemplate::resolve(host.sOthersPath(), name), target)) << name.toStdString();
    }
    // The barcode is made from the item's code, so it is as unique as the code, and finding it
    // proves that it came from this file.
    const QString item = code();
    SampleFiles::workbook(pending(QStringLiteral("st_item-new.xlsx")), header,
                          {{item, QStringLiteral("Item from a scheduled run"), QStringLiteral("BC-") + item}});

    ASSERT_EQ(run(), 0) << output.toStdString() << postLog().toStdString();

    EXPECT_EQ(sql(QStringLiteral("SELECT DESCRIPTION FROM ST_ITEM WHERE CODE='%1'").arg(item)), QStringLiteral("Item from a scheduled run"));
    // A row in the detail table shows that the barcode template was applied as well as the master
    // one.
    EXPECT_EQ(sql(QStringLiteral("SELECT BARCODE FROM ST_ITEM_BARCODE WHERE CODE='%1'").arg(item)), QStringLiteral("BC-") + item);
    EXPECT_TRUE(QFile::exists(done(QStringLiteral("st_item-new.xlsx"))));
    EXPECT_FALSE(QFile::exists(pending(QStringLiteral("st_item-new.xlsx"))));
    EXPECT_TRUE(postLog().contains(QStringLiteral("] Begin Posting Maintain Stock Item - ST_ITEM... "))) << postLog().toStdString();
}

// A stop during the FTP fetch, or after a fetch that failed, ends the run with the signal's code.
// The stopped download leaves no temporary file behind, and the run's start removes those a
// killed copy left (but not one another copy is still writing).
TEST_F(UnattendedRunTest, AStopDuringOrAfterAFailedFtpFetchEndsWith143AndLeavesNoUnfinishedDownload)
{
    FtpServer server;
    ASSERT_GT(server.port, 0) << "python3 with pyftpdlib is needed";
    server.put(QStringLiteral("In/stall.xlsx"), QByteArray(64 * 1024, 'x'));
    set("UsingFTP", QStringLiteral("T"));
    set("FTPHost", QStringLiteral("127.0.0.1"));
    set("FTPUser", kFtpUser);
    set("FTPPass", ScrambleOptionText(kFtpPassword));
    set("FTPPath", QStringLiteral("In"));
    set("FTPAction", QStringLiteral("0"));
    struct Case
    {
        const char *name;
        int port;
        // The output text after which the signal is sent.
        QByteArray stopAt;
        QString fetchError;
    };
    // In the first case the signal falls into the download. In the second, port 1 refuses the
    // connection, the run goes on to post the local file, and the signal falls into that posting.
    const Case cases[] = {
        {"a stalled download", server.port, "] Download File : stall.xlsx", QStringLiteral("] Error : Cannot download stall.xlsx - The transfer was stopped.")},
        {"a fetch that failed, then the posting", 1, "] Post AGENT : ", QStringLiteral("] Error : Failed to connect to 127.0.0.1 port 1")},
    };
    const QDir pendingFolder(pending(QString()));
    // The names begin with a dot, so they are listed only with the Hidden filter.
    const auto unfinished = [&] { return pendingFolder.entryList({QStringLiteral(".kxftp-*.part")}, QDir::Files | QDir::Hidden); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        set("FTPPortNo", QString::number(c.port));
        // Needed in both rounds: the second case has to be posting for some time, and the first
        // has to leave this file pending.
        pendingAgents(code().left(4), 4000);
        // A leftover that nobody holds: the run has to remove it at its start.
        QFile stale(pending(QStringLiteral(".kxftp-stale1.part")));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.close();
        QFile written(pending(QStringLiteral(".kxftp-held01.part")));
        // Stays open during the run, because closing it would give up the lock.
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        // The lock is what tells a download still being written from a leftover; LOCK_NB makes the
        // call fail and not wait if the lock cannot be had.
        ASSERT_EQ(::flock(written.handle(), LOCK_EX | LOCK_NB), 0);
        out.clear();
        QElapsedTimer sinceTerm;

        const int exitCode = run(c.stopAt, [&](QProcess &process) {
            // Lets the run get past the line it has just printed and into the transfer or the
            // posting itself. The clock starts after this pause, so it measures only the stop.
            QThread::msleep(1500);
            sinceTerm.start();
            process.terminate();
        });

        EXPECT_EQ(exitCode, 143) << output.toStdString();
        // Nine seconds is the least the next test expects when the watchdog ends the program, so a
        // shorter time means that the run stopped by itself.
        EXPECT_LT(sinceTerm.elapsed(), 9000) << "stopped in its grace time";
        EXPECT_TRUE(err.startsWith("SIGTERM stopped the run")) << err.toStdString();
        // The stale file and the stopped download's own temporary file are gone; only the locked
        // one is left.
        EXPECT_EQ(unfinished(), QStringList {QStringLiteral(".kxftp-held01.part")}) << output.toStdString();
        EXPECT_TRUE(output.contains("] Remove unfinished FTP download : .kxftp-stale1.part")) << output.toStdString();
        EXPECT_TRUE(output.contains(c.fetchError.toUtf8())) << output.toStdString();
        EXPECT_TRUE(QFile::exists(pending(QStringLiteral("agent-many.xlsx"))));
        // A partial download may not appear under its real name, where a later run would take it
        // for a complete workbook.
        EXPECT_FALSE(QFile::exists(pending(QStringLiteral("stall.xlsx"))));
        // Also closes the file and so releases the lock; the next round creates it anew.
        written.remove();
    }
}


// A stop the program cannot honour in time (it waits on a row another connection holds) still
// says how the run ended: on standard output, in the stored log (with every line written before),
// and, naming the option file, on standard error; after the grace time, or at once at a second
// signal.
TEST_F(UnattendedRunTest, AStopPastTheGraceTimeStillLeavesItsLineEverywhere)
{
    struct Case
    {
        const char *name;
        bool twice;
        // The line expected just before the closing one; it gives the reason for the forced end.
        QString firstLine;
    };
    const Case cases[] = {
        {"one signal", false, QStringLiteral("] Error : SIGTERM received; the program did not stop within its grace time and ends now")},
        {"a second signal", true, QStringLiteral("] Error : a second stop signal after SIGTERM received; the program ends now")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString agent = code();
        // A connection of the test process itself; its name is used again in the next round, so it
        // has to be removed at the end of this one.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("holding-connection"));
        other.setDatabaseName(QDir(ImportTestCompany::shared().folder()).filePath(QStringLiteral("TEST.FDB")));
        other.setUserName(QStringLiteral("PWJFAN"));
        other.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        ASSERT_TRUE(other.open()) << other.lastError().text().toStdString();
        other.transaction();
        QSqlQuery hold(other);
        // Left uncommitted: the run's row has the same CODE, and Firebird lets it wait until this
        // transaction ends.
        ASSERT_TRUE(hold.exec(QStringLiteral("INSERT INTO AGENT (CODE, DESCRIPTION) VALUES ('%1', 'held')").arg(agent)))
            << hold.lastError().text().toStdString();
        SampleFiles::workbook(pending(QStringLiteral("agent-held.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                              {{agent, QStringLiteral("waits on the held row")}});
        // Set high, so that the wait on the held row does not give up by itself before the stop
        // has been tested.
        env.insert(QStringLiteral("KX_LOCK_TIMEOUT"), QStringLiteral("120"));
        QElapsedTimer sinceTerm;
        out.clear();

        const int exitCode = run("] Loading Setting...", [&](QProcess &process) {
            QThread::msleep(3000); // verified and saving: the save waits on the held row
            sinceTerm.start();
            process.terminate();
            if (c.twice) {
                QThread::msleep(500);
                // Half a second after the first signal, well inside the grace time, so an early
                // end can only come from the second one.
                process.terminate();
            }
        });
        // Read before the clean-up, which is not part of the time the program took.
        const qint64 took = sinceTerm.elapsed();
        hold.finish();
        // Takes the held row back, so nothing of it stays in the shared company.
        other.rollback();
        other.close();
        // The variable has to let go of the connection first; Qt warns that it is still in use if
        // it is removed while a QSqlDatabase refers to it.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holding-connection"));

        EXPECT_EQ(exitCode, 143) << output.toStdString();
        if (c.twice) {
            EXPECT_LT(took, 4000) << "ended at the second signal";
        } else {
            // The clock starts at the signal, so a shorter time would mean that the save was not
            // really blocked or the grace time was cut short.
            EXPECT_GE(took, 9000) << "ended by the watchdog, after the grace time";
        }
        const QStringList lines = outLines();
        ASSERT_GE(lines.size(), 2) << output.toStdString();
        // The line before the last gives the cause, the last one the outcome; this order is the
        // same for both cases.
        EXPECT_TRUE(lines.at(lines.size() - 2).endsWith(c.firstLine)) << output.toStdString();
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral("] Unattended run ended : stopped by a signal, exit code 143"))) << output.toStdString();
        const QString log = postLog();
        EXPECT_TRUE(log.startsWith(QLatin1Char('['))) << log.left(300).toStdString();
        // Section 0 is the first line, and the stored log is newest first, so the closing line has
        // to stand there.
        EXPECT_TRUE(log.section(QLatin1Char('\n'), 0, 0).contains(QStringLiteral("] Unattended run ended : stopped by a signal, exit code 143 ")))
            << log.left(600).toStdString();
        // every line the run wrote is kept, those of its last second too
        for (const QString &line : lines)
            EXPECT_TRUE(log.contains(line + QLatin1Char(' '))) << line.toStdString() << "\n" << log.left(3000).toStdString();
        EXPECT_TRUE(err.contains("SIGTERM") && err.contains(tree.sharedOptionPath().toLocal8Bit())) << err.toStdString();
        EXPECT_TRUE(QFile::exists(pending(QStringLiteral("agent-held.xlsx"))));
    }
}

// Near a full disk the log cannot be kept: the run stops and says so, instead of ending with 0,
// whether the disk fills during the posting or was full before the run began.
TEST_F(UnattendedRunTest, ALogThatCannotBeSavedEndsTheRunWithOneNamingTheOptionFile)
{
    set("LogCount", QStringLiteral("100000")); // every line kept: the log outgrows the disk
    // Measured after LogCount has been written, because the disk sizes below depend on the file as
    // the run will find it.
    const qint64 optionSize = QFileInfo(tree.sharedOptionPath()).size();
    // Rounds up to whole pages of 4096 bytes: a file of 10000 bytes gives 10000 / 4096 = 2, plus
    // 1, so 3 pages or 12288 bytes.
    const qint64 optionPages = (optionSize / 4096 + 1) * 4096;
    struct Case
    {
        const char *name;
        qint64 diskSize;
        bool fullBeforeTheRun; // nothing is posted
    };
    // For an option file of 10000 bytes the disks have 12288, 16384 and 32768 bytes, the last from
    // (20000 + 12288) / 4096 = 7, plus 1, so 8 pages.
    const Case cases[] = {
        {"no byte free", optionPages, true},
        {"a page free", optionPages + 4096, true},
        // Room for the option file twice (it is replaced whole) and a few dozen more log lines.
        {"full during the posting", ((2 * optionSize + 12 * 1024) / 4096 + 1) * 4096, false},
    };
    // Kept outside the shared folder, which is removed next, as the source for a fresh copy in
    // each round.
    const QString options = QDir(tree.root()).filePath(QStringLiteral("ProjOptions.before"));
    ASSERT_TRUE(QFile::copy(tree.sharedOptionPath(), options));
    const QString common = tree.commonDir();
    ASSERT_TRUE(QDir(common).removeRecursively());
    constexpr int kRows = 6000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk(c.diskSize);
        SMALL_DISK_OR_SKIP(disk);
        const QString onDisk = disk.filePath(QStringLiteral("ProjOptions"));
        ASSERT_TRUE(QFile::copy(options, onDisk));
        // From the second round on this removes the link of the round before, not what it points
        // to. In the first round there is nothing to remove, and the result is ignored.
        QFile::remove(common);
        // The shared folder becomes a link into the small disk. The option path stays the same for
        // the program, while its writes meet the limit; the pending and done folders stay on the
        // normal disk.
        ASSERT_TRUE(QFile::link(QFileInfo(onDisk).absolutePath(), common));
        // The case's index makes the prefix LF0, LF1 or LF2, so rows posted in one round are not
        // counted in the next.
        const QString prefix = QStringLiteral("LF%1").arg(&c - cases); // no other test's codes begin so
        // Enough rows to outlast the first save, which comes a second into the posting.
        pendingAgents(prefix, kRows);

        EXPECT_EQ(run(), 1) << output.toStdString();

        const QStringList errLines = QString::fromLocal8Bit(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(errLines.size(), 1) << err.toStdString();
        // The message has to name the path as the program knows it, through the link, and not the
        // place on the small disk.
        EXPECT_TRUE(errLines.first().startsWith(QStringLiteral("The log could not be saved in the option file %1: ").arg(tree.sharedOptionPath())))
            << err.toStdString();
        const QStringList lines = outLines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral("] Unattended run ended : failed, exit code 1"))) << output.toStdString();
        EXPECT_TRUE(output.contains("] Error : The log could not be saved in the option file ")) << output.toStdString();
        // The run stopped at a row boundary; the option file is whole and the file stays pending.
        const int posted = sql(QStringLiteral("SELECT COUNT(*) FROM AGENT WHERE CODE STARTING WITH '%1'").arg(prefix)).toInt();
        EXPECT_LT(posted, kRows);
        // On a disk that is full from the start the run has to notice before its first row.
        if (c.fullBeforeTheRun) {
            EXPECT_EQ(posted, 0);
        }
        if (posted > 0) {
            // The row number in the message has to agree with the database: with 1200 rows found,
            // the text says row 1200 of 6000, so nothing was posted after the stop was reported.
            EXPECT_TRUE(output.contains(QStringLiteral("Stopped by the user after row %1 of %2").arg(posted).arg(kRows).toUtf8()))
                << output.toStdString();
        }
        // A half-written option file could not be read; a failed save has to leave the old one
        // complete.
        EXPECT_NO_THROW(ReadOption(tree.sharedOptionPath(), QStringLiteral("AutoPostList")));
        EXPECT_TRUE(QFile::exists(pending(QStringLiteral("agent-many.xlsx"))));
        out.clear();
    }
}

namespace {

struct Outage
{
    // Used as the ending of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    void (*begin)(PrivateFirebirdServer &); // the company's server goes away or quiet mid-run
    const char *said;                        // what the log and standard error say
};

// A killed server breaks the connection at once. A paused one keeps it open and stays silent, so
// the run has to notice by itself that no answer comes; hence the two messages.
const Outage outages[] = {
    {"ServerKilled", [](PrivateFirebirdServer &s) { s.kill(); }, "The connection to the company was lost: "},
    {"ServerPaused", [](PrivateFirebirdServer &s) { s.pause(); }, "The company does not answer: "},
};

// The run posts into a company on a server of the test's own.
class ServedCompanyRun : public UnattendedRunTest
{
protected:
    // Makes the company and points the run's login at it; the read-only user's password is the
    // company owner's unless a test wants that user refused.
    void serve(const QString &readerPassword = PrivateFirebirdServer::ownerPassword)
    {
        set("LastDCF", firebird.makeCompany(readerPassword));
        set("LastDB", QStringLiteral("SERVED.FDB"));
    }

    PrivateFirebirdServer firebird;
};

// Its server goes away or quiet while the rows of a file are posted.
class CompanyOutageRun : public ServedCompanyRun, public ::testing::WithParamInterface<Outage>
{
};

} // namespace

TEST_F(ServedCompanyRun, AReadOnlyUserTheCompanyRefusesIsAFailedLogin)
{
    // unavailable() gives the reason why no server can be run here and is empty when one can; the
    // test is then skipped, not failed.
    if (!firebird.unavailable().isEmpty())
        GTEST_SKIP() << firebird.unavailable().toStdString();
    // A password other than the owner's for the read-only user, while the run's own login stays
    // valid: only the second login is refused.
    serve(QStringLiteral("another-pw"));
    SampleFiles::workbook(pending(QStringLiteral("agent.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                          {{QStringLiteral("RO-AGENT"), QStringLiteral("never posted")}});

    EXPECT_EQ(run(), 1) << output.toStdString();

    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("agent.xlsx"))));
    EXPECT_TRUE(postLog().contains(QStringLiteral("Error : Kestrix is not logged in. Nothing was imported."))) << postLog().toStdString();
    EXPECT_TRUE(postLog().contains(QStringLiteral("(as the read-only user KX_READONLY)"))) << postLog().toStdString();
    // The refusal has to come before the import starts, not at the first row that needs the
    // read-only user.
    EXPECT_FALSE(postLog().contains(QStringLiteral("Import Program Started...")));
}

TEST_P(CompanyOutageRun, StopsAtThatRowEndsWithOneAndKeepsTheFilePending)
{
    if (!firebird.unavailable().isEmpty())
        GTEST_SKIP() << firebird.unavailable().toStdString();
    // Replaces the company that install() entered, so it has to come before run().
    serve();
    env.insert(QStringLiteral("KX_LOCK_TIMEOUT"), QStringLiteral("1"));

    // Fixed codes will do, as this company belongs to the test alone. They run from OUT00000 to
    // OUT03999, enough for the outage to fall among them.
    SampleFiles::Rows rows;
    for (int i = 0; i < 4000; ++i)
        rows << QStringList {QStringLiteral("OUT%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("row %1").arg(i)};
    SampleFiles::workbook(pending(QStringLiteral("agent-many.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, rows);
    SampleFiles::workbook(pending(QStringLiteral("area.xlsx")), {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                          {{QStringLiteral("OUT-AREA"), QStringLiteral("never reached")}});
    QElapsedTimer sinceOutage;

    // The outage begins when the first row is reported, so the file is known to be in the middle
    // of its posting.
    const int exitCode = run("] Post AGENT : ", [&](QProcess &) {
        sinceOutage.start();
        GetParam().begin(firebird);
    });
    const qint64 took = sinceOutage.elapsed();
    // Ends the server in the paused case too, where it would otherwise stay suspended. None of the
    // checks below needs the company's database.
    firebird.kill();

    EXPECT_EQ(exitCode, 1) << output.toStdString();
    // Bounds the time a run may hang on a silent server before it gives up.
    EXPECT_LT(took, 20000);
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("agent-many.xlsx")))) << "a half-posted file stays pending";
    EXPECT_TRUE(QFile::exists(pending(QStringLiteral("area.xlsx"))));
    const QString said = QString::fromLatin1(GetParam().said);
    // One row fails with it, and one line says the run stops there: no row after it is tried.
    int saying = 0;
    // Each further row tried without a server would add a line of its own, so a run that went on
    // through the remaining rows would go far beyond the limit of two.
    for (const QString &line : outLines()) {
        if (line.contains(said) || line.contains(QStringLiteral("Error writing data")) || line.contains(QStringLiteral("Error reading data")))
            ++saying;
    }
    EXPECT_GE(saying, 1) << output.toStdString();
    EXPECT_LE(saying, 2) << output.toStdString();
    // The outage counts as a failed run, not as a file's error, which would have ended with 0.
    EXPECT_TRUE(outLines().last().contains(QStringLiteral("] Unattended run ended : failed, exit code 1"))) << output.toStdString();
    EXPECT_TRUE(postLog().contains(said)) << postLog().toStdString();
    EXPECT_TRUE(err.contains(said.toUtf8())) << err.toStdString();
    EXPECT_TRUE(err.contains(tree.sharedOptionPath().toUtf8())) << err.toStdString();
}

// Names the tests after the outage, as in
// StopsAtThatRowEndsWithOneAndKeepsTheFilePending/ServerKilled, where GoogleTest would otherwise
// use an index.
INSTANTIATE_TEST_SUITE_P(Outages, CompanyOutageRun, ::testing::ValuesIn(outages), [](const auto &info) { return std::string(info.param.name); });
