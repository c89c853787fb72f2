/*
 * Checks how AppLog builds its lines and where they go: the pane returned by lines(), the PostLog
 * option, the optional day file and the echo stream. The tests drive an AppLog that saves into the
 * option file of a ProgramTree, set LogCount, ExpLog and ExpLogFolder there where needed, and read
 * the result back with option(). A new line goes on top and leads to a save, at once or batched,
 * while a progress line replaces the newest one and waits for the next new line. A failed save
 * must show in saveError() and saveFailed and must not reach the caller as an exception.
 */
#include "AppLog.h"

#include "OptionStore.h"
#include "ProgramTree.h"
#include "SmallDisk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

namespace {

// The order of the members matters: they are destroyed in reverse, so log goes first while tree
// still stands. An AppLog saves its waiting lines when it ends and needs the option file for that.
class AppLogTest : public ::testing::Test
{
protected:
    void SetUp() override { log.setOptionPath(tree.sharedOptionPath()); }
    // Asks the option store and not the log, so a test sees what was saved and not just what the
    // pane holds.
    QString option(const QString &key) { return ReadOption(tree.sharedOptionPath(), key); }
    ProgramTree tree;
    AppLog log;
};

} // namespace

TEST_F(AppLogTest, LineFormatIsStampTextAndOneBlank)
{
    const QDateTime when(QDate(2026, 12, 7), QTime(4, 5, 6));
    // The day comes before the month: 7 December gives 07/12. One blank closes the line, so an
    // empty text leaves two blanks after the bracket, the separator and the closing one.
    EXPECT_EQ(AppLog::formatLine(when, QStringLiteral("DB : DEMO")), QStringLiteral("[07/12/2026 04:05:06] DB : DEMO "));
    EXPECT_EQ(AppLog::formatLine(when, QString()), QStringLiteral("[07/12/2026 04:05:06]  "));
    // The file name puts the year first and fills in zeros, so 2 January 2026 gives 20260102.
    EXPECT_EQ(AppLog::dayFileName(QStringLiteral("/logs"), QDate(2026, 1, 2)), QStringLiteral("/logs/20260102.txt"));
}

TEST_F(AppLogTest, NewLinesGoOnTopAndTheStatusShowsTheNewest)
{
    QSignalSpy status(&log, &AppLog::statusLine);
    // setText adds no stamp and emits no statusLine: the spy is already listening here, yet it
    // counts only the two AddLog calls.
    log.setText(QStringLiteral("old line"));
    log.AddLog(QStringLiteral("first"));
    log.AddLog(QStringLiteral("second"));
    ASSERT_EQ(log.lines().size(), 3);
    EXPECT_TRUE(log.lines().at(0).endsWith(QStringLiteral("] second ")));
    EXPECT_TRUE(log.lines().at(1).endsWith(QStringLiteral("] first ")));
    EXPECT_EQ(log.lines().at(2), QStringLiteral("old line"));
    ASSERT_EQ(status.count(), 2);
    EXPECT_EQ(status.last().first().toString(), log.lines().first());
}

TEST_F(AppLogTest, PostLogKeepsTheNewestLogCountLines)
{
    // In each case the pane ends with four lines: newest, a, b and c. LogCount 2 saves newest and
    // a, zero or a negative count saves nothing, and a text that is no number sets no limit.
    const struct {
        const char *label;
        QString logCount;
        int kept;
    } cases[] = {
        {"zero keeps nothing", QStringLiteral("0"), 0},
        {"negative keeps nothing", QStringLiteral("-3"), 0},
        {"fewer than the lines", QStringLiteral("2"), 2},
        {"equal to the lines", QStringLiteral("4"), 4},
        {"more than the lines", QStringLiteral("50"), 4},
        {"not a number keeps all", QStringLiteral("many"), 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        WriteOption(tree.sharedOptionPath(), QStringLiteral("LogCount"), c.logCount, QStringLiteral("String"));
        // setText replaces the pane, so each round starts again from three lines and does not pile
        // up on the round before.
        log.setText(QStringLiteral("a\nb\nc"));
        log.AddLog(QStringLiteral("newest"));
        const QString saved = option(QStringLiteral("PostLog"));
        const QStringList expected = log.lines().mid(0, c.kept);
        // Splitting an empty string gives a list with one empty string, so an empty PostLog is
        // turned into an empty list before the comparison.
        EXPECT_EQ(saved.isEmpty() ? QStringList() : saved.split(QStringLiteral("\r\n")), expected);
    }
}

TEST_F(AppLogTest, MissingLogCountKeepsEveryLine)
{
    // An absent LogCount acts like one that is not a number: all three lines are saved.
    DeleteOption(tree.sharedOptionPath(), QStringLiteral("LogCount"));
    log.setText(QStringLiteral("a\nb"));
    log.AddLog(QStringLiteral("c"));
    EXPECT_EQ(option(QStringLiteral("PostLog")).split(QStringLiteral("\r\n")).size(), 3);
}

TEST_F(AppLogTest, ProgressLinesOverwriteTheNewestAndAreSavedWithTheNextNewLine)
{
    log.AddLog(QStringLiteral("start"));
    // The second argument marks a progress line. Row 1 replaces start in the pane and row 2
    // replaces row 1, so one line is left, while ACounter has counted both calls.
    log.AddLog(QStringLiteral("row 1 of 3"), 1);
    log.AddLog(QStringLiteral("row 2 of 3"), 1);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().endsWith(QStringLiteral("row 2 of 3 ")));
    // A progress line causes no save by itself, so PostLog still holds what the line before it
    // saved.
    EXPECT_FALSE(option(QStringLiteral("PostLog")).contains(QStringLiteral("row 2")));
    EXPECT_EQ(log.ACounter, 2);

    // An ordinary line sets ACounter back to 0, goes on top of the last progress line and saves
    // the pane. Only now does row 2 reach PostLog; start was overwritten and is no longer in it.
    log.AddLog(QStringLiteral("done"));
    EXPECT_EQ(log.ACounter, 0);
    const QStringList saved = option(QStringLiteral("PostLog")).split(QStringLiteral("\r\n"));
    ASSERT_EQ(saved.size(), 2);
    EXPECT_TRUE(saved.at(0).endsWith(QStringLiteral("done ")));
    EXPECT_TRUE(saved.at(1).endsWith(QStringLiteral("row 2 of 3 ")));
}

TEST_F(AppLogTest, ProgressLineOnAnEmptyPaneBecomesTheFirstLine)
{
    // With nothing to replace, the progress line is inserted. The 5 shows that the argument need
    // not be 1 to mark progress.
    log.AddLog(QStringLiteral("deleting 1"), 5);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().endsWith(QStringLiteral("deleting 1 ")));
}

// A text with a line break makes as many lines of the pane, its first line on top; a progress
// line with one replaces only the newest line.
TEST_F(AppLogTest, TextWithLineBreaksMakesSeveralLines)
{
    log.AddLog(QStringLiteral("plain"));
    // The stamp goes before the whole text and the blank after it, so the first of the two pane
    // lines has only the stamp and the second only the blank.
    log.AddLog(QStringLiteral("first\nsecond"));
    ASSERT_EQ(log.lines().size(), 3);
    EXPECT_TRUE(log.lines().at(0).endsWith(QStringLiteral("] first")));
    EXPECT_EQ(log.lines().at(1), QStringLiteral("second "));
    EXPECT_TRUE(log.lines().at(2).endsWith(QStringLiteral("] plain ")));

    // Progress replaces one pane line, not the whole entry before it: the line with first goes and
    // second stays. Two lines come in for one, so three become four.
    log.AddLog(QStringLiteral("step\nof two"), 1);
    ASSERT_EQ(log.lines().size(), 4);
    EXPECT_TRUE(log.lines().at(0).endsWith(QStringLiteral("] step")));
    EXPECT_EQ(log.lines().at(1), QStringLiteral("of two "));
    EXPECT_EQ(log.lines().at(2), QStringLiteral("second "));
}

TEST_F(AppLogTest, EveryThousandProgressLinesAskForARepaint)
{
    QSignalSpy repaint(&log, &AppLog::repaintDue);
    // ACounter starts again at 0 with each repaintDue, so 2500 progress lines give a signal at
    // 1000 and at 2000 and leave 500.
    for (int i = 0; i < 2500; ++i)
        log.AddLog(QString::number(i), 1);
    EXPECT_EQ(repaint.count(), 2);
    EXPECT_EQ(log.ACounter, 500);
}

TEST_F(AppLogTest, DayFileHoldsTheWholeLogWhenAsked)
{
    QTemporaryDir folder;
    // LogCount 1 cuts PostLog down to the newest line, while the day file below still gets both
    // lines: the limit does not apply to the export.
    WriteOption(tree.sharedOptionPath(), QStringLiteral("LogCount"), QStringLiteral("1"), QStringLiteral("String"));
    WriteOption(tree.sharedOptionPath(), QStringLiteral("ExpLog"), QStringLiteral("T"), QStringLiteral("String"));
    WriteOption(tree.sharedOptionPath(), QStringLiteral("ExpLogFolder"), folder.path(), QStringLiteral("String"));
    log.setText(QStringLiteral("older"));
    log.AddLog(QStringLiteral("today's line"));

    QFile day(AppLog::dayFileName(folder.path(), QDate::currentDate()));
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
    // The day file parts its lines with a bare line feed, where PostLog uses a carriage return and
    // a line feed. With the latter, older would not compare equal here.
    const QStringList lines = QString::fromUtf8(day.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("today's line ")));
    EXPECT_EQ(lines.at(1), QStringLiteral("older"));
    EXPECT_EQ(option(QStringLiteral("PostLog")).split(QStringLiteral("\r\n")).size(), 1);
}

TEST_F(AppLogTest, DayFileIsSkippedWhenOffOrTheFolderIsMissing)
{
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("no/such/folder"));
    WriteOption(tree.sharedOptionPath(), QStringLiteral("ExpLog"), QStringLiteral("T"), QStringLiteral("String"));
    WriteOption(tree.sharedOptionPath(), QStringLiteral("ExpLogFolder"), missing, QStringLiteral("String"));
    // The log does not create the missing folder. It goes without the day file, and the line must
    // still reach PostLog.
    log.AddLog(QStringLiteral("line"));
    EXPECT_FALSE(QFile::exists(AppLog::dayFileName(missing, QDate::currentDate())));
    EXPECT_TRUE(option(QStringLiteral("PostLog")).contains(QStringLiteral("line")));

    // The folder exists this time, so only the F in ExpLog can keep the day file from being
    // written.
    WriteOption(tree.sharedOptionPath(), QStringLiteral("ExpLog"), QStringLiteral("F"), QStringLiteral("String"));
    WriteOption(tree.sharedOptionPath(), QStringLiteral("ExpLogFolder"), folder.path(), QStringLiteral("String"));
    log.AddLog(QStringLiteral("line 2"));
    EXPECT_FALSE(QFile::exists(AppLog::dayFileName(folder.path(), QDate::currentDate())));
}

TEST_F(AppLogTest, AnUnusableOptionFileNeverBreaksTheCallerButIsReportedOnce)
{
    const QString missing = tree.root() + QStringLiteral("/missing/ProjOptions");
    // The path lies in a folder that does not exist, so both saves fail. The pane takes the lines
    // all the same, and saveFailed comes for the first failure alone, so that a long run does not
    // repeat it with each line.
    log.setOptionPath(missing);
    QSignalSpy failed(&log, &AppLog::saveFailed);
    EXPECT_NO_THROW(log.AddLog(QStringLiteral("still shown")));
    EXPECT_NO_THROW(log.AddLog(QStringLiteral("shown too")));
    EXPECT_TRUE(log.lines().first().endsWith(QStringLiteral("shown too ")));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(log.saveError().startsWith(QStringLiteral("The log could not be saved in the option file %1: ").arg(missing)))
        << log.saveError().toStdString();
    EXPECT_EQ(failed.first().first().toString(), log.saveError());
}

TEST_F(AppLogTest, AFullDiskIsReportedAndLeavesTheOptionFileWhole)
{
    // Room for two copies of the option file and 64 KB more, so the first save succeeds before
    // fill() takes up the rest.
    SmallDisk disk(2 * QFileInfo(tree.sharedOptionPath()).size() + 64 * 1024);
    SMALL_DISK_OR_SKIP(disk);
    const QString onDisk = disk.filePath(QStringLiteral("ProjOptions"));
    ASSERT_TRUE(QFile::copy(tree.sharedOptionPath(), onDisk));
    log.setOptionPath(onDisk);
    log.AddLog(QStringLiteral("kept"));
    EXPECT_TRUE(log.saveError().isEmpty()) << log.saveError().toStdString();
    disk.fill();
    // The spy starts after the good save, so its count of 1 belongs to the line added on the full
    // disk.
    QSignalSpy failed(&log, &AppLog::saveFailed);
    log.AddLog(QStringLiteral("lost"));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(log.saveError().contains(onDisk));
    // PostLog is read back from the disk itself: the failed save must leave the earlier text
    // readable, with no trace of the new line.
    const QString kept = ReadOption(onDisk, QStringLiteral("PostLog"));
    EXPECT_TRUE(kept.contains(QStringLiteral("] kept ")));
    EXPECT_FALSE(kept.contains(QStringLiteral("] lost ")));
}

TEST_F(AppLogTest, LastLinesGoToTheEchoAndOnTopOfWhatWasSaved)
{
    QTemporaryFile file;
    // A QTemporaryFile has no name until it is opened, so this comes before fopen. The log writes
    // through the second handle and the test reads through the first.
    ASSERT_TRUE(file.open());
    std::FILE *echo = std::fopen(QFile::encodeName(file.fileName()).constData(), "w");
    ASSERT_NE(echo, nullptr);
    WriteOption(tree.sharedOptionPath(), QStringLiteral("LogCount"), QStringLiteral("3"), QStringLiteral("String"));
    log.setEcho(echo);
    log.AddLog(QStringLiteral("one"));
    log.AddLog(QStringLiteral("two"));
    // The list is given oldest first. The echo prints it in that order after one and two; PostLog
    // stacks it newest on top, so with LogCount 3 it holds ended, stopped and two, and one drops
    // out.
    log.storeLastLines({QStringLiteral("stopped"), QStringLiteral("ended")});
    // The log lets go of the stream before it is closed. Closing it writes out the buffer, which
    // the read below depends on.
    log.setEcho(nullptr);
    std::fclose(echo);

    const QStringList echoed = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(echoed.size(), 4);
    EXPECT_TRUE(echoed.at(2).endsWith(QStringLiteral("] stopped")));
    EXPECT_TRUE(echoed.at(3).endsWith(QStringLiteral("] ended")));
    const QStringList saved = option(QStringLiteral("PostLog")).split(QStringLiteral("\r\n"));
    ASSERT_EQ(saved.size(), 3) << "LogCount still holds";
    EXPECT_TRUE(saved.at(0).endsWith(QStringLiteral("] ended ")));
    EXPECT_TRUE(saved.at(1).endsWith(QStringLiteral("] stopped ")));
    EXPECT_TRUE(saved.at(2).endsWith(QStringLiteral("] two ")));
}

TEST_F(AppLogTest, BatchedLinesWaitForTheSecondOrAnError)
{
    log.setBatched(true);
    log.AddLog(QStringLiteral("first")); // nothing saved yet: at once
    EXPECT_TRUE(option(QStringLiteral("PostLog")).contains(QStringLiteral("] first ")));
    // The line before was saved a moment ago, so this one is held back and pending() turns true.
    log.AddLog(QStringLiteral("Post AGENT : A1 - Ok"));
    EXPECT_FALSE(option(QStringLiteral("PostLog")).contains(QStringLiteral("A1"))) << "a row line waits";
    EXPECT_TRUE(log.pending());

    log.AddLog(QStringLiteral("Moving file to Done Folder... - /pending/agents.xlsx"));
    EXPECT_FALSE(option(QStringLiteral("PostLog")).contains(QStringLiteral("A1"))) << "a file that went well waits too";
    // An error is not held back. Its save takes the whole pane, so the two waiting lines go with
    // it and pending() turns false.
    log.AddLog(QStringLiteral("Error Import : Message AGENT - bad file"));
    EXPECT_TRUE(option(QStringLiteral("PostLog")).contains(QStringLiteral("Moving file")));
    EXPECT_FALSE(log.pending());

    log.AddLog(QStringLiteral("Post AGENT : A2 - Ok"));
    QElapsedTimer waited;
    waited.start();
    // The delayed save hangs on a timer, which fires only while events are processed. The loop
    // ends with the save, or after 5 seconds if none comes; the lower bound of 200 ms below shows
    // that the line really waited.
    while (log.pending() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(option(QStringLiteral("PostLog")).contains(QStringLiteral("A2"))) << "the second's timer saves it";
    EXPECT_GE(waited.elapsed(), 200);
}

TEST_F(AppLogTest, BatchedLinesAreSavedByFlushByEndingTheBatchAndByTheLogsEnd)
{
    const struct {
        const char *label;
        std::function<void(AppLog &)> end;
    } cases[] = {
        {"flush", [](AppLog &l) { l.flush(); }},
        {"batch off", [](AppLog &l) { l.setBatched(false); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        log.setBatched(true);
        log.flush();
        log.AddLog(QStringLiteral("waiting %1").arg(QString::fromLatin1(c.label)));
        log.AddLog(QStringLiteral("waits too"));
        c.end(log);
        EXPECT_TRUE(option(QStringLiteral("PostLog")).contains(QStringLiteral("waiting %1").arg(QString::fromLatin1(c.label))));
    }
    {
        // The block ends this log's life before the check. Its first line is saved at once, the
        // second waits, and the destructor must save it.
        AppLog last;
        last.setOptionPath(tree.sharedOptionPath());
        last.setBatched(true);
        last.AddLog(QStringLiteral("one"));
        last.AddLog(QStringLiteral("the last words"));
    }
    EXPECT_TRUE(option(QStringLiteral("PostLog")).contains(QStringLiteral("the last words")));
}

TEST_F(AppLogTest, ErrorsAndTheLinesThatCloseAnEntryOrTheRunAreSavedAtOnce)
{
    // The text is judged without its stamp and by how it begins: Error in the middle does not
    // count, and Import Done... saves while Import file... waits.
    const struct {
        QString text;
        bool atOnce;
    } cases[] = {
        {QStringLiteral("Error : The specified path was not found"), true},
        {QStringLiteral("Error Import : Message AGENT - bad file"), true},
        {QStringLiteral("Error Post : Message AGENT - A1 : refused "), true},
        {QStringLiteral("Moving file to Done Folder... - /p/a.xlsx"), false},
        {QStringLiteral("No file to Import... - AGENT"), true},
        {QStringLiteral("Import Done..."), true},
        {QStringLiteral("Post AGENT : A1 - Ok"), false},
        {QStringLiteral("Import file... - /p/a.xlsx"), false},
        {QStringLiteral("An Error in the middle"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AppLog::savesAtOnce(c.text), c.atOnce);
    }
}

TEST_F(AppLogTest, TheEchoGetsEveryNewLineOldestFirstAndNoProgressLine)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    std::FILE *echo = std::fopen(QFile::encodeName(file.fileName()).constData(), "w");
    ASSERT_NE(echo, nullptr);
    log.setEcho(echo);
    log.AddLog(QStringLiteral("first"));
    // In the pane this line replaces first, but the echo had already printed first and cannot take
    // it back. It therefore ends with first and second and nothing in between.
    log.AddLog(QStringLiteral("row 1"), 1);
    log.AddLog(QStringLiteral("second"));
    log.setEcho(nullptr);
    std::fclose(echo);

    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).startsWith(QLatin1Char('[')));
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("] first"))) << "no trailing blank";
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("] second")));
}
