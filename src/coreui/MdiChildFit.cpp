/*
 * Works out the size and position of an MDI child, and lets a maximised child cover the client
 * area as a normal window. The first part is plain arithmetic. For the second, a FillWatch per
 * frame filters the events of the frame and of the area's viewport, and keeps its result in a
 * dynamic property of the frame, where fillsClientArea reads it.
 */
#include "MdiChildFit.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace MdiChildFit {

namespace {

constexpr const char *kWatched = "kxKeepsClientArea";
constexpr const char *kFills = "kxFillsClientArea";

class FillWatch : public QObject
{
public:
    explicit FillWatch(QMdiSubWindow *frame)
        : QObject(frame)
        , m_frame(frame)
    {
        frame->installEventFilter(this);
        // The viewport is watched only if the frame is already in an MDI area, so add it there
        // before calling keepMaximisedInClientArea.
        if (QMdiArea *area = frame->mdiArea())
            area->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_frame) {
            // The fit waits for the event loop, so the state change is complete before showNormal
            // reverses it.
            if (event->type() == QEvent::WindowStateChange && m_frame->isMaximized())
                QTimer::singleShot(0, this, [this] { fit(true); });
            else if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && !m_fitting && fills()
                     && m_frame->geometry() != clientRect())
                m_frame->setProperty(kFills, false); // moved or resized by the user: it no longer fills
        } else if (event->type() == QEvent::Resize && fills()) {
            QTimer::singleShot(0, this, [this] { fit(false); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool fills() const { return m_frame->property(kFills).toBool(); }

    QRect clientRect() const
    {
        QMdiArea *area = m_frame->mdiArea();
        return area ? area->viewport()->rect() : QRect();
    }

    void fit(bool maximised)
    {
        const QRect area = clientRect();
        // Tests fills() again because the user may have moved the frame after the fit was queued.
        if (area.isEmpty() || (!maximised && !fills()))
            return;
        // Keeps the move and resize events raised below from being taken for the user's, which
        // would clear kFills.
        m_fitting = true;
        if (m_frame->isMaximized())
            m_frame->showNormal();
        if (m_frame->geometry() != area)
            m_frame->setGeometry(area);
        m_frame->setProperty(kFills, true);
        m_fitting = false;
    }

    QPointer<QMdiSubWindow> m_frame;
    bool m_fitting = false;
};

} // namespace

QSize openingSize(const QSize &content, const QSize &frame, const QSize &area, int scrollBar)
{
    QSize wanted = content.expandedTo(kSmallestOpening) + frame;
    // Noted before the height grows for a horizontal scroll bar. Content 1000x400, frame 10x30,
    // area 900x700 and a bar of 16 give 1010x510, then 1010x526, and finally 900x526.
    const bool scrollsDown = wanted.height() > area.height();
    if (wanted.width() > area.width())
        wanted.rheight() += scrollBar;
    if (scrollsDown)
        wanted.rwidth() += scrollBar;
    return wanted.boundedTo(area);
}

QPoint placeInside(const QPoint &wanted, const QSize &size, const QRect &area)
{
    // The lower bound is applied last, so a window larger than the area lines up with its left and
    // top edges.
    const int x = std::max(area.left(), std::min(wanted.x(), area.left() + area.width() - size.width()));
    const int y = std::max(area.top(), std::min(wanted.y(), area.top() + area.height() - size.height()));
    return {x, y};
}

void keepMaximisedInClientArea(QMdiSubWindow *frame)
{
    if (!frame || frame->property(kWatched).toBool())
        return;
    frame->setProperty(kWatched, true);
    // The frame owns the watch as its QObject parent and deletes it.
    new FillWatch(frame);
}

bool fillsClientArea(const QMdiSubWindow *frame)
{
    return frame && frame->property(kFills).toBool();
}

} // namespace MdiChildFit
