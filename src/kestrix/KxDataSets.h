#pragma once

#include "KxDataSet.h"

#include <QString>

class KxDataSets
{
public:
    virtual ~KxDataSets() = default;

    virtual KxDataSet &Find(const QString &name) = 0; // letter case ignored; an unknown name raises
};
