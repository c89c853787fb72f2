/*
 * Checks that ShowWait runs an operation under the wait cursor, logs how long it took and gives
 * the cursor back, also when operations are nested or throw. Times are read back from the log
 * lines and compared with the sleeps inside the operations.
 */
#include "ShowWait.h"

#include "AppError.h"
#include "AppLog.h"
#include "ElapsedTime.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The milliseconds of an " [Elapsed Time: hh:nn:ss:zzz]" line.
qint64 elapsedMs(const QString &line)
{
    static const QRegularExpression re(QStringLiteral("\\[Elapsed Time: (\\d+):(\\d\\d):(\\d\\d):(\\d\\d\\d)\\]"));
    const QRegularExpressionMatch m = re.match(line);
    // No real time is negative, so -1 marks a line without one and fails the lower bounds in the
    // tests.
    if (!m.hasMatch())
        return -1;
    // For example, 00:01:02:250 gives 62 seconds and so 62250.
    return ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) * 1000
        + m.captured(4).toLongLong();
}

} // namespace

TEST(ShowWait, NestedOperationsEachLogTheirOwnTime)
{
    AppLog log;
    bool innerWait = false;
    ShowWait(log, [&] {
        QThread::msleep(300);
        ShowWait(log, [&] {
            innerWait = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            QThread::msleep(200);
        });
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr); // the inner one leaves the wait cursor
        QThread::msleep(100);
    });
    EXPECT_TRUE(innerWait);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(log.lines().size(), 2);
    // The newest line comes first: the inner operation ends before the outer one, so its line has
    // moved down to index 1.
    const qint64 inner = elapsedMs(log.lines().at(1));
    const qint64 outer = elapsedMs(log.lines().at(0));
    EXPECT_GE(inner, 200);
    // The outer time includes the inner one: 300 + 200 + 100 ms.
    EXPECT_GE(outer, 600);
    EXPECT_LE(inner, outer - 400); // the outer one slept 400 ms beyond the inner one
    EXPECT_TRUE(log.lines().at(0).contains(QStringLiteral("]  [Elapsed Time: "))) << log.lines().at(0).toStdString();
}

TEST(ShowWait, AnErrorStillLogsAndGivesTheCursorBack)
{
    AppLog log;
    EXPECT_THROW(ShowWait(log, [] { throw AppError(QStringLiteral("boom")); }), AppError);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_GE(elapsedMs(log.lines().first()), 0);
}
