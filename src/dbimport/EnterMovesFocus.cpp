/*
 * Turns Enter key presses inside one window into focus moves by filtering the events of the whole
 * application. The filter narrows these to Enter presses on the window's descendants, lets
 * focusTarget pick the next control and swallows the key.
 */
#include "EnterMovesFocus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

EnterMovesFocus::EnterMovesFocus(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    // The window sees the keys before its controls do.
    qApp->installEventFilter(this);
}

QWidget *EnterMovesFocus::focusTarget(QWidget *window, QWidget *from, bool backwards)
{
    QWidget *candidate = from;
    do {
        candidate = backwards ? candidate->previousInFocusChain() : candidate->nextInFocusChain();
        // Hidden or disabled controls are skipped, as are click-only ones. The chain is circular,
        // so the walk ends at from at the latest.
        const bool takesFocus = (candidate->focusPolicy() & Qt::TabFocus) && candidate->isEnabled() && candidate->isVisibleTo(window)
                                && window->isAncestorOf(candidate);
        if (takesFocus)
            return candidate;
    } while (candidate != from);
    return from;
}

bool EnterMovesFocus::eventFilter(QObject *watched, QEvent *event)
{
    // The type check must come before the casts below, since an application filter also sees
    // objects that are no widgets.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (!m_window->isAncestorOf(widget))
        return false;
    focusTarget(m_window, widget, key->modifiers().testFlag(Qt::ShiftModifier))->setFocus(Qt::TabFocusReason);
    return true;
}
