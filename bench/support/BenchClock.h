#pragma once

#include <QElapsedTimer>

#include <functional>

// The seconds the work took, to the nanosecond the clock gives.
inline double secondsTaken(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}
