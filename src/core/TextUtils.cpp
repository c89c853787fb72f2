#include "TextUtils.h"

#include "AppError.h"

#include <QStringList>

namespace {

// Splits as the delimited text of a string list does with a strict delimiter: after a quoted
// part, whatever follows up to the delimiter is a field of its own, and a delimiter at the very
// end adds an empty last field.
QStringList splitDelimited(const QString &text, QChar delimiter)
{
    const QChar quote = QLatin1Char('"');
    QStringList fields;
    qsizetype p = 0;
    const qsizetype n = text.size();
    while (p < n) {
        QString field;
        if (text.at(p) == quote) {
            ++p;
            while (p < n) {
                if (text.at(p) == quote) {
                    if (p + 1 < n && text.at(p + 1) == quote) {
                        field += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field += text.at(p++);
            }
        } else {
            const qsizetype start = p;
            while (p < n && text.at(p) != delimiter)
                ++p;
            field = text.mid(start, p - start);
        }
        fields.append(field);
        if (p < n && text.at(p) == delimiter) {
            if (p + 1 == n)
                fields.append(QString());
            ++p;
        }
    }
    return fields;
}

} // namespace

QString ShortenText(const QString &text, int maxLength)
{
    if (text.size() <= maxLength)
        return text;
    if (maxLength < 4) // no room for "..." and a character of the end: the beginning is all that fits
        return text.left(qMax(0, maxLength));
    const int half = maxLength / 2;
    return text.left(half - 2) + QStringLiteral("...") + text.right(half - 1);
}

QString CutValue(const QString &value, int maxLength)
{
    if (value.size() <= maxLength)
        return value;
    return value.left(maxLength) + QStringLiteral("... (%1 characters)").arg(value.size());
}

QString GetDelimitedField(const QString &text, int index, QChar delimiter)
{
    const QStringList fields = splitDelimited(text, delimiter);
    return index >= 0 && index < fields.size() ? fields.at(index) : QString();
}

QString GetSemicolonField(const QString &text, int index)
{
    return GetDelimitedField(text, index, QLatin1Char(';')).trimmed();
}

QString RemoveBlanks(const QString &text)
{
    QString result = text;
    result.remove(QLatin1Char(' '));
    return result;
}

QString StripSpecialChars(const QString &text)
{
    static const QString special = QStringLiteral("\n\r\"()*-/:<>?\\|");
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (!special.contains(c))
            result += c;
    }
    return result;
}

qint64 StrToInt64(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

int StrToInt(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}
