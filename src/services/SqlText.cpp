#include "SqlText.h"

#include "AppError.h"
#include "TextUtils.h"

#include <QRegularExpression>

namespace SqlText {

QString QuotedStr(const QString &value)
{
    // Built in one buffer: a set's statement quotes a few hundred values.
    const qsizetype quotes = value.count(QLatin1Char('\''));
    QString quoted;
    quoted.reserve(value.size() + quotes + 2);
    quoted += QLatin1Char('\'');
    if (quotes == 0) {
        quoted += value;
    } else {
        for (const QChar c : value) {
            quoted += c;
            if (c == QLatin1Char('\''))
                quoted += c;
        }
    }
    quoted += QLatin1Char('\'');
    return quoted;
}

QString QuotedList(const QStringList &values)
{
    qsizetype size = 0;
    for (const QString &value : values)
        size += value.size() + value.count(QLatin1Char('\'')) + 4;
    QString list;
    list.reserve(size);
    for (const QString &value : values) {
        if (!list.isEmpty())
            list += QLatin1String(", ");
        list += QLatin1Char('\'');
        if (!value.contains(QLatin1Char('\''))) {
            list += value;
        } else {
            for (const QChar c : value) {
                list += c;
                if (c == QLatin1Char('\''))
                    list += c;
            }
        }
        list += QLatin1Char('\'');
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
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace SqlText
