#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// The main window's list of open child windows: (caption at creation, window). It owns nothing;
// two windows may carry the same caption and each has its own item.
class WindowList
{
public:
    struct Item
    {
        QString caption;
        QWidget *window = nullptr; // compared by address: it may be half destroyed when removed
    };

    void add(const QString &caption, QWidget *window);
    void remove(const QWidget *window); // no item, nothing happens
    int indexOf(const QWidget *window) const; // -1 when the window is not listed

    int count() const { return static_cast<int>(m_items.size()); }
    const Item &at(int index) const { return m_items.at(index); }
    const QList<Item> &items() const { return m_items; }

private:
    QList<Item> m_items;
};
