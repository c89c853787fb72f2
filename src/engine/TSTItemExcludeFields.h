#pragma once

#include "TNestedStringList.h"

// Stock items: the key and what Kestrix works out (balances, first barcode) in the master, and in
// every detail set the item's code, which ties the row to the item.
class TSTItemExcludeFields : public TNestedStringList
{
    Q_OBJECT
public:
    explicit TSTItemExcludeFields(QObject *owner = nullptr);
};
