#include "ElapsedTime.h"

#include <cstdio>

QElapsedTimer StartTiming()
{
    QElapsedTimer timer;
    timer.start();
    return timer;
}

QString GetElapsedText(const QElapsedTimer &startMark)
{
    return FormatElapsedText(startMark.elapsed());
}

QString FormatElapsedText(qint64 milliseconds)
{
    const qint64 ms = qMax<qint64>(0, milliseconds);
    // Formatted in one go: written at the end of every busy operation, three for each file of an
    // unattended run, where chained arg() calls cost more than the operation's other bookkeeping.
    char text[64];
    const int size = std::snprintf(text, sizeof text, " [Elapsed Time: %02lld:%02lld:%02lld:%03lld]", ms / 3600000,
                                   ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return QString::fromLatin1(text, size);
}
