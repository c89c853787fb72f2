#pragma once

#include <QElapsedTimer>
#include <QString>

// The elapsed-time text of busy operations. Each operation keeps its own start mark, so
// operations run inside one another each report their own duration.
QElapsedTimer StartTiming();

// " [Elapsed Time: hh:nn:ss:zzz]"; a duration of a day or more shows its whole hours (25:00:00:000).
QString GetElapsedText(const QElapsedTimer &startMark);
QString FormatElapsedText(qint64 milliseconds);
