#pragma once

#include "TNestedStringList.h"

class TDocumentExcludeFields : public TNestedStringList
{
    Q_OBJECT
public:
    explicit TDocumentExcludeFields(QObject *owner = nullptr);
};
