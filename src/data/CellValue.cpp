/*
 * Turns values into the one form that each field kind holds, turns them back into text, and orders
 * them. normalise takes values of mixed type: a string for a kind other than text goes on to
 * fromText, and a number or date meant for a text field goes through toText, so it is stored as it
 * would be shown. Null is an invalid QVariant on the way out of the conversions, and a Null passed
 * in raises no error. Text or a type that does not fit ends in fail, which throws AppError with
 * the field's name.
 */
#include "CellValue.h"

#include "AppError.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cmath>

namespace {

QDate parseDate(const QString &text)
{
    // The first format that fits wins, and the forms with slashes put the day first: "03/04/2024"
    // is 3 April, while "12/31/2024" fits none and gives an invalid date.
    static const char *const formats[] = {"yyyy-MM-dd", "yyyyMMdd", "dd/MM/yyyy", "d/M/yyyy", "dd-MM-yyyy", "dd.MM.yyyy"};
    for (const char *format : formats) {
        const QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return {};
}

QTime parseTime(const QString &text)
{
    static const char *const formats[] = {"HH:mm:ss", "HH:mm:ss.zzz", "HH:mm", "H:mm:ss", "H:mm"};
    for (const char *format : formats) {
        const QTime t = QTime::fromString(text, QLatin1String(format));
        if (t.isValid())
            return t;
    }
    return {};
}

// Tries ISO first, then a date and a time split at the first space. "05/03/2024 7:30" is not ISO,
// so parseDate takes "05/03/2024" and parseTime takes "7:30", giving 5 March 2024, 07:30. A date
// alone gets midnight.
QDateTime parseDateTime(const QString &text)
{
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Rebuilt from the date and time alone, which drops a zone or offset: "2024-03-05T10:00:00Z"
    // stays at 10:00 and is not shifted to local time.
    if (dt.isValid())
        return QDateTime(dt.date(), dt.time());
    const qsizetype split = text.indexOf(QLatin1Char(' '));
    if (split < 0) {
        const QDate d = parseDate(text);
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    const QDate d = parseDate(text.left(split));
    const QTime t = parseTime(text.mid(split + 1).trimmed());
    return d.isValid() && t.isValid() ? QDateTime(d, t) : QDateTime();
}

// Being noreturn, it lets a case in fromText end with this call, with no return or break after it.
[[noreturn]] void fail(const QString &text, const char *what, const QString &fieldName)
{
    throw AppError(QStringLiteral("'%1' is not a valid %2 value for field '%3'").arg(text, QLatin1String(what), fieldName));
}

} // namespace

namespace CellValue {

// False is also the result for text that is not recognised, so the caller has to look at ok before
// using it.
bool parseBoolean(QStringView text, bool *ok)
{
    *ok = true;
    const QStringView t = text.trimmed();
    for (const char *yes : {"T", "TRUE", "Y", "YES", "1"}) {
        if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    }
    for (const char *no : {"F", "FALSE", "N", "NO", "0"}) {
        if (t.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
            return false;
    }
    *ok = false;
    return false;
}

QVariant fromText(ValueKind kind, const QString &text, const QString &fieldName)
{
    // Returns ahead of the trim below, since a text field keeps its outer spaces and may hold an
    // empty string that is not Null.
    if (kind == ValueKind::Text)
        return text;
    if (kind == ValueKind::Bytes)
        return text.toUtf8();
    const QString t = text.trimmed();
    if (t.isEmpty() || kind == ValueKind::Nested)
        return {};
    bool ok = false;
    switch (kind) {
    case ValueKind::Integer: {
        // Tried before the double because a double holds only 53 bits: "9007199254740993" is exact
        // here but would end in 2 if read as a double.
        const qlonglong v = t.toLongLong(&ok);
        if (ok)
            return v;
        // "12.0" and "1e3" from a sheet are whole numbers too
        const double d = QLocale::c().toDouble(t, &ok);
        // A fraction is refused, not rounded: "12.5" casts to 12, which differs from 12.5, so the
        // code falls through to fail.
        if (ok && d == double(qlonglong(d)))
            return qlonglong(d);
        fail(text, "integer", fieldName);
    }
    case ValueKind::Float: {
        const double v = QLocale::c().toDouble(t, &ok);
        if (ok)
            return v;
        fail(text, "floating point", fieldName);
    }
    case ValueKind::Boolean: {
        const bool v = parseBoolean(t, &ok);
        if (ok)
            return v;
        fail(text, "Boolean", fieldName);
    }
    case ValueKind::Date: {
        const QDate d = parseDate(t);
        if (d.isValid())
            return d;
        // A date field also takes a date with a time and keeps the date: "2024-03-05 14:30" fits
        // no date format, but parseDateTime reads it.
        const QDateTime dt = parseDateTime(t);
        if (dt.isValid())
            return dt.date();
        fail(text, "date", fieldName);
    }
    case ValueKind::Time: {
        const QTime v = parseTime(t);
        if (v.isValid())
            return v;
        fail(text, "time", fieldName);
    }
    case ValueKind::DateTime: {
        const QDateTime v = parseDateTime(t);
        if (v.isValid())
            return v;
        fail(text, "date and time", fieldName);
    }
    default:
        return {};
    }
}

QVariant normalise(ValueKind kind, const QVariant &value, const QString &fieldName)
{
    if (!value.isValid() || value.isNull())
        return {};
    const int type = value.typeId();
    // Strings have to leave before the switch, because QVariant's own conversions follow other
    // rules: its toBool reads "N" as true, while parseBoolean reads it as false.
    if (type == QMetaType::QString && kind != ValueKind::Text)
        return fromText(kind, value.toString(), fieldName);
    switch (kind) {
    case ValueKind::Text:
        if (type == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        if (type == QMetaType::QByteArray)
            return QString::fromUtf8(value.toByteArray());
        if (type == QMetaType::Double || type == QMetaType::Float)
            return toText(ValueKind::Float, value);
        if (type == QMetaType::QDate || type == QMetaType::QTime || type == QMetaType::QDateTime)
            return toText(type == QMetaType::QDate ? ValueKind::Date
                                                   : (type == QMetaType::QTime ? ValueKind::Time : ValueKind::DateTime),
                          value);
        return value.toString();
    case ValueKind::Bytes:
        return value.toByteArray();
    case ValueKind::Integer: {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        if (!ok)
            fail(value.toString(), "integer", fieldName);
        // A double with a fraction is rounded to the nearest whole number, halves away from zero,
        // so 2.5 is stored as 3. The text "2.5" is refused by fromText instead.
        if (type == QMetaType::Double && value.toDouble() != double(v))
            return qlonglong(std::llround(value.toDouble()));
        return v;
    }
    case ValueKind::Float: {
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok)
            fail(value.toString(), "floating point", fieldName);
        return v;
    }
    case ValueKind::Boolean:
        return value.toBool();
    case ValueKind::Date:
        if (type == QMetaType::QDateTime)
            return value.toDateTime().date();
        if (type != QMetaType::QDate)
            fail(value.toString(), "date", fieldName);
        return value;
    case ValueKind::Time:
        if (type == QMetaType::QDateTime)
            return value.toDateTime().time();
        if (type != QMetaType::QTime)
            fail(value.toString(), "time", fieldName);
        return value;
    case ValueKind::DateTime:
        if (type == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        if (type != QMetaType::QDateTime)
            fail(value.toString(), "date and time", fieldName);
        // Drops any zone and keeps the clock reading, as parseDateTime does for text.
        return QDateTime(value.toDateTime().date(), value.toDateTime().time());
    case ValueKind::Nested:
        return {};
    }
    return {};
}

QString toText(ValueKind kind, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (kind) {
    case ValueKind::Text:
        return value.toString();
    case ValueKind::Bytes:
        return QString::fromUtf8(value.toByteArray());
    case ValueKind::Integer:
        return QString::number(value.toLongLong());
    case ValueKind::Float:
        // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 shows as 0.3.
        return QString::number(value.toDouble(), 'g', 15);
    case ValueKind::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ValueKind::Date:
        return value.toDate().toString(Qt::ISODate);
    case ValueKind::Time: {
        const QTime t = value.toTime();
        // Milliseconds are shown only when there are some; parseTime reads both forms back.
        return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    }
    case ValueKind::DateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case ValueKind::Nested:
        return QStringLiteral("(DataSet)");
    }
    return {};
}

int compareText(const QString &a, const QString &b, bool caseInsensitive)
{
    const int c = a.compare(b, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    // QString::compare promises only the sign, so the result is reduced to -1, 0 or 1, as compare
    // returns for the other kinds.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compare(ValueKind kind, const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    const bool na = !a.isValid() || a.isNull();
    const bool nb = !b.isValid() || b.isNull();
    // Two Nulls count as equal and a single Null sorts before any value, so the conversions below
    // see only real values.
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (kind) {
    case ValueKind::Text:
        return compareText(a.toString(), b.toString(), caseInsensitive);
    case ValueKind::Bytes:
        return cmp(a.toByteArray(), b.toByteArray());
    case ValueKind::Integer:
        return cmp(a.toLongLong(), b.toLongLong());
    case ValueKind::Float:
        return cmp(a.toDouble(), b.toDouble());
    case ValueKind::Boolean:
        return cmp(a.toBool(), b.toBool());
    case ValueKind::Date:
        return cmp(a.toDate(), b.toDate());
    case ValueKind::Time:
        return cmp(a.toTime(), b.toTime());
    case ValueKind::DateTime:
        return cmp(a.toDateTime(), b.toDateTime());
    case ValueKind::Nested:
        return 0;
    }
    return 0;
}

} // namespace CellValue
