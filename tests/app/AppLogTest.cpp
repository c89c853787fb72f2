#include "AppLog.h"

#include "OptionStore.h"
#include "ProgramTree.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class AppLogTest : public ::testing::Test
{
protected:
    void SetUp() override { log.setOptionPath(tree.sharedOptionPath()); }
    QString option(const QString &key) { return ReadOption(tree.sharedOptionPath(), key); }
    ProgramTree tree;
    AppLog log;
};

} // namespace

TEST_F(AppLogTest, LineFormatIsStampTextAndOneBlank)
{
    const QDateTime when(QDate(2026, 12, 7), QTime(4, 5, 6));
    EXPECT_EQ(AppLog::formatLine(when, QStringLiteral("DB : DEMO")), QStringLiteral("[07/12/2026 04:05:06] DB : DEMO "));
    EXPECT_EQ(AppLog::formatLine(when, QString()), QStringLiteral("[07/12/2026 04:05:06]  "));
    EXPECT_EQ(AppLog::dayFileName(QStringLiteral("/logs"), QDate(2026, 1, 2)), QStringLiteral("/logs/20260102.txt"));
}

TEST_F(AppLogTest, NewLinesGoOnTopAndTheStatusShowsTheNewest)
{
    QSignalSpy status(&log, &AppLog::statusLine);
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
        log.setText(QStringLiteral("a\nb\nc"));
        log.AddLog(QStringLiteral("newest"));
        const QString saved = option(QStringLiteral("PostLog"));
        const QStringList expected = log.lines().mid(0, c.kept);
        EXPECT_EQ(saved.isEmpty() ? QStringList() : saved.split(QStringLiteral("\r\n")), expected);
    }
}

TEST_F(AppLogTest, MissingLogCountKeepsEveryLine)
{
    DeleteOption(tree.sharedOptionPath(), QStringLiteral("LogCount"));
    log.setText(QStringLiteral("a\nb"));
    log.AddLog(QStringLiteral("c"));
    EXPECT_EQ(option(QStringLiteral("PostLog")).split(QStringLiteral("\r\n")).size(), 3);
}

TEST_F(AppLogTest, ProgressLinesOverwriteTheNewestAndAreSavedWithTheNextNewLine)
{
    log.AddLog(QStringLiteral("start"));
    log.AddLog(QStringLiteral("row 1 of 3"), 1);
    log.AddLog(QStringLiteral("row 2 of 3"), 1);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().endsWith(QStringLiteral("row 2 of 3 ")));
    EXPECT_FALSE(option(QStringLiteral("PostLog")).contains(QStringLiteral("row 2")));
    EXPECT_EQ(log.ACounter, 2);

    log.AddLog(QStringLiteral("done"));
    EXPECT_EQ(log.ACounter, 0);
    const QStringList saved = option(QStringLiteral("PostLog")).split(QStringLiteral("\r\n"));
    ASSERT_EQ(saved.size(), 2);
    EXPECT_TRUE(saved.at(0).endsWith(QStringLiteral("done ")));
    EXPECT_TRUE(saved.at(1).endsWith(QStringLiteral("row 2 of 3 ")));
}

TEST_F(AppLogTest, ProgressLineOnAnEmptyPaneBecomesTheFirstLine)
{
    log.AddLog(QStringLiteral("deleting 1"), 5);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().endsWith(QStringLiteral("deleting 1 ")));
}

TEST_F(AppLogTest, EveryThousandProgressLinesAskForARepaint)
{
    QSignalSpy repaint(&log, &AppLog::repaintDue);
    for (int i = 0; i < 2500; ++i)
        log.AddLog(QString::number(i), 1);
    EXPECT_EQ(repaint.count(), 2);
    EXPECT_EQ(log.ACounter, 500);
}

TEST_F(AppLogTest, DayFileHoldsTheWholeLogWhenAsked)
{
    QTemporaryDir folder;
    WriteOption(tree.sharedOptionPath(), QStringLiteral("LogCount"), QStringLiteral("1"), QStringLiteral("String"));
    WriteOption(tree.sharedOptionPath(), QStringLiteral("ExpLog"), QStringLiteral("T"), QStringLiteral("String"));
    WriteOption(tree.sharedOptionPath(), QStringLiteral("ExpLogFolder"), folder.path(), QStringLiteral("String"));
    log.setText(QStringLiteral("older"));
    log.AddLog(QStringLiteral("today's line"));

    QFile day(AppLog::dayFileName(folder.path(), QDate::currentDate()));
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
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
    log.AddLog(QStringLiteral("line"));
    EXPECT_FALSE(QFile::exists(AppLog::dayFileName(missing, QDate::currentDate())));
    EXPECT_TRUE(option(QStringLiteral("PostLog")).contains(QStringLiteral("line")));

    WriteOption(tree.sharedOptionPath(), QStringLiteral("ExpLog"), QStringLiteral("F"), QStringLiteral("String"));
    WriteOption(tree.sharedOptionPath(), QStringLiteral("ExpLogFolder"), folder.path(), QStringLiteral("String"));
    log.AddLog(QStringLiteral("line 2"));
    EXPECT_FALSE(QFile::exists(AppLog::dayFileName(folder.path(), QDate::currentDate())));
}

TEST_F(AppLogTest, AnUnusableOptionFileNeverBreaksTheCaller)
{
    log.setOptionPath(tree.root() + QStringLiteral("/missing/ProjOptions"));
    EXPECT_NO_THROW(log.AddLog(QStringLiteral("still shown")));
    EXPECT_TRUE(log.lines().first().endsWith(QStringLiteral("still shown ")));
}
