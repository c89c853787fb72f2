#pragma once

#include "CountingServer.h"
#include "ImportTestHost.h"

// The window tests' host whose Kestrix counts the statements verification sends.
class BenchImportHost : public ImportTestHost
{
public:
    BenchImportHost() : counting(server()) {}
    KxServer *BizApp() override { return &counting; }
    CountingServer counting;
};

// Rows per second of rows done in ms milliseconds.
inline double rowsPerSecond(int rows, qint64 ms)
{
    return ms > 0 ? rows * 1000.0 / ms : rows * 1000.0;
}
