/*
 * Declares an import whose replace and add paths share one set of three nested tables.
 */
#pragma once

#include "TCustomImportAction.h"

// Stock documents: lines with serial numbers, written without any tax step.
class TSTDocumentImportAction : public TCustomImportAction
{
    Q_OBJECT
public:
    using TCustomImportAction::TCustomImportAction;

protected:
    // Builds the tables parent first: document, lines, serial numbers.
    void PrepareDataSets(const QByteArray &AXMLData) override;
    // Finds the document to replace through the DocNoRef lookup.
    void FillForEdit(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                     const QString &ADataSetName, TNestedStringList *AExcludes) override;
    void FillForAppend(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                       const QString &ADataSetName, TNestedStringList *AExcludes) override;
};
