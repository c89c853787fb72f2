#pragma once

#include "TNestedStringList.h"

class TSTItemExcludeFields : public TNestedStringList
{
    Q_OBJECT
public:
    explicit TSTItemExcludeFields(QObject *owner = nullptr);
};
