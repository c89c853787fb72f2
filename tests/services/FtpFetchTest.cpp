/*
 * Checks GetFTPFile, which downloads the files of an FTP folder into the local pending folder and
 * then deletes them on the server (action 0), moves them to a dated archive folder (1) or leaves
 * them (2). A test usually starts an FtpServer, puts files under its root, calls configure with
 * the server's port and runs the fetch. It then compares three things: the pending folder, the
 * files under the server's root, and the log lines gathered by the context. Failures during a
 * fetch are expected in the log, while unusable settings are expected as exceptions.
 */
#include "FtpFetch.h"

#include "FtpTestServer.h"
#include "ServicesOptions.h"
#include "TestPaths.h"
#include "TextUtils.h"

#include "AppError.h"
#include "OptionScrambler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives "<missing>", so it is not mistaken for an empty one.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class FtpFetchTest : public testing::Test
{
protected:
    // Writes the options and fills the context; it must run before GetFTPFile. A test that wants
    // another password, port text or clock sets it afterwards, because a further call here puts
    // the usual values back.
    void configure(int port, int action, const QString &ftpPath = QStringLiteral("In/Sales"))
    {
        options.set(QStringLiteral("FTPHost"), QStringLiteral("127.0.0.1"));
        options.set(QStringLiteral("FTPPortNo"), QString::number(port));
        options.set(QStringLiteral("FTPUser"), kFtpUser);
        options.set(QStringLiteral("FTPPass"), ScrambleOptionText(kFtpPassword));
        options.set(QStringLiteral("FTPPath"), ftpPath);
        options.set(QStringLiteral("FTPAction"), QString::number(action));
        options.set(QStringLiteral("PendingFolder"), pending);
        context.optionPath = [this] { return options.path(); };
        context.addLog = [this](const QString &text, int) { log << text; };
        // The clock is fixed because names are built from it: the archive folder becomes 20240306
        // and a renamed download gets _20240306140509.
        context.now = [] { return QDateTime(QDate(2024, 3, 6), QTime(14, 5, 9)); };
        // Short limits, so a server that never answers ends the fetch within seconds.
        context.ftpConnectSeconds = 3;
        context.ftpStallSeconds = 5;
    }

    // Hidden files are listed too, so a leftover dot file would break the comparison. Sorting by
    // name is case-sensitive, which puts "SL_IV.xlsx" before "one file.csv".
    QStringList pendingFiles() const
    {
        return QDir(pending).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Compares whole lines, not parts of them.
    bool logged(const QString &line) const { return log.contains(line); }
    bool loggedError() const
    {
        return std::any_of(log.begin(), log.end(), [](const QString &l) { return l.startsWith(QLatin1String("Error : ")); });
    }

    // Runs after each test of the fixture, so the password check needs no line in the tests
    // themselves. It sees only what was logged since the last log.clear().
    void TearDown() override
    {
        for (const QString &line : std::as_const(log))
            EXPECT_FALSE(line.contains(kFtpPassword)) << "the password never reaches the log";
    }

    ServicesOptions options;
    // Uses options in its initialiser, so it must stay declared after it.
    QString pending = options.folder(QStringLiteral("Pending"));
    ServiceContext context;
    QStringList log;
};

TEST_F(FtpFetchTest, LeaveDownloadsOnlyTheFilesOfTheFolderAndTouchesNothingOnTheServer)
{
    FtpServer server;
    ASSERT_GT(server.port, 0);
    server.put(QStringLiteral("In/Sales/one file.csv"), "A,B\r\n1,2\r\n");
    server.put(QStringLiteral("In/Sales/SL_IV.xlsx"), QByteArray(70000, 'x'));
    server.put(QStringLiteral("In/Sales/Archive/old.csv"), "old");
    configure(server.port, 2);

    GetFTPFile(context);

    // old.csv is missing from the list because files in subfolders are not fetched.
    EXPECT_EQ(pendingFiles(), QStringList({"SL_IV.xlsx", "one file.csv"}));
    EXPECT_EQ(contentOf(QDir(pending).filePath("one file.csv")), "A,B\r\n1,2\r\n");
    EXPECT_EQ(contentOf(QDir(pending).filePath("SL_IV.xlsx")).size(), 70000);
    EXPECT_TRUE(QFileInfo::exists(server.path("In/Sales/one file.csv")));
    EXPECT_TRUE(logged("Connected to FTP..."));
    EXPECT_TRUE(logged("Download File : one file.csv"));
    EXPECT_TRUE(logged("FTP Action : 2"));
    // The option holds In/Sales without a leading slash; the log shows the folder as the absolute
    // path on the server.
    EXPECT_TRUE(logged("Before Action :/In/Sales"));
    EXPECT_FALSE(loggedError()) << log.join('\n').toStdString();
}

TEST_F(FtpFetchTest, DeleteRemovesTheDownloadedFilesFromTheServer)
{
    FtpServer server;
    server.put(QStringLiteral("In/Sales/a.csv"), "a");
    server.put(QStringLiteral("In/Sales/b.json"), "{}");
    configure(server.port, 0);

    GetFTPFile(context);

    EXPECT_EQ(pendingFiles(), QStringList({"a.csv", "b.json"}));
    EXPECT_FALSE(QFileInfo::exists(server.path("In/Sales/a.csv")));
    EXPECT_FALSE(QFileInfo::exists(server.path("In/Sales/b.json")));
    EXPECT_TRUE(logged("Delete FTP File : a.csv"));
    EXPECT_FALSE(loggedError()) << log.join('\n').toStdString();
}

TEST_F(FtpFetchTest, ArchiveMovesIntoTheDayFolderAndASecondFetchReusesIt)
{
    FtpServer server;
    server.put(QStringLiteral("In/Sales/a.csv"), "a");
    // Putting a file here is what creates the Archive folder, which the fetch expects to find.
    server.put(QStringLiteral("In/Sales/Archive/.keep"), "");
    configure(server.port, 1);

    GetFTPFile(context);
    // a.csv has left the folder by now, so the second fetch finds only b.csv. The day folder
    // already exists this time, and that must not count as an error.
    server.put(QStringLiteral("In/Sales/b.csv"), "b");
    GetFTPFile(context);

    EXPECT_EQ(contentOf(server.path("In/Sales/Archive/20240306/a.csv")), "a");
    EXPECT_EQ(contentOf(server.path("In/Sales/Archive/20240306/b.csv")), "b");
    EXPECT_FALSE(QFileInfo::exists(server.path("In/Sales/a.csv")));
    EXPECT_EQ(pendingFiles(), QStringList({"a.csv", "b.csv"}));
    EXPECT_TRUE(logged("Changing Path : /In/Sales/Archive"));
    EXPECT_TRUE(logged("/In/Sales/Archive"));
    EXPECT_TRUE(logged("Moving FTP File To Archive Folder : b.csv"));
    EXPECT_FALSE(loggedError()) << log.join('\n').toStdString();
}

TEST_F(FtpFetchTest, AMissingArchiveFolderIsAnErrorAndTheFilesStayOnTheServer)
{
    FtpServer server;
    server.put(QStringLiteral("In/Sales/a.csv"), "a");
    // No file was put under Archive, so the folder does not exist. The fetch creates the day
    // folder inside Archive but not Archive itself. The download is kept and only the move fails.
    configure(server.port, 1);

    GetFTPFile(context);

    EXPECT_EQ(pendingFiles(), QStringList({"a.csv"}));
    EXPECT_TRUE(QFileInfo::exists(server.path("In/Sales/a.csv")));
    EXPECT_TRUE(loggedError());
}

TEST_F(FtpFetchTest, NamesThatClimbOutOfThePendingFolderAreNeverUsed)
{
    // The switch makes the server list names with path parts, such as ../../escape.csv and
    // sub/inner.csv.
    FtpServer server({QStringLiteral("--hostile")});
    server.put(QStringLiteral("In/Sales/good.csv"), "good");
    // On Linux a backslash is an ordinary character, so this is one real file on the server. It
    // must be skipped all the same, and with action 0 a skipped file must not be deleted.
    server.put(QStringLiteral("In/Sales/..\\up.csv"), "up");
    configure(server.port, 0);

    GetFTPFile(context);

    EXPECT_EQ(pendingFiles(), QStringList({"good.csv"}));
    EXPECT_FALSE(QFileInfo::exists(QDir(pending).filePath("../../escape.csv")));
    EXPECT_FALSE(QFileInfo::exists(QDir(pending).filePath("../up.csv")));
    EXPECT_TRUE(QFileInfo::exists(server.path("In/Sales/..\\up.csv"))) << "a file not fetched is not deleted";
    EXPECT_TRUE(logged("Skip FTP File, not a plain file name : ../../escape.csv"));
    EXPECT_TRUE(logged("Skip FTP File, not a plain file name : sub/inner.csv"));
    // A skipped name is logged as a skip and does not count as an error.
    EXPECT_FALSE(loggedError()) << log.join('\n').toStdString();
}

// A listed file that vanished and a name no local folder takes fail on their own: the files
// listed after them are fetched, and every fetched file gets the action, so the next run does not
// fetch them again.
TEST_F(FtpFetchTest, AnEntryThatCannotBeFetchedStopsNeitherTheOthersNorTheAction)
{
    // 296 letters and ".csv" make 300 characters, more than the 255 bytes that common Linux file
    // systems allow for a name.
    const QString longName = QString(296, QLatin1Char('L')) + QStringLiteral(".csv");
    struct Case
    {
        const char *name;
        int action;
        QString landsIn; // where the fetched files are on the server afterwards; empty: gone
    };
    const Case cases[] = {{"Delete", 0, QString()}, {"Archive", 1, QStringLiteral("In/Sales/Archive/20240306/")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FtpServer server({QStringLiteral("--unfetchable")});
        server.put(QStringLiteral("In/Sales/a.csv"), "a");
        server.put(QStringLiteral("In/Sales/long.csv"), "long");
        server.put(QStringLiteral("In/Sales/z.csv"), "z");
        server.put(QStringLiteral("In/Sales/Archive/.keep"), "");
        // Both rounds share the fixture's pending folder. Left as it was, the second round would
        // find the first round's files there and skip the downloads as copies.
        QDir(pending).removeRecursively();
        QDir().mkpath(pending);
        log.clear();
        configure(server.port, c.action);

        GetFTPFile(context);

        EXPECT_EQ(pendingFiles(), QStringList({"a.csv", "long.csv", "z.csv"})) << log.join('\n').toStdString();
        for (const char *name : {"a.csv", "long.csv", "z.csv"}) {
            EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("In/Sales/") + QLatin1String(name)))) << name;
            if (!c.landsIn.isEmpty()) {
                EXPECT_TRUE(QFileInfo::exists(server.path(c.landsIn + QLatin1String(name)))) << name;
            }
        }
        // Exactly two errors are expected, one for vanished.csv and one for the long name. A third
        // would mean that a good file or the action failed too.
        const auto errors = std::count_if(log.begin(), log.end(), [](const QString &l) { return l.startsWith(QLatin1String("Error : ")); });
        EXPECT_EQ(errors, 2) << log.join('\n').toStdString();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString &l) {
            return l.startsWith(QLatin1String("Error : Cannot download vanished.csv - "));
        })) << log.join('\n').toStdString();
        // The expected line is shortened with CutValue, so the test does not depend on where the
        // name is cut.
        EXPECT_TRUE(logged("Download File : " + CutValue(longName)));
        for (const QString &line : std::as_const(log))
            EXPECT_FALSE(line.contains(longName)) << "a 300-character name is cut in the log";
    }
}

TEST_F(FtpFetchTest, AFileTheServerKeepsStopsNeitherTheDeleteNorTheMoveOfTheOthers)
{
    for (const int action : {0, 1}) {
        SCOPED_TRACE(action);
        // No extra switch is passed, so the server's refusal hangs on the name locked.csv;
        // renaming the file here would empty the test.
        FtpServer server;
        server.put(QStringLiteral("In/Sales/b.csv"), "b");
        server.put(QStringLiteral("In/Sales/locked.csv"), "locked");
        server.put(QStringLiteral("In/Sales/c.csv"), "c");
        server.put(QStringLiteral("In/Sales/Archive/.keep"), "");
        QDir(pending).removeRecursively();
        QDir().mkpath(pending);
        log.clear();
        configure(server.port, action);

        GetFTPFile(context);

        // locked.csv is downloaded like the others. Only the delete or move on the server fails,
        // and the error line must name the file.
        EXPECT_EQ(pendingFiles(), QStringList({"b.csv", "c.csv", "locked.csv"}));
        EXPECT_TRUE(QFileInfo::exists(server.path("In/Sales/locked.csv")));
        EXPECT_FALSE(QFileInfo::exists(server.path("In/Sales/b.csv")));
        EXPECT_FALSE(QFileInfo::exists(server.path("In/Sales/c.csv")));
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString &l) {
            return l.startsWith(QLatin1String("Error : Cannot ")) && l.contains(QLatin1String("locked.csv"));
        })) << log.join('\n').toStdString();
    }
}

TEST_F(FtpFetchTest, ATransferCutInTheMiddleLeavesNoFileToImport)
{
    FtpServer server;
    server.put(QStringLiteral("In/Sales/cut.csv"), QByteArray(5000, 'c'));
    configure(server.port, 0);

    GetFTPFile(context);

    // The list includes hidden files, so neither a partial cut.csv nor a temporary file may
    // remain. Action 0 would delete the only whole copy if the failed download counted as done.
    EXPECT_EQ(pendingFiles(), QStringList());
    EXPECT_TRUE(QFileInfo::exists(server.path("In/Sales/cut.csv"))) << "nothing is deleted after a failed download";
    EXPECT_TRUE(loggedError());
}

TEST_F(FtpFetchTest, APendingFileOfTheSameNameIsNeverWrittenOverNorCopiedTwice)
{
    FtpServer server;
    server.put(QStringLiteral("In/Sales/SL_IV.csv"), "new");
    server.put(QStringLiteral("In/Sales/SL_CS.csv"), "same");
    QFile old(QDir(pending).filePath("SL_IV.csv"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    // Closing writes the bytes out, so the fetch compares against "old" and not an empty file.
    old.close();
    configure(server.port, 2);

    GetFTPFile(context);
    EXPECT_EQ(contentOf(QDir(pending).filePath("SL_IV.csv")), "old");
    // The name is taken by a file with other content, so the download gets the time stamp before
    // its extension. SL_CS.csv has no rival and keeps its name.
    EXPECT_EQ(contentOf(QDir(pending).filePath("SL_IV_20240306140509.csv")), "new");
    EXPECT_EQ(contentOf(QDir(pending).filePath("SL_CS.csv")), "same");
    EXPECT_EQ(pendingFiles().size(), 3);

    // Left on the server, the same files come down again: nothing new is pending, and neither a
    // pending file nor its time-stamped copy is written over.
    log.clear();
    GetFTPFile(context);
    GetFTPFile(context);
    EXPECT_EQ(pendingFiles(), QStringList({"SL_CS.csv", "SL_IV.csv", "SL_IV_20240306140509.csv"}));
    EXPECT_EQ(contentOf(QDir(pending).filePath("SL_IV.csv")), "old");
    // The server's SL_IV.csv differs from the pending file of that name but equals the
    // time-stamped copy, so the skip line names the copy. The log was cleared before two fetches,
    // hence two lines.
    EXPECT_EQ(log.count(QStringLiteral("Skip FTP File, same as pending file : SL_IV_20240306140509.csv")), 2);
    EXPECT_EQ(log.count(QStringLiteral("Skip FTP File, same as pending file : SL_CS.csv")), 2);
    EXPECT_FALSE(loggedError());

    // A file that changed on the server is pending beside the others; a same-sized change counts.
    server.put(QStringLiteral("In/Sales/SL_CS.csv"), "sane");
    // "sane" has the same four bytes in length as "same", so comparing sizes alone would miss the
    // change. The later clock gives the new copy its own stamp, and the fourth pending file.
    context.now = [] { return QDateTime(QDate(2024, 3, 7), QTime(8, 0, 0)); };
    GetFTPFile(context);
    EXPECT_EQ(contentOf(QDir(pending).filePath("SL_CS_20240307080000.csv")), "sane");
    EXPECT_EQ(pendingFiles().size(), 4);
}

TEST_F(FtpFetchTest, ASkippedCopyIsStillDeletedOrArchivedOnTheServer)
{
    for (const int action : {0, 1}) {
        SCOPED_TRACE(action);
        FtpServer server;
        server.put(QStringLiteral("In/Sales/a.csv"), "rows");
        QDir().mkpath(server.path(QStringLiteral("In/Sales/Archive")));
        QDir(pending).removeRecursively();
        QDir().mkpath(pending);
        // The pending folder already holds the same bytes under the same name, so the download is
        // skipped as a copy. The server's file must still get the action, or it would come down
        // again on each run.
        QFile same(QDir(pending).filePath("a.csv"));
        ASSERT_TRUE(same.open(QIODevice::WriteOnly));
        same.write("rows");
        same.close();
        configure(server.port, action);

        GetFTPFile(context);

        EXPECT_EQ(pendingFiles(), QStringList({"a.csv"}));
        EXPECT_FALSE(QFileInfo::exists(server.path(QStringLiteral("In/Sales/a.csv"))));
        // Compares two truth values: the archived copy must exist for action 1 and must not exist
        // for action 0.
        EXPECT_EQ(QFileInfo::exists(server.path(QStringLiteral("In/Sales/Archive/20240306/a.csv"))), action == 1);
    }
}

TEST_F(FtpFetchTest, AnEmptyFolderFetchesNothingWithoutAnError)
{
    FtpServer server;
    server.put(QStringLiteral("In/Sales/Archive/.keep"), "");
    // put() makes folders only for files, so an empty one is created directly.
    QDir().mkpath(server.path("In/Empty"));
    configure(server.port, 0, QStringLiteral("In/Empty"));

    GetFTPFile(context);

    EXPECT_EQ(pendingFiles(), QStringList());
    EXPECT_FALSE(loggedError()) << log.join('\n').toStdString();
}

TEST_F(FtpFetchTest, ConnectionFailuresAreLoggedAndGoNoFurther)
{
    FtpServer server;
    QTcpServer silent; // accepts connections in the kernel and never says a word
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    struct Case
    {
        const char *name;
        int port;
        QString folder;
        QString password;
    };
    const Case cases[] = {{"WrongPassword", server.port, "In/Sales", "not-it"},
                          {"MissingFolder", server.port, "No/Such", kFtpPassword},
                          {"ServerNeverAnswers", silent.serverPort(), "In/Sales", kFtpPassword}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        configure(c.port, 0, c.folder);
        // configure has just stored the right password, so the one of this case must be set after
        // it.
        options.set(QStringLiteral("FTPPass"), ScrambleOptionText(c.password));
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_NO_THROW(GetFTPFile(context));
        // A generous bound over the 3 and 5 second limits; it fails when the silent server holds
        // the fetch up.
        EXPECT_LT(elapsed.elapsed(), 15000);
        EXPECT_TRUE(loggedError()) << log.join('\n').toStdString();
        // Checked in each round because the log is cleared between rounds, and because TearDown
        // does not look for the wrong password.
        for (const QString &line : std::as_const(log))
            EXPECT_FALSE(line.contains(c.password));
    }
}

TEST_F(FtpFetchTest, APortOrActionThatIsNoWholeNumberReachesTheCaller)
{
    // No server is started: both errors must arise before a line is logged. Unlike connection
    // failures, they reach the caller.
    configure(21, 0);
    options.set(QStringLiteral("FTPPortNo"), QStringLiteral("twenty-one"));
    EXPECT_THROW(GetFTPFile(context), AppError);
    // The port is valid again, so the second exception can only come from the action. An empty
    // action must not be read as 0, which would delete files.
    options.set(QStringLiteral("FTPPortNo"), QStringLiteral("21"));
    options.set(QStringLiteral("FTPAction"), QStringLiteral(""));
    EXPECT_THROW(GetFTPFile(context), AppError);
    EXPECT_TRUE(log.isEmpty());
}

} // namespace
