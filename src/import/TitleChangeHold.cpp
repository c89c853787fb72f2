/*
 * Swallows the title-change events of one widget for as long as the object lives, and sends a
 * single one from the destructor if at least one was swallowed.
 */
#include "TitleChangeHold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

TitleChangeHold::TitleChangeHold(QWidget *widget)
    : m_widget(widget)
{
    // Installed last, the filter sees the widget's events before the watchers installed earlier.
    widget->installEventFilter(this);
}

TitleChangeHold::~TitleChangeHold()
{
    if (!m_widget)
        return;
    // The filter comes off first, or it would swallow the event sent below.
    m_widget->removeEventFilter(this);
    if (m_held) {
        QEvent changed(QEvent::WindowTitleChange);
        QCoreApplication::sendEvent(m_widget, &changed);
    }
}

bool TitleChangeHold::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && event->type() == QEvent::WindowTitleChange) {
        m_held = true;
        return true;
    }
    return QObject::eventFilter(watched, event);
}
