#pragma once

#include "AppError.h"

#include <QVariant>
#include <QVariantList>

#include <algorithm>

// The value array callers build for a Locate over several key fields (CreateOleVariantArray).
class KxVariantArray
{
public:
    explicit KxVariantArray(int count) : m_items(std::max(count, 0)) {}

    void SetItem(int index, const QVariant &value)
    {
        if (index < 0 || index >= m_items.size())
            throw AppError(QStringLiteral("Variant or safe array index out of bounds"));
        m_items[index] = value;
    }
    QVariant AsOleVariant() const { return QVariant(m_items); }

private:
    QVariantList m_items;
};
