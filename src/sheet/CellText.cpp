#include "CellText.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

namespace CellText {

namespace {

const QString kDate = QStringLiteral("dd/MM/yyyy");
const QString kTime = QStringLiteral("HH:mm:ss");

} // namespace

QString number(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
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
    const QTime time = QTime(0, 0).addSecs(int(seconds % 86400));
    if (kind == NumberKind::Time)
        return time.toString(kTime);
    QString dateText;
    if (date1904) {
        dateText = QDate(1904, 1, 1).addDays(day).toString(kDate);
    } else if (day == 60) {
        // The 1900 system counts a 29 February 1900 that never was.
        dateText = QStringLiteral("29/02/1900");
    } else {
        dateText = QDate(1899, 12, day < 60 ? 31 : 30).addDays(day).toString(kDate);
    }
    if (kind == NumberKind::Date)
        return dateText;
    return dateText + QLatin1Char(' ') + time.toString(kTime);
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
