/*
 * Works out when a scheduled run is due, how long that is from now, and how the day list and time
 * of day are written as option text. Nothing is kept between calls: the caller holds the Plan from
 * start() and passes its due time to secondsLeft(), whose result IntToTimeStr() turns into the
 * count-down text.
 */
#include "AutoSchedule.h"

#include "AppError.h"
#include "TextUtils.h"

#include <QStringList>

#include <cmath>

QString AutoSchedule::typeCaption(int type)
{
    return type == ByMinutes ? QStringLiteral("By Minutes (Run Every X minutes)")
                             : QStringLiteral("By Time (Run At X Time)");
}

AutoSchedule::Plan AutoSchedule::start(const QDateTime &now, int type, const QTime &timeOfDay, int minutes)
{
    Plan plan;
    plan.minutes = minutes;
    if (type == ByTime) {
        // At 22:00 with a time of 01:00, today's 01:00 has passed, so the target moves to tomorrow
        // and minutes becomes 180.
        QDateTime at = now;
        at.setTime(timeOfDay);
        if (now > at)
            at = at.addDays(1);
        plan.minutes = static_cast<int>(std::lround(now.secsTo(at) / 60.0));
    }
    plan.due = now.addSecs(qint64(plan.minutes) * 60);
    if (now > plan.due)
        plan.due = plan.due.addDays(1);
    return plan;
}

qint64 AutoSchedule::secondsLeft(const QDateTime &now, const QDateTime &due)
{
    return std::llabs(now.msecsTo(due)) / 1000;
}

QString AutoSchedule::IntToTimeStr(qint64 seconds)
{
    // 3725 seconds give " 1:02:05".
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char(' '))
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool AutoSchedule::dayTicked(const QDate &date, const QList<int> &days)
{
    // Qt counts Monday as 1 and Sunday as 7, the list 0 to 6.
    return days.contains(date.dayOfWeek() - 1);
}

QList<int> AutoSchedule::parseDays(const QString &text)
{
    QList<int> days;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        days << StrToInt(line.trimmed());
    }
    return days;
}

QString AutoSchedule::formatDays(const QList<int> &days)
{
    QStringList lines;
    for (int day : days)
        lines << QString::number(day);
    return lines.join(QLatin1Char('\n'));
}

QString AutoSchedule::timeToFraction(const QTime &time)
{
    return QString::number(time.msecsSinceStartOfDay() / 86400000.0, 'g', 15);
}

QTime AutoSchedule::fractionToTime(const QString &text)
{
    bool ok = false;
    const double fraction = text.trimmed().toDouble(&ok);
    if (!ok || fraction < 0)
        return {};
    const double dayPart = fraction - std::floor(fraction);
    // A fraction just below 1 can round up to 86400000, which is no valid time; the remainder
    // turns it into midnight.
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::lround(dayPart * 86400000.0)) % 86400000);
}
