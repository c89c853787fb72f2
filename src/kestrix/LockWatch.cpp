#include "LockWatch.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <ibase.h>

LockWatch::LockWatch(const QSqlDatabase &db)
    : m_timeout(30)
{
    const QVariant handle = db.driver()->handle();
    // Qt's driver hands out the connection's handle as it is: an isc_db_handle.
    if (handle.metaType() == QMetaType::fromType<isc_db_handle>() || qstrcmp(handle.typeName(), "isc_db_handle") == 0)
        m_handle = *static_cast<const isc_db_handle *>(handle.constData());
}

LockWatch::~LockWatch()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void LockWatch::arm()
{
    if (m_handle == 0 || m_timeout.count() <= 0)
        return;
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_armed = true;
        m_fired = false;
        m_deadline = std::chrono::steady_clock::now() + m_timeout;
        wake = m_idle;
    }
    if (!m_thread.joinable())
        m_thread = std::thread([this] { watch(); });
    // A watcher waiting for an earlier deadline finds the new one when it wakes; only an idle
    // one needs waking, which spares a thread switch per statement.
    if (wake)
        m_wake.notify_all();
}

bool LockWatch::disarm()
{
    std::lock_guard lock(m_mutex);
    m_armed = false;
    const bool fired = m_fired;
    m_fired = false;
    return fired;
}

void LockWatch::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (!m_armed) {
            m_idle = true;
            m_wake.wait(lock);
            m_idle = false;
            continue;
        }
        if (m_wake.wait_until(lock, m_deadline) != std::cv_status::timeout)
            continue;
        if (!m_armed || std::chrono::steady_clock::now() < m_deadline)
            continue;
        // Cancelled under the lock, so that disarm() either sees the cancel or prevents it.
        ISC_STATUS status[ISC_STATUS_LENGTH];
        isc_db_handle handle = m_handle;
        fb_cancel_operation(status, &handle, fb_cancel_raise);
        m_fired = true;
        m_armed = false;
    }
}
