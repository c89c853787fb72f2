#pragma once

#include "TCustomImportAction.h"

// Master files keyed by "Code": the record to replace is opened through its "Code" parameter.
class TEntryCodeImportAction : public TCustomImportAction
{
    Q_OBJECT
public:
    using TCustomImportAction::TCustomImportAction;

protected:
    void FillForEdit(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                     const QString &ADataSetName, TNestedStringList *AExcludes) override;
    void FillForAppend(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                       const QString &ADataSetName, TNestedStringList *AExcludes) override;
};
