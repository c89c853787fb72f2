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

// The measured side against several floors: each chunk runs the measured side and every floor,
// the measured side first in every other chunk. Each side gets (first, count) of its records,
// chunk records at a time. One figure per floor.
inline std::vector<Paired> alternate(int total, int chunk, const std::function<void(int, int)> &measured,
                                     const std::vector<std::function<void(int, int)>> &floors)
{
    std::vector<Paired> results(floors.size());
    std::vector<std::vector<double>> ratios(floors.size());
    int round = 0;
    for (int first = 0; first < total; first += chunk, ++round) {
        const int count = std::min(chunk, total - first);
        // The sides take turns at going first, so that neither always follows the other.
        const bool measuredFirst = round % 2 == 0;
        double a = 0;
        std::vector<double> b(floors.size());
        if (measuredFirst)
            a = secondsTaken([&] { measured(first, count); });
        for (size_t f = 0; f < floors.size(); ++f)
            b[f] = secondsTaken([&] { floors[f](first, count); });
        if (!measuredFirst)
            a = secondsTaken([&] { measured(first, count); });
        for (size_t f = 0; f < floors.size(); ++f) {
            results[f].first += a;
            results[f].second += b[f];
            ratios[f].push_back(a / b[f]);
        }
    }
    for (size_t f = 0; f < floors.size(); ++f) {
        std::vector<double> &r = ratios[f];
        if (r.empty())
            continue;
        std::sort(r.begin(), r.end());
        const size_t middle = r.size() / 2;
        results[f].medianRatio = r.size() % 2 ? r[middle] : (r[middle - 1] + r[middle]) / 2;
    }
    return results;
}

inline Paired alternate(int total, int chunk, const std::function<void(int, int)> &measured, const std::function<void(int, int)> &floor)
{
    return alternate(total, chunk, measured, std::vector<std::function<void(int, int)>>{floor}).front();
}
