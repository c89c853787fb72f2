/*
 * Ties the wait cursor and the timing of an operation to the lifetime of a scope object, so that
 * its destructor cleans up on a return and on an exception alike.
 */
#include "ShowWait.h"

#include "AppLog.h"
#include "ElapsedTime.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

bool isWaitCursor()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// Puts the cursor back and writes the elapsed line however the operation ended.
class BusyScope
{
public:
    explicit BusyScope(AppLog &log)
        : m_log(log)
        , m_wasDefault(QGuiApplication::overrideCursor() == nullptr)
        , m_start(StartTiming())
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyScope()
    {
        if (m_wasDefault) {
            // Inner operations leave their cursors on the stack, so the outermost pops several:
            // two nested calls make two rounds.
            while (isWaitCursor())
                QGuiApplication::restoreOverrideCursor();
        }
        m_log.AddLog(GetElapsedText(m_start), 0);
        m_log.endOfBusyOperation();
    }

private:
    AppLog &m_log;
    bool m_wasDefault;
    QElapsedTimer m_start;
};

} // namespace

void ShowWait(AppLog &log, const std::function<void()> &aMethod)
{
    BusyScope scope(log);
    aMethod();
}
