#include "DbLockWait.h"

#include "LockWatch.h"

#include <QSqlQuery>

#include <chrono>
#include <exception>
#include <future>

bool DbLockWait::exec(QSqlQuery &query, LockWatch &watch, const std::function<void()> &waiting)
{
    watch.arm();
    // The window's thread only waits meanwhile: the connection is used by one thread at a time.
    std::future<bool> done = std::async(std::launch::async, [&query] { return query.exec(); });
    std::exception_ptr stop;
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (stop || !waiting)
            continue;
        try {
            waiting();
        } catch (...) {
            stop = std::current_exception();
            watch.cancelNow();
        }
    }
    const bool ok = done.get();
    if (stop) {
        try {
            watch.end();
        } catch (...) {
            // The user's stop is what ended the statement.
        }
        std::rethrow_exception(stop);
    }
    watch.end();
    return ok;
}
