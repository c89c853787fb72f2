/*
 * Turns cell values into text. kindOfFormat() sorts a number format into a kind, by which
 * serialAscii() writes a serial number into the caller's buffer through the date, time and elapsed
 * writers; serial() wraps that in a QString and chooses what to give when the result is -1. For
 * ordinary numbers, general() keeps the stored text where it can and otherwise falls back on
 * number(), while isGeneralForm() makes similar tests on raw bytes without building a string. No
 * function keeps state between calls.
 */
#include "CellText.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <cstring>
#include <string>

namespace CellText {

namespace {

// Only fromIso() uses these two patterns; dateAscii() and timeAscii() write the same forms by
// hand, so a change of form has to be made in both places.
const QString kDate = QStringLiteral("dd/MM/yyyy");
const QString kTime = QStringLiteral("HH:mm:ss");

// Moves the caller's pointer on by two and writes the last two digits only, so larger values must
// be split first, as dateAscii() does with the year.
void two(char *&out, int value)
{
    *out++ = char('0' + value / 10 % 10);
    *out++ = char('0' + value % 10);
}

// dd/MM/yyyy of a day counted from 1 January 1970 in the proleptic Gregorian calendar (as QDate
// counts), without QDate's calendar lookups, which cost more than all the rest of a cell; -1
// outside the years 1 to 9999.
int dateAscii(qint64 days, char *text)
{
    // Days to civil date after H. Hinnant's public-domain algorithm: eras of 400 years from 1 March.
    const qint64 z = days + 719468;
    // Division truncates towards zero, so a negative z is lowered first to round down: -1 gives
    // era -1 and doe 146096, not era 0.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // The year of the era, 0 to 399, after taking out the leap days that would push the division
    // by 365 too far.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, which puts the leap day at the end of the year. For days = 0,
    // doy is 306, mp is 10, d is 1 and m is 1: 01/01/1970.
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, hence the added 1.
    const qint64 y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    if (y < 1 || y > 9999)
        return -1;
    char *out = text;
    two(out, d);
    *out++ = '/';
    two(out, m);
    *out++ = '/';
    two(out, int(y / 100));
    two(out, int(y % 100));
    return 10;
}

// Expects 0 to 86399, as the hours get two digits only; 3661 gives 01:01:01. No terminating zero
// is written, so callers rely on the returned length.
int timeAscii(int seconds, char *text)
{
    char *out = text;
    two(out, seconds / 3600);
    *out++ = ':';
    two(out, seconds / 60 % 60);
    *out++ = ':';
    two(out, seconds % 60);
    return 8;
}

// Hours in all (two digits at least), minutes and seconds, a minus before a negative span.
int elapsedAscii(qint64 seconds, char *text)
{
    char *out = text;
    if (seconds < 0) {
        *out++ = '-';
        // The sign is taken off first so that the divisions and remainders below work on a
        // positive count.
        seconds = -seconds;
    }
    const qint64 hours = seconds / 3600;
    if (hours < 10)
        *out++ = '0';
    const std::string digits = std::to_string(hours);
    std::memcpy(out, digits.data(), digits.size());
    out += digits.size();
    *out++ = ':';
    two(out, int(seconds / 60 % 60));
    *out++ = ':';
    two(out, int(seconds % 60));
    return int(out - text);
}

} // namespace

QString number(double value)
{
    // Negative zero compares equal too, so it also comes out as a plain 0.
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

QString general(const QString &stored, double value)
{
    const QChar *p = stored.constData();
    const QChar *end = p + stored.size();
    const bool negative = p < end && *p == QLatin1Char('-');
    if (negative)
        ++p;
    const QChar *intStart = p;
    // isDigit() accepts digits of other scripts as well; the bound keeps to ASCII.
    while (p < end && p->isDigit() && p->unicode() < 128)
        ++p;
    const QChar *intEnd = p;
    const QChar *fracStart = p;
    const QChar *fracEnd = p;
    if (p < end && *p == QLatin1Char('.')) {
        fracStart = ++p;
        while (p < end && p->isDigit() && p->unicode() < 128)
            ++p;
        fracEnd = p;
    }
    // Whatever is left over, such as an exponent, or a missing integer part as in ".5", goes to
    // number().
    if (p != end || intStart == intEnd)
        return number(value);
    while (intStart + 1 < intEnd && *intStart == QLatin1Char('0'))
        ++intStart;
    while (fracEnd > fracStart && fracEnd[-1] == QLatin1Char('0'))
        --fracEnd;
    const bool zeroInt = intEnd - intStart == 1 && *intStart == QLatin1Char('0');
    qsizetype significant = zeroInt ? 0 : intEnd - intStart;
    // Below one, zeros right after the point are not significant: 0.00123 has three digits, not
    // five.
    if (zeroInt) {
        const QChar *q = fracStart;
        while (q < fracEnd && *q == QLatin1Char('0'))
            ++q;
        significant = fracEnd - q;
    } else {
        significant += fracEnd - fracStart;
    }
    if (significant > 15)
        return number(value);
    if (significant == 0)
        return QStringLiteral("0");
    // If nothing was trimmed the stored text is returned as it is. The last condition catches
    // "5.", whose bare point has to go.
    if (!negative && intStart == stored.constData() && fracEnd == end && (fracEnd > fracStart || intEnd == end))
        return stored;
    if (negative && intStart == stored.constData() + 1 && fracEnd == end && (fracEnd > fracStart || intEnd == end))
        return stored;
    QString text;
    text.reserve(stored.size());
    if (negative)
        text += QLatin1Char('-');
    text.append(intStart, intEnd - intStart);
    if (fracEnd > fracStart) {
        text += QLatin1Char('.');
        text.append(fracStart, fracEnd - fracStart);
    }
    return text;
}

bool isGeneralForm(QByteArrayView stored)
{
    const char *p = stored.data();
    const char *end = p + stored.size();
    if (stored.size() >= 64)
        return false;
    if (p < end && *p == '-')
        ++p;
    const char *intStart = p;
    while (p < end && *p >= '0' && *p <= '9')
        ++p;
    const char *intEnd = p;
    if (intStart == intEnd)
        return false;
    if (*intStart == '0' && intEnd - intStart > 1)
        return false; // leading zeros go
    qsizetype significant = *intStart == '0' ? 0 : intEnd - intStart;
    if (p < end) {
        if (*p != '.')
            return false;
        const char *fracStart = ++p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        if (p != end || p == fracStart || end[-1] == '0')
            return false; // not a number, or a point or trailing zeros that go
        const char *digits = fracStart;
        if (significant == 0) {
            while (digits < end && *digits == '0')
                ++digits;
        }
        significant += end - digits;
    }
    // Only "0" itself passes: general() turns "-0" into "0", so that text would not stay as
    // stored.
    if (significant == 0)
        return stored == "0";
    return significant <= 15;
}

QString boolean(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

int serialAscii(double value, NumberKind kind, bool date1904, char *out)
{
    // Elapsed comes before the range check below because it alone may be negative. The limit keeps
    // the hours to eight digits, so the text fits the buffer.
    if (kind == NumberKind::Elapsed && std::isfinite(value) && std::abs(value) < 2958466)
        return elapsedAscii(qint64(std::llround(value * 86400.0)), out);
    if (kind == NumberKind::Number || kind == NumberKind::Elapsed || !std::isfinite(value) || value < 0 || value >= 2958466)
        return -1;
    // Rounding to whole seconds before splitting carries into the day: 0.999999 becomes day 1 at
    // 00:00:00 instead of showing 60 seconds.
    const qint64 seconds = qint64(std::llround(value * 86400.0));
    const qint64 day = seconds / 86400;
    if (kind == NumberKind::Time)
        return timeAscii(int(seconds % 86400), out);
    // Day 0 of the 1900 system is 31 December 1899, and it counts a 29 February 1900 that never
    // was (day 60): later days start from 30 December 1899. Days from 1 January 1970 here.
    int length = 10;
    // Day 0 of the 1904 system is 1 January 1904, 24107 days before 1970. In the 1900 system, day
    // 59 gives 28/02/1900 and day 61 gives 01/03/1900.
    if (date1904)
        length = dateAscii(day - 24107, out);
    else if (day == 60)
        std::memcpy(out, "29/02/1900", 10);
    else
        length = dateAscii(day - (day < 60 ? 25568 : 25569), out);
    if (length < 0 || kind == NumberKind::Date)
        return length;
    out[10] = ' ';
    return 11 + timeAscii(int(seconds % 86400), out + 11);
}

QString serial(double value, NumberKind kind, bool date1904)
{
    char text[24];
    const int length = serialAscii(value, kind, date1904, text);
    if (length >= 0)
        return QString::fromLatin1(text, length);
    // The reasons for -1 are told apart here: other kinds and negative or non-finite dates show as
    // numbers, which leaves only dates too late to write.
    if (kind != NumberKind::Date && kind != NumberKind::DateTime)
        return number(value);
    if (!std::isfinite(value) || value < 0)
        return number(value);
    return QString(); // past 31/12/9999
}

NumberKind kindOfFormat(int builtinId, const QString &code)
{
    // Built-in numbers are decided before the code is looked at, so they work with an empty code
    // too.
    if ((builtinId >= 14 && builtinId <= 17) || builtinId == 22 || (builtinId >= 27 && builtinId <= 31)
        || (builtinId >= 34 && builtinId <= 36) || (builtinId >= 50 && builtinId <= 58))
        return builtinId == 22 ? NumberKind::DateTime : NumberKind::Date;
    if (builtinId == 46) // [h]:mm:ss
        return NumberKind::Elapsed;
    if ((builtinId >= 18 && builtinId <= 21) || (builtinId >= 32 && builtinId <= 33) || builtinId == 45 || builtinId == 47)
        return NumberKind::Time;
    if (code.isEmpty())
        return NumberKind::Number;
    bool date = false;
    bool time = false;
    bool elapsed = false;
    // An m may mean months or minutes, so it is noted apart and settled after the scan: "mm/yy" is
    // a date, "h:mm" a time.
    bool month = false;
    bool inQuote = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i).toLower();
        if (inQuote) {
            inQuote = c != QLatin1Char('"');
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuote = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // These three take the next character as a literal or a width, so a d after a
            // backslash is no day.
            ++i;
        } else if (c == QLatin1Char('[')) {
            // The whole bracket is skipped, or the d of [Red] would count as a day.
            const int end = code.indexOf(QLatin1Char(']'), i);
            const QString inner = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            // [h], [mm], [ss]...: hours, minutes or seconds in all, past the day.
            if (!inner.isEmpty()
                && (inner.count(QLatin1Char('h')) == inner.size() || inner.count(QLatin1Char('m')) == inner.size()
                    || inner.count(QLatin1Char('s')) == inner.size()))
                elapsed = true;
            if (end < 0)
                break;
            i = end;
        } else if (c == QLatin1Char(';')) {
            // Only the first section of the format decides; those after the semicolon are not
            // scanned.
            break;
        } else if (c == QLatin1Char('d') || c == QLatin1Char('y')) {
            date = true;
        } else if (c == QLatin1Char('h') || c == QLatin1Char('s')) {
            time = true;
        } else if (c == QLatin1Char('m')) {
            month = true;
        }
    }
    if (month && !time && !elapsed)
        date = true;
    if (elapsed && !date)
        return NumberKind::Elapsed;
    if (date && (time || elapsed))
        return NumberKind::DateTime;
    if (date)
        return NumberKind::Date;
    if (time)
        return NumberKind::Time;
    return NumberKind::Number;
}

QString cellName(int row, int column)
{
    QString letters;
    // Letters have no zero digit, hence the n - 1: column 27 starts with n = 28, gives B, then n =
    // 1 gives A, so "AB".
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters + QString::number(row + 1);
}

QString fromIso(const QString &iso)
{
    const QString text = iso.trimmed();
    // The length test comes first so that at(4) is within the text; the dash there tells a date
    // from a time.
    if (text.size() >= 10 && text.at(4) == QLatin1Char('-')) {
        const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
        if (!date.isValid())
            return text;
        const QString rest = text.mid(11);
        if (rest.isEmpty())
            return date.toString(kDate);
        // Eight characters cover HH:MM:SS, so a fraction of a second is cut off, not rounded.
        const QTime time = QTime::fromString(rest.left(8), Qt::ISODate);
        if (!time.isValid())
            return date.toString(kDate);
        return date.toString(kDate) + QLatin1Char(' ') + time.toString(kTime);
    }
    const QTime time = QTime::fromString(text.left(8), Qt::ISODate);
    return time.isValid() ? time.toString(kTime) : text;
}

} // namespace CellText
