#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QSqlDatabase;

// Bounds how long a statement may wait for a row another transaction holds. Transactions start
// as "wait" without a time limit, so a watcher thread asks Firebird to cancel
// the connection's running statement once the time allowed has passed.
class LockWatch
{
public:
    explicit LockWatch(const QSqlDatabase &db);
    ~LockWatch();
    LockWatch(const LockWatch &) = delete;
    LockWatch &operator=(const LockWatch &) = delete;

    void setTimeout(std::chrono::seconds timeout) { m_timeout = timeout; }
    std::chrono::seconds timeout() const { return m_timeout; }

    // Around one statement: arm() before it runs, disarm() after; disarm() tells whether the
    // statement was cancelled because its time ran out.
    void arm();
    bool disarm();

private:
    void watch();

    unsigned int m_handle = 0;
    std::chrono::seconds m_timeout;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_armed = false;
    bool m_fired = false;
    bool m_stop = false;
    bool m_idle = false; // waiting without a deadline
    std::chrono::steady_clock::time_point m_deadline;
};
