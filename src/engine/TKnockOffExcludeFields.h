#pragma once

#include "TNestedStringList.h"

class TKnockOffExcludeFields : public TNestedStringList
{
    Q_OBJECT
public:
    explicit TKnockOffExcludeFields(QObject *owner = nullptr);
};
