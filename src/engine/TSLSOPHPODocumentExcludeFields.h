#pragma once

#include "TNestedStringList.h"

class TSLSOPHPODocumentExcludeFields : public TNestedStringList
{
    Q_OBJECT
public:
    explicit TSLSOPHPODocumentExcludeFields(QObject *owner = nullptr);
};
