/*
 * Builds three levels of local tables from the packet: document, lines and serial numbers. Edits
 * look the document up through DocNoRef and run the document tax step; appends go to the shared
 * CommonAppendMethod, which is given no tax step here.
 */
#include "TSLPHDocumentImportAction.h"

void TSLPHDocumentImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TCustomImportAction::PrepareDataSets(AXMLData);
    // Parents come before children: the lines name MainDataSet and the serial numbers name
    // cdsDocDetail, so each parent is already listed when its child is added.
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
    DataSetList().addDetail(QStringLiteral("cdsDocDetail"), QStringLiteral("MainDataSet"), QStringLiteral("sdsDocDetail"));
    // A serial number belongs to the line it is written under, whatever line key the packet carries.
    DataSetList().addDetail(QStringLiteral("cdsSerialNumber"), QStringLiteral("cdsDocDetail"),
                            QStringLiteral("sdsSerialNumber"), QStringLiteral("DtlKey"));
}

void TSLPHDocumentImportAction::FillForEdit(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                                        const QString &ADataSetName, TNestedStringList *AExcludes)
{
    EditWalk(ABizObjectName, ABizObject, ADataSet, ADataSetName, AExcludes, KeyLookup::DocNoRef, TaxStep::Document);
}

void TSLPHDocumentImportAction::FillForAppend(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                                          const QString &ADataSetName, TNestedStringList *AExcludes)
{
    CommonAppendMethod(ABizObjectName, ABizObject, ADataSet, ADataSetName, AExcludes);
}
