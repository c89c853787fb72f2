#pragma once

#include <QString>

#include <ibase.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QSqlDatabase;

// Bounds every wait of one connection on its server. Transactions start as "wait" without a time
// limit, so a watcher thread asks Firebird to cancel the connection's running call once the time
// allowed has passed: a row another transaction holds then ends the call with the lock message.
// A call that has not come back a margin after that cancel has a server that no longer answers
// (stopped, or its machine gone quiet): the watcher closes the connection under it, the call
// fails, and the connection counts as broken. A call that finds the connection gone notes that too.
class LockWatch
{
public:
    static constexpr std::chrono::seconds silenceMargin {5};

    explicit LockWatch(const QSqlDatabase &db);
    ~LockWatch();
    LockWatch(const LockWatch &) = delete;
    LockWatch &operator=(const LockWatch &) = delete;

    void setTimeout(std::chrono::seconds timeout) { m_timeout = timeout; }
    std::chrono::seconds timeout() const { return m_timeout; }

    // Around one call to the server: arm() before it, end() after; end() raises the lock message
    // (AppError) or CompanyUnreachable when the watcher ended the call.
    void arm();
    void end();
    template<typename Call>
    ISC_STATUS around(Call call)
    {
        arm();
        const ISC_STATUS result = call();
        end();
        return result;
    }

    // Asks Firebird to cancel the running call now (its caller was told to stop); the call then
    // fails with Firebird's own message, which the caller replaces with its own.
    void cancelNow();
    static QString lockedMessage(std::chrono::seconds timeout);

    bool broken() const { return m_broken; }
    void noteBroken() { m_broken = true; }
    // Closes the connection's client side at once, whatever its server does.
    void abandon();

private:
    enum class Ended { No, Locked, Silent };
    void watch();
    void cancel(int kind) const; // fb_cancel_raise or fb_cancel_abort

    isc_db_handle m_handle = 0;
    std::chrono::seconds m_timeout;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_armed = false;
    bool m_cancelled = false; // the running call was asked to give up
    Ended m_ended = Ended::No;
    bool m_stop = false;
    bool m_idle = false; // waiting without a deadline
    std::chrono::steady_clock::time_point m_waitingUntil; // the deadline the watcher waits for
    std::atomic<bool> m_broken = false;
    std::chrono::steady_clock::time_point m_deadline;
};
