/*
 * Declares an import that prepares its own tables and picks the base walk for replacing and for
 * adding a document.
 */
#pragma once

#include "TCustomImportAction.h"

// Sales and purchase documents: lines with their serial numbers.
class TSLPHDocumentImportAction : public TCustomImportAction
{
    Q_OBJECT
public:
    using TCustomImportAction::TCustomImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
    // Finds the document to replace through DocNoRef and applies the document tax step.
    void FillForEdit(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                     const QString &ADataSetName, TNestedStringList *AExcludes) override;
    void FillForAppend(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                       const QString &ADataSetName, TNestedStringList *AExcludes) override;
};
