#include "CellText.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

namespace CellText {

namespace {

const QString kDate = QStringLiteral("dd/MM/yyyy");
const QString kTime = QStringLiteral("HH:mm:ss");

void two(QChar *&out, int value)
{
    *out++ = QLatin1Char(char('0' + value / 10 % 10));
    *out++ = QLatin1Char(char('0' + value % 10));
}

// dd/MM/yyyy without QDate::toString, which costs a calendar lookup per call.
QString dateText(const QDate &date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return date.toString(kDate);
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    QString text(10, Qt::Uninitialized);
    QChar *out = text.data();
    two(out, d);
    *out++ = QLatin1Char('/');
    two(out, m);
    *out++ = QLatin1Char('/');
    two(out, y / 100);
    two(out, y % 100);
    return text;
}

QString timeText(int seconds)
{
    QString text(8, Qt::Uninitialized);
    QChar *out = text.data();
    two(out, seconds / 3600);
    *out++ = QLatin1Char(':');
    two(out, seconds / 60 % 60);
    *out++ = QLatin1Char(':');
    two(out, seconds % 60);
    return text;
}

} // namespace

QString number(double value)
{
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
    if (p != end || intStart == intEnd)
        return number(value);
    while (intStart + 1 < intEnd && *intStart == QLatin1Char('0'))
        ++intStart;
    while (fracEnd > fracStart && fracEnd[-1] == QLatin1Char('0'))
        --fracEnd;
    const bool zeroInt = intEnd - intStart == 1 && *intStart == QLatin1Char('0');
    qsizetype significant = zeroInt ? 0 : intEnd - intStart;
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

QString boolean(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QString serial(double value, NumberKind kind, bool date1904)
{
    if (kind == NumberKind::Number || !std::isfinite(value) || value < 0 || value >= 2958466)
        return number(value);
    const qint64 seconds = qint64(std::llround(value * 86400.0));
    const qint64 day = seconds / 86400;
    const QString time = timeText(int(seconds % 86400));
    if (kind == NumberKind::Time)
        return time;
    QString date;
    if (date1904) {
        date = dateText(QDate(1904, 1, 1).addDays(day));
    } else if (day == 60) {
        // The 1900 system counts a 29 February 1900 that never was.
        date = QStringLiteral("29/02/1900");
    } else {
        date = dateText(QDate(1899, 12, day < 60 ? 31 : 30).addDays(day));
    }
    if (kind == NumberKind::Date)
        return date;
    return date + QLatin1Char(' ') + time;
}

NumberKind kindOfFormat(int builtinId, const QString &code)
{
    if ((builtinId >= 14 && builtinId <= 17) || builtinId == 22 || (builtinId >= 27 && builtinId <= 31)
        || (builtinId >= 34 && builtinId <= 36) || (builtinId >= 50 && builtinId <= 58))
        return builtinId == 22 ? NumberKind::DateTime : NumberKind::Date;
    if ((builtinId >= 18 && builtinId <= 21) || (builtinId >= 32 && builtinId <= 33) || (builtinId >= 45 && builtinId <= 47))
        return NumberKind::Time;
    if (code.isEmpty())
        return NumberKind::Number;
    bool date = false;
    bool time = false;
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
            ++i;
        } else if (c == QLatin1Char('[')) {
            const int end = code.indexOf(QLatin1Char(']'), i);
            const QString inner = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            if (inner == QLatin1String("h") || inner == QLatin1String("hh") || inner == QLatin1String("mm")
                || inner == QLatin1String("ss"))
                time = true;
            if (end < 0)
                break;
            i = end;
        } else if (c == QLatin1Char(';')) {
            break;
        } else if (c == QLatin1Char('d') || c == QLatin1Char('y')) {
            date = true;
        } else if (c == QLatin1Char('h') || c == QLatin1Char('s')) {
            time = true;
        } else if (c == QLatin1Char('m')) {
            month = true;
        }
    }
    if (month && !time)
        date = true;
    if (date && time)
        return NumberKind::DateTime;
    if (date)
        return NumberKind::Date;
    if (time)
        return NumberKind::Time;
    return NumberKind::Number;
}

QString fromIso(const QString &iso)
{
    const QString text = iso.trimmed();
    if (text.size() >= 10 && text.at(4) == QLatin1Char('-')) {
        const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
        if (!date.isValid())
            return text;
        const QString rest = text.mid(11);
        if (rest.isEmpty())
            return date.toString(kDate);
        const QTime time = QTime::fromString(rest.left(8), Qt::ISODate);
        if (!time.isValid())
            return date.toString(kDate);
        return date.toString(kDate) + QLatin1Char(' ') + time.toString(kTime);
    }
    const QTime time = QTime::fromString(text.left(8), Qt::ISODate);
    return time.isValid() ? time.toString(kTime) : text;
}

} // namespace CellText
