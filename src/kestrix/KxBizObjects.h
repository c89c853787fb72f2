#pragma once

#include "KxBizObject.h"

#include <QString>

#include <memory>

class KxBizObjects
{
public:
    virtual ~KxBizObjects() = default;

    // A new business object of that name (letter case ignored); an unknown name raises.
    virtual std::shared_ptr<KxBizObject> Find(const QString &name) = 0;
};
