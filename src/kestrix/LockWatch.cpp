#include "LockWatch.h"

#include "AppError.h"
#include "CompanyUnreachable.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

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
        m_cancelled = false;
        m_ended = Ended::No;
        m_deadline = std::chrono::steady_clock::now() + m_timeout;
        wake = m_idle || m_deadline < m_waitingUntil;
    }
    if (!m_thread.joinable())
        m_thread = std::thread([this] { watch(); });
    // A watcher waiting for an earlier deadline finds the new one when it wakes; only an idle
    // one, or one waiting past a cancel, needs waking, which spares a thread switch per call.
    if (wake)
        m_wake.notify_all();
}

void LockWatch::end()
{
    Ended ended = Ended::No;
    {
        std::lock_guard lock(m_mutex);
        m_armed = false;
        ended = m_ended;
        m_ended = Ended::No;
    }
    if (ended == Ended::Locked)
        throw AppError(lockedMessage(m_timeout));
    if (ended == Ended::Silent)
        CompanyUnreachable::raise(CompanyUnreachable::Silent,
                                  QStringLiteral("its database server gave no answer within %1 s").arg((m_timeout + silenceMargin).count()));
}

QString LockWatch::lockedMessage(std::chrono::seconds timeout)
{
    return QStringLiteral("The record is locked by another user: no answer within %1 s").arg(timeout.count());
}

void LockWatch::cancel(int kind) const
{
    if (m_handle == 0)
        return;
    ISC_STATUS status[ISC_STATUS_LENGTH];
    isc_db_handle handle = m_handle;
    fb_cancel_operation(status, &handle, ISC_USHORT(kind));
}

void LockWatch::cancelNow()
{
    cancel(fb_cancel_raise);
}

void LockWatch::abandon()
{
    cancel(fb_cancel_abort);
    m_broken = true;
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
        m_waitingUntil = m_deadline;
        if (m_wake.wait_until(lock, m_waitingUntil) != std::cv_status::timeout)
            continue;
        if (!m_armed || std::chrono::steady_clock::now() < m_deadline)
            continue;
        // Under the lock, so that end() either sees what was done or prevents it.
        if (!m_cancelled) {
            cancel(fb_cancel_raise);
            m_cancelled = true;
            m_ended = Ended::Locked;
            m_deadline += silenceMargin;
            continue;
        }
        // A live server answers a cancel at once: this one is not there to answer.
        cancel(fb_cancel_abort);
        m_ended = Ended::Silent;
        m_broken = true;
        m_armed = false;
    }
}
