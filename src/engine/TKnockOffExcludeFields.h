#pragma once

#include "TNestedStringList.h"

// Payments, credit notes and cash-book documents: keys and what Kestrix keeps about the bank and
// the documents knocked off; on the lines the keys, the order and the tax fields.
class TKnockOffExcludeFields : public TNestedStringList
{
    Q_OBJECT
public:
    explicit TKnockOffExcludeFields(QObject *owner = nullptr);
};
