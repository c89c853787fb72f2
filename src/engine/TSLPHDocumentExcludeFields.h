#pragma once

#include "TNestedStringList.h"

// Sales and purchase documents: keys and counters; on the lines the keys, the transfer links and
// the tax fields.
class TSLPHDocumentExcludeFields : public TNestedStringList
{
    Q_OBJECT
public:
    explicit TSLPHDocumentExcludeFields(QObject *owner = nullptr);
};
