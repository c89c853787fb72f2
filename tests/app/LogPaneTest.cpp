/*
 * Checks that the log pane ends up with the same text as the log, whether lines are shown one by
 * one or held back in batches. The tests write to the log, look at the text view and the status
 * button, and then let the waiting lines through by one of several ways. The recurring rule is
 * that after such a catch-up the view equals the whole log text, the status shows the newest line
 * and nothing waits.
 */
#include "LogPane.h"

#include "AppLog.h"
#include "ShowWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include "StatusLineButton.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

class LogPaneTest : public ::testing::Test
{
protected:
    // A new line, progress lines over it and more new lines: what a run writes.
    void writeSome()
    {
        log.AddLog(QStringLiteral("Import file... - a.xlsx"));
        // With 1 as the second argument a line takes the place of the newest one: "row 1" replaces
        // the import line and "row 2" replaces "row 1".
        log.AddLog(QStringLiteral("row 1"), 1);
        log.AddLog(QStringLiteral("row 2"), 1);
        log.AddLog(QStringLiteral("Post AGENT : A1 - Ok"));
        log.AddLog(QStringLiteral("two\nlines"));
        log.AddLog(QStringLiteral("Post AGENT : A2 - Ok"));
    }

    // The order of these fields matters: the pane is built from the three before it and is
    // destroyed before them.
    AppLog log; // no option file: nothing is saved
    QPlainTextEdit view;
    StatusLineButton status {200};
    LogPane pane {log, view, status};
};

} // namespace

TEST_F(LogPaneTest, InteractivelyEveryLineShowsAtOnce)
{
    log.setText(QStringLiteral("older"));
    log.AddLog(QStringLiteral("first"));
    EXPECT_EQ(view.toPlainText(), log.text());
    log.AddLog(QStringLiteral("progress"), 1);
    EXPECT_EQ(view.toPlainText(), log.text());
    writeSome();
    EXPECT_EQ(view.toPlainText(), log.text());
    EXPECT_EQ(status.text(), log.lines().first());
    EXPECT_FALSE(pane.waiting());
}

TEST_F(LogPaneTest, BatchedLinesWaitThenShowInOrderAndAll)
{
    // Each case is one way for held-back lines to reach the pane; the loop below runs the same
    // writes and checks around it.
    const struct {
        const char *label;
        std::function<void(AppLog &, LogPane &)> show;
    } cases[] = {
        {"the end of a busy operation", [](AppLog &l, LogPane &) { ShowWait(l, [] {}); }},
        {"batching switched off", [](AppLog &, LogPane &p) { p.setBatched(false); }},
        {"the pane's timer",
         [](AppLog &, LogPane &p) {
             // The timer fires only while events are processed. The limit of 5000 ms turns a timer
             // that stays silent into a failed check instead of a hang.
             QElapsedTimer waited;
             waited.start();
             while (p.waiting() && waited.elapsed() < 5000)
                 QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
             // The pane's interval may have begun before this clock did, so half of it is
             // demanded; that still tells a timer from an immediate update.
             EXPECT_GE(waited.elapsed(), LogPane::kBatchMilliseconds / 2);
         }},
        {"many progress lines", [](AppLog &l, LogPane &) {
             // The last progress line below was the first; the thousandth makes the window catch up.
             for (int i = 1; i < AppLog::kRepaintEvery; ++i)
                 l.AddLog(QStringLiteral("progress %1").arg(i), 1);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        log.setText(QStringLiteral("older"));
        // Set again in each round because one of the cases switches batching off.
        pane.setBatched(true);
        const QString before = view.toPlainText();
        const QString statusBefore = status.text();
        writeSome();
        log.AddLog(QStringLiteral("newest"), 1); // a progress line over a waiting line
        EXPECT_EQ(view.toPlainText(), before) << "nothing reaches the pane line by line";
        EXPECT_EQ(status.text(), statusBefore);
        EXPECT_TRUE(pane.waiting());
        c.show(log, pane);
        EXPECT_FALSE(pane.waiting());
        EXPECT_EQ(view.toPlainText(), log.text());
        EXPECT_EQ(status.text(), log.lines().first());
    }
}

TEST_F(LogPaneTest, BatchedProgressLinesOverwriteTheShownNewestLine)
{
    pane.setBatched(true);
    log.AddLog(QStringLiteral("deleting 1"), 1); // on an empty pane
    pane.showWaiting();
    EXPECT_EQ(view.toPlainText(), log.text());
    log.AddLog(QStringLiteral("shown"));
    pane.showWaiting();
    log.AddLog(QStringLiteral("deleting 2"), 1);
    log.AddLog(QStringLiteral("deleting 3"), 1);
    log.AddLog(QStringLiteral("after"));
    pane.showWaiting();
    EXPECT_EQ(view.toPlainText(), log.text());
    // "deleting 2" replaced "shown" and "deleting 3" replaced that, so newest first the log holds
    // "after", "deleting 3" and "deleting 1".
    ASSERT_EQ(log.lines().size(), 3);
    EXPECT_TRUE(log.lines().at(1).endsWith(QStringLiteral("deleting 3 ")));

    // A text put in whole drops what waits.
    log.AddLog(QStringLiteral("dropped"));
    log.setText(QStringLiteral("a\nb"));
    pane.showWaiting();
    EXPECT_EQ(view.toPlainText(), QStringLiteral("a\nb"));
}

TEST_F(LogPaneTest, APaneThatPaintsNothingCatchesUpOnItsTimerNotAtEachBusyOperation)
{
    log.setText(QStringLiteral("older"));
    pane.setBatched(true);
    // Stands for a pane that is not being painted; ShowWait must then leave the lines waiting.
    view.setUpdatesEnabled(false);
    const QString before = view.toPlainText();
    writeSome();
    ShowWait(log, [] {});
    EXPECT_EQ(view.toPlainText(), before);
    EXPECT_TRUE(pane.waiting());
    QElapsedTimer waited;
    waited.start();
    while (pane.waiting() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(view.toPlainText(), log.text());
    EXPECT_EQ(status.text(), log.lines().first());

    // Painting again, the end of a busy operation shows what waits at once.
    view.setUpdatesEnabled(true);
    log.AddLog(QStringLiteral("after"));
    ShowWait(log, [] {});
    EXPECT_FALSE(pane.waiting());
    EXPECT_EQ(view.toPlainText(), log.text());
}
