#pragma once

#include "TNestedStringList.h"

// Sales and purchase orders: as the other trade documents, and the deposit taken with the order,
// which is a document of its own.
class TSLSOPHPODocumentExcludeFields : public TNestedStringList
{
    Q_OBJECT
public:
    explicit TSLSOPHPODocumentExcludeFields(QObject *owner = nullptr);
};
