/*
 * Converts values on their way into and out of a column, by the column's type, size and scale.
 * Text goes through fromText and other values through fromVariant; both hand numbers to
 * fromVariantNumber, which checks range and rounds. Database values shed padding or are decoded
 * first, and otherwise take the same path as fromVariant. toText goes the other way and writes
 * dates, numbers and booleans in forms that fromText reads back. Null is an invalid QVariant
 * throughout, and a value that is refused raises an AppError naming the field.
 */
#include "ValueConv.h"

#include "AppError.h"
#include "TextUtils.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>

namespace {

AppError notValid(const ColumnDef &column, const QString &text, const QString &kind)
{
    // The three texts are put in by one arg call, so a "%2" inside the user's own value is not
    // taken for a placeholder.
    return AppError(QStringLiteral("'%1' is not a valid %2 for field %3").arg(CutValue(text), kind, column.name));
}

const QStringList &dateTimeFormats()
{
    // Tried in this order, and the first format that fits wins. With slashes the day comes before
    // the month: 3/4/2024 is 3 April.
    static const QStringList formats = {
        QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yyyy"), QStringLiteral("yyyy-MM-dd"),
        QStringLiteral("dd/MM/yyyy hh:mm:ss"), QStringLiteral("d/M/yyyy h:mm:ss"), QStringLiteral("dd/MM/yyyy hh:mm"),
        QStringLiteral("yyyy-MM-dd hh:mm:ss"), QStringLiteral("yyyy-MM-ddThh:mm:ss"), QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"),
        QStringLiteral("yyyyMMdd"), QStringLiteral("dd MMM yyyy")};
    return formats;
}

QDateTime parseDateTime(const QString &text)
{
    // A fixed locale, so that the month names of "dd MMM yyyy" read the same whatever the system's
    // language.
    const QLocale english(QLocale::English);
    for (const QString &format : dateTimeFormats()) {
        const QDateTime dt = english.toDateTime(text, format);
        if (dt.isValid())
            return dt;
    }
    return {};
}

// The same texts as parseDateTime, read as a date: a format without a time of day is read as a
// date alone, which needs no look-up of the local time zone (the most of a date's cost).
// The two shapes nearly every date comes in, "dd/MM/yyyy" and "yyyy-MM-dd" written out in full,
// read without the general parser; whatever else reads as before.
QDate plainDate(const QString &text)
{
    // Reads count digits starting at from, or gives -1 when one of the characters is not 0 to 9.
    const auto digits = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const QChar c = text.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
            value = value * 10 + (c.unicode() - '0');
        }
        return value;
    };
    // This also guards the fixed positions read below, which need all ten characters.
    if (text.size() != 10)
        return {};
    if (text.at(2) == QLatin1Char('/') && text.at(5) == QLatin1Char('/')) {
        const int day = digits(0, 2), month = digits(3, 2), year = digits(6, 4);
        // 05/03/2024 gives day 5, month 3, year 2024. A day that does not exist, such as
        // 31/02/2024, makes an invalid QDate, and parseDate then goes on to the general formats.
        return day < 0 || month < 0 || year <= 0 ? QDate() : QDate(year, month, day);
    }
    if (text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')) {
        const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
        return day < 0 || month < 0 || year <= 0 ? QDate() : QDate(year, month, day);
    }
    return {};
}

QDate parseDate(const QString &text)
{
    const QDate plain = plainDate(text);
    if (plain.isValid())
        return plain;
    const QLocale english(QLocale::English);
    for (const QString &format : dateTimeFormats()) {
        // An "h" marks a format with a time of day. Such text is read whole and its time dropped,
        // so "05/03/2024 14:30" is accepted for a date column as 5 March.
        const QDate date = format.contains(QLatin1Char('h')) ? english.toDateTime(text, format).date() : english.toDate(text, format);
        if (date.isValid())
            return date;
    }
    return {};
}

// A number as a record takes it: a sign if any, digits with a decimal point if any (or a point
// and digits), and an exponent if any; digits 0 to 9 only, no group separators.
bool isNumberText(QStringView text)
{
    const qsizetype size = text.size();
    qsizetype at = 0;
    const auto sign = [&] {
        if (at < size && (text[at] == u'+' || text[at] == u'-'))
            ++at;
    };
    // Moves past a run of digits and tells whether there was at least one.
    const auto digits = [&] {
        const qsizetype from = at;
        while (at < size && text[at] >= u'0' && text[at] <= u'9')
            ++at;
        return at > from;
    };
    sign();
    const bool whole = digits();
    if (at < size && text[at] == u'.') {
        ++at;
        // digits() has to be called first, since it moves past the fraction. With the operands
        // swapped, "1.5" would stop before the 5 and be refused at the end. As it stands "5." and
        // ".5" pass, and a lone "." does not.
        if (!digits() && !whole)
            return false;
    } else if (!whole) {
        return false;
    }
    if (at < size && (text[at] == u'e' || text[at] == u'E')) {
        ++at;
        sign();
        // An exponent mark needs digits after it: "1e" and "1e+" are refused.
        if (!digits())
            return false;
    }
    // Whatever is left over makes the text no number, such as the comma of "1,000" or the letters
    // of "12abc".
    return at == size;
}

double parseNumber(const ColumnDef &column, const QString &text)
{
    if (!isNumberText(text))
        throw notValid(column, text, QStringLiteral("number"));
    // The text is plain ASCII now: read without the general parser, which a value out of the
    // range of a double is left to.
    QVarLengthArray<char, 64> ascii;
    // from_chars takes no leading plus sign, and an exponent means the same without one: "+1.5e+3"
    // is read as "1.5e3".
    for (const QChar c : text) {
        if (c != u'+')
            ascii.append(char(c.unicode()));
    }
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size())
        return text.toDouble();
    return value;
}

QString shortDecimal(double value, int scale)
{
    QString text = QString::number(value, 'f', scale);
    // Zeros are cut only behind a decimal point, or 100 at scale 0 would become 1. At scale 2,
    // 12.50 becomes 12.5, and 12.00 loses its zeros and then its point.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

} // namespace

namespace ValueConv {

static QVariant fromVariantNumber(const ColumnDef &column, double value);

QVariant fromText(const ColumnDef &column, const QString &rawText)
{
    // Text is kept as given, blanks and empty text included, while for the other types blank text
    // means null. A size of 0 sets no limit.
    if (isTextType(column.type) || column.type == FieldType::Blob) {
        if (column.size > 0 && rawText.size() > column.size)
            throw AppError(QStringLiteral("Value '%1' is too long for field %2 (at most %3 characters)")
                               .arg(CutValue(rawText), column.name).arg(column.size));
        return rawText;
    }
    const QString text = rawText.trimmed();
    if (text.isEmpty())
        return {};
    switch (valueKindOf(column.type)) {
    case ValueKind::Integer:
    case ValueKind::Float:
        // Whole-number columns come this way too, so "12.0" is accepted for them and "12.5" is
        // refused in fromVariantNumber.
        return fromVariantNumber(column, parseNumber(column, text));
    case ValueKind::Boolean: {
        const QString upper = text.toUpper();
        if (upper == QLatin1String("T") || upper == QLatin1String("TRUE") || upper == QLatin1String("1"))
            return true;
        if (upper == QLatin1String("F") || upper == QLatin1String("FALSE") || upper == QLatin1String("0"))
            return false;
        throw notValid(column, text, QStringLiteral("boolean"));
    }
    case ValueKind::Date: {
        const QDate date = parseDate(text);
        if (!date.isValid())
            throw notValid(column, text, QStringLiteral("date"));
        return date;
    }
    case ValueKind::DateTime: {
        const QDateTime dt = parseDateTime(text);
        if (!dt.isValid())
            throw notValid(column, text, QStringLiteral("date and time"));
        return dt;
    }
    case ValueKind::Time: {
        // The seconds are required: "09:30" raises.
        const QTime t = QTime::fromString(text, QStringLiteral("hh:mm:ss"));
        if (!t.isValid())
            throw notValid(column, text, QStringLiteral("time"));
        return t;
    }
    default:
        return text;
    }
}

static QVariant fromVariantNumber(const ColumnDef &column, double value)
{
    // Has to come first: NaN compares false with everything, so the range checks below would let
    // it through.
    if (!std::isfinite(value))
        throw AppError(QStringLiteral("Invalid number for field %1").arg(column.name));
    switch (column.type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt: {
        if (value != std::floor(value))
            throw AppError(QStringLiteral("'%1' is not a valid integer for field %2").arg(QString::number(value, 'g', 17), column.name));
        // 9.2e18 lies just under the largest qint64 (about 9.223e18). The check stands before the
        // cast because converting a double out of range is undefined.
        const double limit = column.type == FieldType::SmallInt ? 32767.0
                             : column.type == FieldType::Integer ? 2147483647.0 : 9.2e18;
        if (std::fabs(value) > limit)
            throw AppError(QStringLiteral("Value %1 is out of range for field %2").arg(QString::number(value, 'g', 17), column.name));
        return qint64(value);
    }
    case FieldType::FMTBcd:
    case FieldType::BCD: {
        const double factor = std::pow(10.0, column.scale);
        // Rounds to the column's scale, halves away from zero: at scale 2, 12.346 becomes 1234.6,
        // then 1235, then 12.35.
        const double rounded = std::round(value * factor) / factor;
        // Size counts all digits and scale those after the point, so size 4 with scale 2 leaves
        // two before it and a limit of 100. The rounded value is tested because 99.996 passes on
        // its own but would be stored as 100.00.
        if (column.size > 0 && std::fabs(rounded) >= std::pow(10.0, column.size - column.scale))
            throw AppError(QStringLiteral("Value %1 is out of range for field %2").arg(CutValue(QString::number(value, 'f', column.scale)), column.name));
        return rounded;
    }
    default:
        return value;
    }
}

QVariant fromVariant(const ColumnDef &column, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QString:
        return fromText(column, value.toString());
    case QMetaType::Bool:
        if (valueKindOf(column.type) == ValueKind::Boolean)
            return value.toBool();
        // The letters are ones that fromText reads back as booleans.
        if (isTextType(column.type))
            return QString(value.toBool() ? QLatin1Char('T') : QLatin1Char('F'));
        return fromVariantNumber(column, value.toBool() ? 1 : 0);
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        // A date and time written into a date column loses its time of day.
        if (valueKindOf(column.type) == ValueKind::Date)
            return value.toDate();
        if (valueKindOf(column.type) == ValueKind::DateTime)
            return value.toDateTime();
        // Text gets the date alone, ten characters, and goes through fromText so that the column's
        // length limit still applies.
        if (isTextType(column.type))
            return fromText(column, value.toDate().toString(QStringLiteral("dd/MM/yyyy")));
        throw AppError(QStringLiteral("A date cannot be written into field %1").arg(column.name));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Tested before the numeric paths, so a number written into a text column is stored as its
        // digits and held to the column's length.
        if (isTextType(column.type))
            return fromText(column, value.toString());
        if (valueKindOf(column.type) == ValueKind::Date || valueKindOf(column.type) == ValueKind::DateTime) {
            // A number written into a date counts days from 30/12/1899, as the original's date values did.
            const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
            // Fractions are parts of a day: 1.5 is 129600000 ms, which is noon on 31/12/1899.
            // Rounding keeps a fraction that a double holds inexactly from falling a millisecond
            // short.
            const QDateTime dt = base.addMSecs(qint64(std::llround(value.toDouble() * 86400000.0)));
            return valueKindOf(column.type) == ValueKind::Date ? QVariant(dt.date()) : QVariant(dt);
        }
        return fromVariantNumber(column, value.toDouble());
    default:
        return fromText(column, value.toString());
    }
}

QVariant fromDatabase(const ColumnDef &column, const QVariant &value)
{
    // Firebird pads CHAR values with blanks to the declared length, and those are cut here. A
    // VARCHAR type does not start with "CHAR", so its trailing blanks are kept as data.
    if (value.typeId() == QMetaType::QString && column.sqlType.startsWith(QLatin1String("CHAR"), Qt::CaseInsensitive)) {
        QString text = value.toString();
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text;
    }
    // Bytes for a text column are decoded as UTF-8 and returned without fromText's length check.
    if (value.typeId() == QMetaType::QByteArray && isTextType(column.type))
        return QString::fromUtf8(value.toByteArray());
    return fromVariant(column, value);
}

QString toText(const ColumnDef &column, const QVariant &value)
{
    // Null becomes empty text, which fromText turns back into null for columns that are neither
    // text nor blob.
    if (!value.isValid() || value.isNull())
        return {};
    switch (valueKindOf(column.type)) {
    case ValueKind::Date:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case ValueKind::DateTime:
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case ValueKind::Float:
        if (column.type == FieldType::FMTBcd || column.type == FieldType::BCD)
            return shortDecimal(value.toDouble(), column.scale);
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, where 17 digits
        // would show 0.30000000000000004.
        return QString::number(value.toDouble(), 'g', 15);
    case ValueKind::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QString quoted(const QString &text)
{
    QString escaped = text;
    // Inner quotes are doubled, as an SQL string literal needs: it's becomes 'it''s'.
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace ValueConv
