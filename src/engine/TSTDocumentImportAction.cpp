/*
 * Holds stock documents as master, lines and serial numbers. Both walks are called with
 * TaxStep::None; the append goes straight to AppendWalk, where the trade-document import uses
 * CommonAppendMethod, and the edit finds its document through DocNoRef.
 */
#include "TSTDocumentImportAction.h"

void TSTDocumentImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TCustomImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
    // The lines are added after the master, which they name as parent, and before the serial
    // numbers, which in turn name cdsDocDetail.
    DataSetList().addDetail(QStringLiteral("cdsDocDetail"), QStringLiteral("MainDataSet"), QStringLiteral("sdsDocDetail"));
    // A serial number belongs to the line it is written under, whatever line key the packet carries.
    DataSetList().addDetail(QStringLiteral("cdsSerialNumber"), QStringLiteral("cdsDocDetail"),
                            QStringLiteral("sdsSerialNumber"), QStringLiteral("DtlKey"));
}

void TSTDocumentImportAction::FillForEdit(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                                        const QString &ADataSetName, TNestedStringList *AExcludes)
{
    EditWalk(ABizObjectName, ABizObject, ADataSet, ADataSetName, AExcludes, KeyLookup::DocNoRef, TaxStep::None);
}

void TSTDocumentImportAction::FillForAppend(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                                          const QString &ADataSetName, TNestedStringList *AExcludes)
{
    AppendWalk(ABizObjectName, ABizObject, ADataSet, ADataSetName, AExcludes, TaxStep::None);
}
