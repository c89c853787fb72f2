#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

// The settings window's built-in schedule: a count-down to the next due time. It imports
// nothing; it only announces when a run is due. Pure arithmetic on the times it is given, so
// the window can feed it any clock.
class AutoSchedule
{
public:
    enum Type { ByTime = 0, ByMinutes = 1 };

    static QString typeCaption(int type); // "By Time (Run At X Time)", "By Minutes (Run Every X minutes)"

    struct Plan
    {
        QDateTime due;   // FDateTimeTo
        int minutes = 0; // what the minutes box shows afterwards
    };

    // "&Start Schedule...": by time, the next moment at timeOfDay (today, or tomorrow when that
    // has passed) and the whole minutes until then; by minutes, now + minutes.
    static Plan start(const QDateTime &now, int type, const QTime &timeOfDay, int minutes);

    // Whole seconds between now and the due time, without sign: 0 at the due tick, rising again
    // after it.
    static qint64 secondsLeft(const QDateTime &now, const QDateTime &due);

    // The count-down text: hours padded with a blank to two places, minutes and seconds with zeros.
    static QString IntToTimeStr(qint64 seconds);

    // Whether the day list ticks the date's weekday (0 Monday ... 6 Sunday).
    static bool dayTicked(const QDate &date, const QList<int> &days);

    // SchDay: one index per line; throws AppError on a line that is not a whole number.
    static QList<int> parseDays(const QString &text);
    static QString formatDays(const QList<int> &days);

    // SchTime: the time of day as a fraction of a day, decimal text.
    static QString timeToFraction(const QTime &time);
    static QTime fractionToTime(const QString &text); // invalid for a text that is no number
};
