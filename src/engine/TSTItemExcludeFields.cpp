/*
 * Lists, table by table, what the stock item import leaves out. The master and each of the ten
 * detail tables that TStockItemImportAction adds have an entry; for a table without one, Find
 * returns nullptr.
 */
#include "TSTItemExcludeFields.h"

TSTItemExcludeFields::TSTItemExcludeFields(QObject *owner)
    : TNestedStringList(owner)
{
    Add(QStringLiteral("MainDataSet"), QStringLiteral("DocKey;BalSQty;BalSUOMQty;Barcode"));
    Add(QStringLiteral("cdsUOM"), QStringLiteral("Code"));
    Add(QStringLiteral("cdsCustomerPrice"), QStringLiteral("DtlKey;Code"));
    Add(QStringLiteral("cdsSupplierPrice"), QStringLiteral("DtlKey;Code"));
    // Here the item's code sits in ItemCode, not in Code.
    Add(QStringLiteral("cdsOpeningBalance"), QStringLiteral("TransNo;ItemCode"));
    Add(QStringLiteral("cdsAltStockItem"), QStringLiteral("Code"));
    Add(QStringLiteral("cdsCustomerItem"), QStringLiteral("Code"));
    Add(QStringLiteral("cdsSupplierItem"), QStringLiteral("Code"));
    Add(QStringLiteral("cdsCategory"), QStringLiteral("Code"));
    Add(QStringLiteral("cdsBOM"), QStringLiteral("Code"));
    Add(QStringLiteral("cdsBarcode"), QStringLiteral("Autokey;Code"));
}
