#pragma once

#include <QVariant>
#include <QVariantList>

// The value array callers build for a Locate over several key fields (CreateOleVariantArray).
class KxVariantArray
{
public:
    explicit KxVariantArray(int count) : m_items(count) {}

    void SetItem(int index, const QVariant &value) { m_items[index] = value; }
    QVariant AsOleVariant() const { return QVariant(m_items); }

private:
    QVariantList m_items;
};
