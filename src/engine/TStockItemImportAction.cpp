/*
 * Writes stock items and their detail tables into Kestrix as text. For a replacement, EditItem
 * opens the item, clears and refills each detail table, then saves once. Appending starts at the
 * master and descends: CopyItemFields meets a nested data set field and calls FillForAppend for
 * that detail, so the details are in place before the master is saved.
 */
#include "TStockItemImportAction.h"

namespace {

const QString kUOM = QStringLiteral("cdsUOM");
const QString kIsBase = QStringLiteral("IsBase");

// An absent or null value counts as not base, and so does any number but 1.
bool isBaseUnit(const QVariant &value)
{
    return value.isValid() && !value.isNull() && value.toInt() == 1;
}

} // namespace

void TStockItemImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TCustomImportAction::PrepareDataSets(AXMLData);
    const QString master = QStringLiteral("MainDataSet");
    DataSetList().addMaster(master, AXMLData);
    // Each name makes a pair: "UOM" becomes the local table cdsUOM, read from the packet's nested
    // field sdsUOM.
    for (const char *detail : {"UOM", "CustomerPrice", "SupplierPrice", "Category", "OpeningBalance", "BOM",
                               "AltStockItem", "CustomerItem", "SupplierItem", "Barcode"}) {
        const QString name = QLatin1String(detail);
        DataSetList().addDetail(QStringLiteral("cds") + name, master, QStringLiteral("sds") + name);
    }
}

void TStockItemImportAction::FillForEdit(const QString &, KxBizObject &ABizObject, MemTable &ADataSet,
                                         const QString &, TNestedStringList *AExcludes)
{
    // One item per master row: the detail tables show the rows of the current item.
    for (ADataSet.first(); !ADataSet.eof(); ADataSet.next())
        EditItem(ABizObject, AExcludes);
}

void TStockItemImportAction::EditItem(KxBizObject &ABizObject, TNestedStringList *AExcludes)
{
    // The master was added first and has to come first here: the item must be open before its old
    // detail rows can be cleared.
    for (const QString &name : DataSetList().names()) {
        const Host host = FindHost(ABizObject, name, AExcludes);
        if (!host.isMaster && host.dataSet.Active()) {
            if (host.dataSet.Name().compare(kUOM, Qt::CaseInsensitive) == 0) {
                host.dataSet.First();
                // Next is called only for a kept row, as the loop counts on Delete moving to the
                // following one: from A (base), B and C, only A remains.
                while (!host.dataSet.Eof()) {
                    if (isBaseUnit(host.dataSet.FindField(kIsBase).Value()))
                        host.dataSet.Next();
                    else
                        host.dataSet.Delete();
                }
            } else {
                DeleteAllRows(host.dataSet);
            }
        }
        MemTable &local = DataSetList().table(name);
        if (host.isMaster) {
            OpenForEdit(ABizObject, local, KeyLookup::CodeRef);
            CopyItemFields(ABizObject.Name(), ABizObject, local, AExcludes, host, false);
            host.dataSet.Post();
            // Only the current master row is written; FillForEdit moves on to the next item.
            continue;
        }
        for (local.first(); !local.eof(); local.next()) {
            if (host.dataSet.Name().compare(kUOM, Qt::CaseInsensitive) == 0)
                PlaceUnitRow(local, host.dataSet);
            else
                host.dataSet.Append();
            CopyItemFields(ABizObject.Name(), ABizObject, local, AExcludes, host, false);
            host.dataSet.Post();
        }
    }
    // One save covers the item and all its details; closing ends work on it before the next item
    // is opened.
    ABizObject.Save();
    ABizObject.Close();
}

void TStockItemImportAction::FillForAppend(const QString &ABizObjectName, KxBizObject &ABizObject,
                                           MemTable &ADataSet, const QString &ADataSetName,
                                           TNestedStringList *AExcludes)
{
    const Host host = FindHost(ABizObject, ADataSetName, AExcludes);
    if (host.dataSet.Name().compare(kUOM, Qt::CaseInsensitive) == 0) {
        // A new item may come with a base unit of Kestrix's own; the packet's units take its place.
        if (host.dataSet.Locate(kIsBase, 1, false, false))
            DeleteAllRows(host.dataSet);
        for (ADataSet.first(); !ADataSet.eof(); ADataSet.next()) {
            PlaceUnitRow(ADataSet, host.dataSet);
            CopyItemFields(ABizObjectName, ABizObject, ADataSet, AExcludes, host, false);
            host.dataSet.Post();
        }
        return;
    }
    for (ADataSet.first(); !ADataSet.eof(); ADataSet.next()) {
        if (host.isMaster) {
            // The record of the previous row may still be open and is closed before a new one
            // starts.
            if (host.dataSet.Active())
                ABizObject.Close();
            ABizObject.New();
        } else {
            host.dataSet.Append();
        }
        CopyItemFields(ABizObjectName, ABizObject, ADataSet, AExcludes, host, true);
        if (host.isMaster)
            ABizObject.Save();
        else
            host.dataSet.Post();
    }
}

void TStockItemImportAction::CopyItemFields(const QString &ABizObjectName, KxBizObject &ABizObject,
                                            MemTable &ADataSet, TNestedStringList *AExcludes, const Host &host,
                                            bool walkNested)
{
    for (int i = 0; i < ADataSet.fieldCount(); ++i) {
        const FieldDef &def = ADataSet.fieldDef(i);
        if (def.type == FieldType::DataSet) {
            // "sdsUOM" turns into "cdsUOM"; a nested set with no such local table is skipped.
            const QString detailName = QLatin1Char('c') + def.name.mid(1);
            if (!walkNested || !DataSetList().contains(detailName))
                continue;
            // The parent row is posted so that the detail rows have a row to belong to, then
            // reopened for the fields still to come.
            host.dataSet.Post();
            host.dataSet.Edit();
            FillForAppend(ABizObjectName, ABizObject, DataSetList().table(detailName), detailName, AExcludes);
            continue;
        }
        // Needed again for each field, as a nested walk may have left the row in browse state.
        if (host.dataSet.IsStateBrowse())
            host.dataSet.Edit();
        if (host.skip && host.skip->contains(def.name, Qt::CaseInsensitive))
            continue;
        host.dataSet.FindField(def.name).SetAsString(ADataSet.field(i).asString());
    }
}

void TStockItemImportAction::PlaceUnitRow(MemTable &ADataSet, KxDataSet &units)
{
    // With a base unit already in place, packet rows with IsBase 0 and 1 give one appended and one
    // edited row.
    if (isBaseUnit(ADataSet.fieldByName(kIsBase).value()) && units.Locate(kIsBase, 1, false, false))
        units.Edit();
    else
        units.Append();
}
