#pragma once

#include "KxField.h"

// The fields of a data set in the server's order; nested detail sets appear as fields named "sds…".
class KxFields
{
public:
    virtual ~KxFields() = default;

    virtual int Count() const = 0;
    virtual KxField &Items(int index) = 0; // index from 0; out of range raises
};
