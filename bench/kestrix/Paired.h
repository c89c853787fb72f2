#pragma once

#include "BenchClock.h"

#include <algorithm>
#include <functional>
#include <vector>

// Two sides of one measurement run in alternating chunks, so that a machine busy with other work
// weighs on both alike; the figure is the median of the chunks' ratios.
struct Paired
{
    double first = 0;  // total seconds of the measured side
    double second = 0; // total seconds of its floor
    double medianRatio = 0;
};

// Each side gets (first, count) of its records, chunk records at a time.
inline Paired alternate(int total, int chunk, const std::function<void(int, int)> &measured, const std::function<void(int, int)> &floor)
{
    Paired result;
    std::vector<double> ratios;
    for (int first = 0; first < total; first += chunk) {
        const int count = std::min(chunk, total - first);
        // The sides take turns at going first, so that neither always follows the other.
        const bool measuredFirst = ratios.size() % 2 == 0;
        double a = 0;
        double b = 0;
        if (measuredFirst)
            a = secondsTaken([&] { measured(first, count); });
        b = secondsTaken([&] { floor(first, count); });
        if (!measuredFirst)
            a = secondsTaken([&] { measured(first, count); });
        result.first += a;
        result.second += b;
        ratios.push_back(a / b);
    }
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        const size_t middle = ratios.size() / 2;
        result.medianRatio = ratios.size() % 2 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
    }
    return result;
}
