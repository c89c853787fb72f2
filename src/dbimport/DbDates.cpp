/*
 * Parses loaded dates as day/month/year with an optional time after a blank. Both public functions
 * go through dayMonthYear(), so a text that readable() accepts is one that read() can convert;
 * read() differs only in raising an error.
 */
#include "DbDates.h"

#include "AppError.h"
#include "TextUtils.h"

#include <QLocale>
#include <QStringList>
#include <QTime>

namespace {

// Accepts a time in the locale's long or short format or in one of the fixed ones; the value
// itself is not kept.
bool readsAsTime(const QString &text)
{
    const QLocale locale;
    const QStringList formats{locale.timeFormat(QLocale::LongFormat), locale.timeFormat(QLocale::ShortFormat), QStringLiteral("h:m:s"),
                              QStringLiteral("h:m"), QStringLiteral("h:m:s AP"), QStringLiteral("h:m AP")};
    for (const QString &format : formats)
        if (locale.toTime(text, format).isValid() || QTime::fromString(text, format).isValid())
            return true;
    return false;
}

// "05/03/2024 14:30" splits into the day part, giving 5 March 2024, and "14:30", which must read
// as a time. "5/3/24" fails on its two-digit year and "31/02/2024" on the calendar check. Extra
// blanks are skipped, and empty text gives an invalid date.
QDate dayMonthYear(const QString &value)
{
    const QString day = value.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    const QString time = value.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty);
    const QStringList parts = day.split(QLatin1Char('/'));
    bool dayOk = false;
    bool monthOk = false;
    bool yearOk = parts.size() == 3 && parts.at(2).size() == 4;
    const QDate date = yearOk ? QDate(parts.at(2).toInt(&yearOk), parts.at(1).toInt(&monthOk), parts.at(0).toInt(&dayOk)) : QDate();
    if (!dayOk || !monthOk || !yearOk || !date.isValid() || (!time.isEmpty() && !readsAsTime(time)))
        return {};
    return date;
}

} // namespace

namespace DbDates {

QDate read(const QString &value)
{
    const QDate date = dayMonthYear(value);
    if (!date.isValid())
        throw AppError(QStringLiteral("'%1' is not a valid date").arg(CutValue(value)));
    return date;
}

bool readable(const QString &value)
{
    return dayMonthYear(value).isValid();
}

} // namespace DbDates
