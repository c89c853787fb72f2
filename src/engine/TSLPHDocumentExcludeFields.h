#pragma once

#include "TNestedStringList.h"

class TSLPHDocumentExcludeFields : public TNestedStringList
{
    Q_OBJECT
public:
    explicit TSLPHDocumentExcludeFields(QObject *owner = nullptr);
};
