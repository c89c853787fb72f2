/*
 * Checks the arithmetic behind unattended runs on fixed dates, so that no result depends on the
 * machine's clock. A start moment is turned into a due time and a minute count, the time remaining
 * is measured and written as text, and the stored forms of the ticked days and the time of day are
 * read and written.
 */
#include "AutoSchedule.h"

#include "AppError.h"

#include <gtest/gtest.h>

namespace {
QDateTime at(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}
} // namespace

TEST(AutoScheduleTest, StartComputesTheDueTime)
{
    struct Case { const char *name; int type; QTime time; int minutes; QDateTime now; QDateTime due; int shownMinutes; };
    // Going by time, the wait becomes whole minutes that are added to now. From 10:00 to 09:00 the
    // next day is 23 hours, so 1380; from 10:00:20 to 10:01 is 40 seconds, which rounds to 1
    // minute and falls due at 10:01:20.
    const Case cases[] = {
        {"by minutes", AutoSchedule::ByMinutes, QTime(9, 0), 30, at(2026, 3, 2, 10, 0), at(2026, 3, 2, 10, 30), 30},
        {"by time, passed today", AutoSchedule::ByTime, QTime(9, 0), 30, at(2026, 3, 2, 10, 0), at(2026, 3, 3, 9, 0), 1380},
        {"by time, later today", AutoSchedule::ByTime, QTime(11, 15), 30, at(2026, 3, 2, 10, 0), at(2026, 3, 2, 11, 15), 75},
        {"by time, rounds to a minute", AutoSchedule::ByTime, QTime(10, 1), 0, at(2026, 3, 2, 10, 0, 20), at(2026, 3, 2, 10, 1, 20), 1},
        {"by minutes, zero", AutoSchedule::ByMinutes, QTime(9, 0), 0, at(2026, 3, 2, 10, 0), at(2026, 3, 2, 10, 0), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = AutoSchedule::start(c.now, c.type, c.time, c.minutes);
        EXPECT_EQ(plan.due, c.due);
        EXPECT_EQ(plan.minutes, c.shownMinutes);
    }
}

TEST(AutoScheduleTest, CountDownTextAndSeconds)
{
    EXPECT_EQ(AutoSchedule::IntToTimeStr(5), QStringLiteral(" 0:00:05"));
    // Hours do not wrap into days: 259200 seconds are 72 hours.
    EXPECT_EQ(AutoSchedule::IntToTimeStr(3 * 86400), QStringLiteral("72:00:00"));
    EXPECT_EQ(AutoSchedule::IntToTimeStr(3661), QStringLiteral(" 1:01:01"));
    EXPECT_EQ(AutoSchedule::IntToTimeStr(100 * 3600 + 59), QStringLiteral("100:00:59"));
    const QDateTime due = at(2026, 3, 2, 10, 30);
    EXPECT_EQ(AutoSchedule::secondsLeft(at(2026, 3, 2, 10, 29, 58), due), 2);
    EXPECT_EQ(AutoSchedule::secondsLeft(due.addMSecs(-400), due), 0);
    EXPECT_EQ(AutoSchedule::secondsLeft(due.addMSecs(900), due), 0);
    // Past the due time the distance counts up again, so 3 seconds late gives 3 and not -3.
    EXPECT_EQ(AutoSchedule::secondsLeft(at(2026, 3, 2, 10, 30, 3), due), 3);
}

TEST(AutoScheduleTest, DaysAndTimeOfDayRoundTrip)
{
    EXPECT_EQ(AutoSchedule::parseDays(QStringLiteral("0\n4\n6")), (QList<int>{0, 4, 6}));
    EXPECT_EQ(AutoSchedule::formatDays({1, 2}), QStringLiteral("1\n2"));
    EXPECT_THROW(AutoSchedule::parseDays(QStringLiteral("0\nx")), AppError);
    EXPECT_TRUE(AutoSchedule::dayTicked(QDate(2026, 3, 2), {0}));  // a Monday
    EXPECT_FALSE(AutoSchedule::dayTicked(QDate(2026, 3, 8), {0})); // a Sunday
    EXPECT_TRUE(AutoSchedule::dayTicked(QDate(2026, 3, 8), {6}));
    EXPECT_EQ(AutoSchedule::timeToFraction(QTime(12, 0)), QStringLiteral("0.5"));
    // 09:30 is 0.3958333... of a day, with no finite decimal form, so reading it back must round
    // to the exact time.
    EXPECT_EQ(AutoSchedule::fractionToTime(AutoSchedule::timeToFraction(QTime(9, 30))), QTime(9, 30));
    EXPECT_FALSE(AutoSchedule::fractionToTime(QStringLiteral("x")).isValid());
}
