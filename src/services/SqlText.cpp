/*
 * Builds quoted values and names for statement texts, measuring each quoted value first and then
 * writing it straight into a buffer of that size.
 */
#include "SqlText.h"

#include "AppError.h"
#include "TextUtils.h"

#include <QRegularExpression>

namespace SqlText {

namespace {

// Written in place into a text sized beforehand: statements quote many values.
qsizetype quotedSize(const QString &value)
{
    // The size must match what writeQuoted writes to the character, as the buffers are not
    // initialised: it's has 4 characters, one quote to double and two around it, so 7.
    return value.size() + value.count(QLatin1Char('\'')) + 2;
}

QChar *writeQuoted(QChar *out, const QString &value)
{
    *out++ = QLatin1Char('\'');
    for (const QChar c : value) {
        *out++ = c;
        if (c == QLatin1Char('\''))
            *out++ = c;
    }
    *out++ = QLatin1Char('\'');
    return out;
}

} // namespace

QString QuotedStr(const QString &value)
{
    QString quoted(quotedSize(value), Qt::Uninitialized);
    writeQuoted(quoted.data(), value);
    return quoted;
}

QString QuotedList(const QStringList &values)
{
    // Three values need two separators of two characters, so 4. An empty list gives an empty text.
    qsizetype size = values.isEmpty() ? 0 : 2 * (values.size() - 1);
    for (const QString &value : values)
        size += quotedSize(value);
    QString list(size, Qt::Uninitialized);
    QChar *out = list.data();
    for (const QString &value : values) {
        // Still being at the start of the buffer marks the first value, which gets no separator.
        if (out != list.constData()) {
            *out++ = QLatin1Char(',');
            *out++ = QLatin1Char(' ');
        }
        out = writeQuoted(out, value);
    }
    return list;
}

bool IsPlainIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return pattern.match(name).hasMatch();
}

QString RequireIdentifier(const QString &name)
{
    if (!IsPlainIdentifier(name))
        throw AppError(QStringLiteral("Invalid name in statement: %1").arg(CutValue(name)));
    return name;
}

QString QuoteSqliteIdentifier(const QString &name)
{
    QString quoted = name;
    // A column named a"b comes out as "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace SqlText
