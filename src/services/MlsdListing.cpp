/*
 * Turns the bytes of a server's listing into text lines, and those into the names of its files.
 * fileNames hands names on unchecked, so a caller that writes to disk has to ask IsBareFileName
 * first.
 */
#include "MlsdListing.h"

namespace MlsdListing {

QStringList lines(const QByteArray &listing)
{
    QStringList result;
    for (QByteArray line : listing.split('\n')) {
        // The CR goes before the empty test, so a line of CR alone is dropped too.
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            result << QString::fromUtf8(line);
    }
    return result;
}

QStringList fileNames(const QByteArray &listing)
{
    QStringList names;
    for (const QString &line : lines(listing)) {
        // The first blank ends the facts: "type=file;size=5; a b.txt" gives "a b.txt". A line
        // without one is skipped.
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank < 0)
            continue;
        bool isFile = false;
        for (const QStringView fact : QStringView(line).left(blank).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype equals = fact.indexOf(QLatin1Char('='));
            if (equals > 0 && fact.left(equals).compare(QLatin1String("type"), Qt::CaseInsensitive) == 0)
                isFile = fact.mid(equals + 1).compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
        }
        if (isFile)
            names << line.mid(blank + 1);
    }
    return names;
}

bool IsBareFileName(const QString &name)
{
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace MlsdListing
