#include "ElapsedTime.h"

#include <algorithm>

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

namespace {

// v in decimal with at least `digits` digits; returns the end of what was written.
char *putNumber(char *out, qint64 v, int digits)
{
    char reversed[20];
    int n = 0;
    do {
        reversed[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n < digits)
        reversed[n++] = '0';
    while (n > 0)
        *out++ = reversed[--n];
    return out;
}

} // namespace

QString FormatElapsedText(qint64 milliseconds)
{
    const qint64 ms = qMax<qint64>(0, milliseconds);
    // Written digit by digit: the text ends every busy operation, three for each file of an
    // unattended run, where even one formatted print costs more than the rest of the bookkeeping.
    static constexpr char prefix[] = " [Elapsed Time: ";
    char text[64];
    char *p = std::copy(prefix, prefix + sizeof prefix - 1, text);
    p = putNumber(p, ms / 3600000, 2);
    *p++ = ':';
    p = putNumber(p, ms / 60000 % 60, 2);
    *p++ = ':';
    p = putNumber(p, ms / 1000 % 60, 2);
    *p++ = ':';
    p = putNumber(p, ms % 1000, 3);
    *p++ = ']';
    return QString::fromLatin1(text, p - text);
}
