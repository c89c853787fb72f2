#pragma once

#include "KxField.h"

#include <QString>

// The parameters that select the record Open loads ("DocKey", "Dockey", "Code", "CODE").
class KxParams
{
public:
    virtual ~KxParams() = default;

    virtual KxField &Find(const QString &name) = 0; // letter case ignored; an unknown name raises
};
