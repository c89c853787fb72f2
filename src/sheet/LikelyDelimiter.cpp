/*
 * Recognises a delimited file that was read with the wrong delimiter and refuses it with an error
 * that carries the likely one. The sign is a header with exactly one non-empty cell whose text
 * holds another common delimiter; other headers pass silently.
 */
#include "LikelyDelimiter.h"

#include <algorithm>

LikelyDelimiterError::LikelyDelimiterError(const QString &finding, QChar delimiter)
    : AppError(finding + QStringLiteral(" Load it with %1 as its delimiter.").arg(LikelyDelimiter::named(delimiter)))
    , m_finding(finding)
    , m_delimiter(delimiter)
{
}

namespace LikelyDelimiter {

QString named(QChar delimiter)
{
    return delimiter == QLatin1Char('\t') ? QStringLiteral("a tab") : QStringLiteral("\"%1\"").arg(delimiter);
}

void refuseOneColumnOfAnother(const QStringList &header, QChar used, const QString &fileName)
{
    const auto columns = std::count_if(header.begin(), header.end(), [](const QString &cell) { return !cell.isEmpty(); });
    if (columns != 1)
        return;
    const QString name = *std::find_if(header.begin(), header.end(), [](const QString &cell) { return !cell.isEmpty(); });
    QChar likely;
    qsizetype most = 0;
    // On a tie the earlier candidate wins, as only a higher count replaces it: "A;B|C" gives ";".
    // The delimiter in use counts as zero, so it is never proposed again.
    for (const QChar candidate : {u';', u'\t', u'|', u','}) {
        const qsizetype count = candidate == used ? 0 : name.count(candidate);
        if (count > most) {
            most = count;
            likely = candidate;
        }
    }
    if (most == 0)
        return;
    constexpr qsizetype kShown = 60;
    const QString shown = name.size() > kShown ? name.left(kShown) + QStringLiteral("...") : name;
    throw LikelyDelimiterError(QStringLiteral("The text file %1 gives one column, \"%2\", whose name holds %3: the file "
                                              "is likely delimited by %3, not by %4.")
                                   .arg(fileName, shown, named(likely), named(used)),
                               likely);
}

} // namespace LikelyDelimiter
