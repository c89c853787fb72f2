/*
 * Supplies the hooks that the base's Insert and Edit run through: the tables are prepared first,
 * then one of the two fills posts them.
 */
#pragma once

#include "TCustomImportAction.h"

// Customer, supplier and general-ledger documents: a master with its detail lines.
class TDocumentImportAction : public TCustomImportAction
{
    Q_OBJECT
public:
    using TCustomImportAction::TCustomImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
    // CopyFields calls this again for a nested detail set, so ADataSetName is not always the
    // master.
    void FillForEdit(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                     const QString &ADataSetName, TNestedStringList *AExcludes) override;
    void FillForAppend(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                       const QString &ADataSetName, TNestedStringList *AExcludes) override;
};
