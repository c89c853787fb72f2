#pragma once

#include "TCustomImportAction.h"

// Stock items with their ten detail sets. Every field goes in as text. Replacing an item keeps
// its base unit of measure row and rebuilds every other detail row from the packet.
class TStockItemImportAction : public TCustomImportAction
{
    Q_OBJECT
public:
    using TCustomImportAction::TCustomImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
    // Called for the master: walks every local table in list order, item by item.
    void FillForEdit(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                     const QString &ADataSetName, TNestedStringList *AExcludes) override;
    // One table per call, recursing through the nested detail sets.
    void FillForAppend(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                       const QString &ADataSetName, TNestedStringList *AExcludes) override;

private:
    void EditItem(KxBizObject &ABizObject, TNestedStringList *AExcludes);
    // Copies the local row as text; walkNested false leaves nested detail sets alone.
    void CopyItemFields(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                        TNestedStringList *AExcludes, const Host &host, bool walkNested);
    // The base unit row edits Kestrix's base unit row when there is one; every other row is new.
    static void PlaceUnitRow(MemTable &ADataSet, KxDataSet &units);
};
