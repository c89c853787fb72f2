#pragma once

#include "TNestedStringList.h"

// Journal entries, bank adjustments and stock documents: keys and counters, and on the lines the
// tax fields, which the tax step writes after the amounts.
class TDocumentExcludeFields : public TNestedStringList
{
    Q_OBJECT
public:
    explicit TDocumentExcludeFields(QObject *owner = nullptr);
};
