/*
 * Estimates the memory a text's first line would need as columns, and throws AppError when that
 * exceeds a quarter of the readers' limit.
 */
#include "TextHeaderCost.h"

#include "AppError.h"
#include "ExtractProcess.h"

#include <cstring>

namespace TextHeaderCost {

void refuseBeyondBound(QByteArrayView text, QByteArrayView separator, const QString &fileName)
{
    const qint64 memory = ExtractProcess::limits().memoryBytes;
    // A limit of zero or less turns the check off.
    if (memory <= 0 || separator.isEmpty() || text.isEmpty())
        return;
    const qint64 bound = memory / 4;
    const char *begin = text.data();
    const char *lineEnd = static_cast<const char *>(std::memchr(begin, '\n', size_t(text.size())));
    // Without a line feed, the whole text counts as the first line.
    const QByteArrayView line(begin, lineEnd ? lineEnd - begin : text.size());
    // The cheap look first: a line this short cannot name enough columns to matter.
    if ((line.size() + 1) * kPerColumn + line.size() * kPerByte <= bound)
        return;
    // Quotes are not interpreted, so a quoted separator counts too: "a,b,c" gives 2 + 1 = 3.
    const qint64 columns = line.count(separator) + 1;
    const qint64 cost = columns * kPerColumn + line.size() * kPerByte;
    if (cost <= bound)
        return;
    // The cost rounds up: under a 100 MB limit, one byte above 25 MB shows as 26.
    constexpr qint64 kMB = 1024 * 1024;
    throw AppError(QStringLiteral("The text file %1 cannot be read: its first line names %2 columns, which would take about "
                                  "%3 MB to read, more than a quarter of the %4 MB the readers may use (ReaderMemoryMB in "
                                  "Install.ini). Check the file and its delimiter.")
                       .arg(fileName)
                       .arg(columns)
                       .arg((cost + kMB - 1) / kMB)
                       .arg(memory / kMB));
}

} // namespace TextHeaderCost
