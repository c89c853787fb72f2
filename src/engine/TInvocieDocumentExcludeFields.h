#pragma once

#include "TNestedStringList.h"

class TInvocieDocumentExcludeFields : public TNestedStringList
{
    Q_OBJECT
public:
    explicit TInvocieDocumentExcludeFields(QObject *owner = nullptr);
};
