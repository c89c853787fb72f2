#pragma once

#include "TCustomImportAction.h"

// Journal entries: the lines carry debits and credits, which the journal tax step writes.
class TJEDocumentImportAction : public TCustomImportAction
{
    Q_OBJECT
public:
    using TCustomImportAction::TCustomImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
    void FillForEdit(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                     const QString &ADataSetName, TNestedStringList *AExcludes) override;
    void FillForAppend(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                       const QString &ADataSetName, TNestedStringList *AExcludes) override;
};
