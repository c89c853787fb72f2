/*
 * Keeps the open windows in the order they were added; removal looks a window up by its address
 * through indexOf.
 */
#include "WindowList.h"

void WindowList::add(const QString &caption, QWidget *window)
{
    m_items.append({caption, window});
}

void WindowList::remove(const QWidget *window)
{
    const int index = indexOf(window);
    if (index >= 0)
        m_items.removeAt(index);
}

int WindowList::indexOf(const QWidget *window) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).window == window)
            return i;
    }
    return -1;
}
