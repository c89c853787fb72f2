#pragma once

#include "TNestedStringList.h"

// Customer and supplier invoices and debit notes: keys and what Kestrix works out about payment;
// the lines' tax fields are written by the field copy and again by the tax step.
class TInvocieDocumentExcludeFields : public TNestedStringList
{
    Q_OBJECT
public:
    explicit TInvocieDocumentExcludeFields(QObject *owner = nullptr);
};
