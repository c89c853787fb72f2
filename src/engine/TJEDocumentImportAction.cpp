/*
 * Loads a journal packet into a master table and its line table, then hands edits and appends to
 * the base walks with the journal tax step.
 */
#include "TJEDocumentImportAction.h"

void TJEDocumentImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TCustomImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
    // Added after the master because it names MainDataSet as its parent; its rows come from the
    // packet's nested field sdsDocDetail.
    DataSetList().addDetail(QStringLiteral("cdsDocDetail"), QStringLiteral("MainDataSet"), QStringLiteral("sdsDocDetail"));
}

void TJEDocumentImportAction::FillForEdit(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                                        const QString &ADataSetName, TNestedStringList *AExcludes)
{
    EditWalk(ABizObjectName, ABizObject, ADataSet, ADataSetName, AExcludes, KeyLookup::DocNoRef, TaxStep::Journal);
}

void TJEDocumentImportAction::FillForAppend(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                                          const QString &ADataSetName, TNestedStringList *AExcludes)
{
    AppendWalk(ABizObjectName, ABizObject, ADataSet, ADataSetName, AExcludes, TaxStep::Journal);
}
