#include "ElapsedTime.h"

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
    const QString duration = QStringLiteral("%1:%2:%3:%4")
                                 .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
                                 .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(ms % 1000, 3, 10, QLatin1Char('0'));
    return QStringLiteral(" [Elapsed Time: %1]").arg(duration);
}
