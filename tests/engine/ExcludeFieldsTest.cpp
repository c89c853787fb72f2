/*
 * Checks the lists that say which fields of a data set an import leaves out. The first tests pin
 * down the container: how a semicolon-separated entry is split, how names are matched, which
 * duplicate counts and who frees the list. The table-driven test then builds each concrete list
 * through its factory function and compares its contents with the expected fields. No server or
 * database is involved.
 */
#include "TDocumentExcludeFields.h"
#include "TInvocieDocumentExcludeFields.h"
#include "TKnockOffExcludeFields.h"
#include "TNestedStringList.h"
#include "TSLPHDocumentExcludeFields.h"
#include "TSLSOPHPODocumentExcludeFields.h"
#include "TSTItemExcludeFields.h"

#include "QtPrinters.h"

#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

TEST(NestedStringList, SplitsFieldsAndIgnoresLetterCase)
{
    TNestedStringList list;
    list.Add(QStringLiteral("MainDataSet"), QStringLiteral("DocKey;GLTRANSID"));
    ASSERT_NE(list.Find(QStringLiteral("maindataset")), nullptr);
    // The entry was added as "DocKey;GLTRANSID" and comes back as two names in the same order and
    // spelling; letter case is ignored in matching, not changed in storage.
    EXPECT_EQ(*list.Find(QStringLiteral("MAINDATASET")), QStringList({"DocKey", "GLTRANSID"}));
    EXPECT_TRUE(list.Exists(QStringLiteral("mainDataSet"), QStringLiteral("glTransId")));
    EXPECT_FALSE(list.Exists(QStringLiteral("MainDataSet"), QStringLiteral("DocNo")));
    // For a data set without an entry Find gives nullptr and Exists gives false, even for a field
    // name that another data set does list.
    EXPECT_EQ(list.Find(QStringLiteral("cdsDocDetail")), nullptr);
    EXPECT_FALSE(list.Exists(QStringLiteral("cdsDocDetail"), QStringLiteral("DocKey")));
}

// A second entry whose name differs only in letter case is neither merged nor used to replace the
// first. It stays in DataSetFieldList() at index 1, but lookups stop at index 0, so Rate is not
// found.
TEST(NestedStringList, FirstEntryOfANameWins)
{
    TNestedStringList list;
    list.Add(QStringLiteral("cdsUOM"), QStringLiteral("Code"));
    list.Add(QStringLiteral("CDSUOM"), QStringLiteral("Rate"));
    EXPECT_TRUE(list.Exists(QStringLiteral("cdsUOM"), QStringLiteral("Code")));
    EXPECT_FALSE(list.Exists(QStringLiteral("cdsUOM"), QStringLiteral("Rate")));
    ASSERT_EQ(list.DataSetFieldList().size(), 2u);
    EXPECT_EQ(list.DataSetFieldList()[1].first, QStringLiteral("CDSUOM"));
}

TEST(NestedStringList, OwnedByItsOwner)
{
    auto owner = std::make_unique<QObject>();
    // QPointer turns null when the object it watches is destroyed, which lets the test see the
    // deletion without touching freed memory.
    QPointer<TNestedStringList> list = newExcludeFields<TSTItemExcludeFields>(owner.get());
    EXPECT_EQ(list->parent(), owner.get());
    owner.reset();
    EXPECT_TRUE(list.isNull());
}

// What each exclude list keeps out, data set by data set; a data set without an entry skips nothing.
TEST(ExcludeFields, EachListNamesItsFields)
{
    // One data set of one list. excluded is the complete entry, compared in order; an empty one
    // means that the data set must have no entry at all. written is a sample of fields that must
    // not be excluded, chosen where a mix-up between lists or data sets would matter.
    struct Case
    {
        const char *name;
        ExcludeFieldClass make;
        const char *dataSet;
        QStringList excluded;
        QStringList written;
    };
    // Several rows differ on purpose in one detail. Document lines exclude Tax, TaxInclusive and
    // TaxAmt, while invoice lines write them. Sales lines exclude Country, while order lines write
    // it. The item master excludes Barcode, yet cdsBarcode writes it. Most item details exclude
    // Code, but cdsOpeningBalance excludes ItemCode and writes Code.
    const Case cases[] = {
        {"document master", &newExcludeFields<TDocumentExcludeFields>, "MainDataSet",
         {"DocKey", "GLTRANSID", "UpdateCount"}, {"DocNo", "Code"}},
        {"document lines keep tax out", &newExcludeFields<TDocumentExcludeFields>, "cdsDocDetail",
         {"DtlKey", "DocKey", "Tax", "TaxInclusive", "TaxAmt"}, {"Amount", "Account"}},
        {"knock-off master", &newExcludeFields<TKnockOffExcludeFields>, "MainDataSet",
         {"DocKey", "GLTRANSID", "FROMDOCTYPE", "BouncedDate", "UpdateCount", "BANKACC"}, {"DocAmt", "Code"}},
        {"knock-off lines", &newExcludeFields<TKnockOffExcludeFields>, "cdsDocDetail",
         {"DocKey", "DtlKey", "Seq", "FromDtlKey", "Tax", "TaxInclusive", "TaxAmt"}, {"Amount"}},
        {"knock-off rows skip nothing", &newExcludeFields<TKnockOffExcludeFields>, "cdsKnockOff",
         {}, {"KOAmt", "DocKey"}},
        {"invoice master", &newExcludeFields<TInvocieDocumentExcludeFields>, "MainDataSet",
         {"DocKey", "GLTRANSID", "UpdateCount", "Outstanding", "PaymentAmt", "FromDocType"}, {"DocAmt"}},
        {"invoice lines write tax", &newExcludeFields<TInvocieDocumentExcludeFields>, "cdsDocDetail",
         {"DtlKey", "DocKey"}, {"Tax", "TaxInclusive", "TaxAmt"}},
        {"sales master", &newExcludeFields<TSLPHDocumentExcludeFields>, "MainDataSet",
         {"DocKey", "UpdateCount"}, {"GLTRANSID", "DocNo"}},
        {"sales lines", &newExcludeFields<TSLPHDocumentExcludeFields>, "cdsDocDetail",
         {"DtlKey", "DocKey", "FromDocType", "FromDocKey", "FromDtlKey", "Tax", "TaxInclusive", "TaxAmt", "Country"},
         {"ItemCode", "Qty"}},
        {"serial numbers skip nothing", &newExcludeFields<TSLPHDocumentExcludeFields>, "cdsSerialNumber",
         {}, {"SerialNumber", "DtlKey"}},
        {"order master", &newExcludeFields<TSLSOPHPODocumentExcludeFields>, "MainDataSet",
         {"DocKey", "UpdateCount", "D_DocNo", "D_PAYMENTMETHOD", "D_CHEQUENUMBER", "D_BANKCHARGE", "D_AMOUNT"},
         {"DocNo"}},
        {"order lines", &newExcludeFields<TSLSOPHPODocumentExcludeFields>, "cdsDocDetail",
         {"DtlKey", "DocKey", "FromDocType", "FromDocKey", "FromDtlKey", "Tax", "TaxInclusive", "TaxAmt"},
         {"Country"}},
        {"item master", &newExcludeFields<TSTItemExcludeFields>, "MainDataSet",
         {"DocKey", "BalSQty", "BalSUOMQty", "Barcode"}, {"Code", "Description"}},
        {"item units", &newExcludeFields<TSTItemExcludeFields>, "cdsUOM", {"Code"}, {"UOM", "Rate", "IsBase"}},
        {"item customer prices", &newExcludeFields<TSTItemExcludeFields>, "cdsCustomerPrice",
         {"DtlKey", "Code"}, {"Seq"}},
        {"item supplier prices", &newExcludeFields<TSTItemExcludeFields>, "cdsSupplierPrice",
         {"DtlKey", "Code"}, {"Seq"}},
        {"item opening balance", &newExcludeFields<TSTItemExcludeFields>, "cdsOpeningBalance",
         {"TransNo", "ItemCode"}, {"Code", "Qty"}},
        {"item alternatives", &newExcludeFields<TSTItemExcludeFields>, "cdsAltStockItem", {"Code"}, {"AltCode"}},
        {"item customer items", &newExcludeFields<TSTItemExcludeFields>, "cdsCustomerItem", {"Code"}, {}},
        {"item supplier items", &newExcludeFields<TSTItemExcludeFields>, "cdsSupplierItem", {"Code"}, {}},
        {"item categories", &newExcludeFields<TSTItemExcludeFields>, "cdsCategory", {"Code"}, {}},
        {"item bill of materials", &newExcludeFields<TSTItemExcludeFields>, "cdsBOM", {"Code"}, {"ItemCode"}},
        {"item barcodes", &newExcludeFields<TSTItemExcludeFields>, "cdsBarcode", {"Autokey", "Code"}, {"Barcode"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made without a parent, so the unique_ptr is the sole owner; with a parent as well, two
        // owners would each try to delete the list.
        std::unique_ptr<TNestedStringList> list(c.make(nullptr));
        const QString dataSet = QLatin1String(c.dataSet);
        // Requires nullptr and not merely an empty list, so an entry added later for such a data
        // set fails the test even if it names no fields.
        if (c.excluded.isEmpty()) {
            EXPECT_EQ(list->Find(dataSet), nullptr);
        } else {
            // A failed ASSERT leaves the whole test, which keeps the next line from dereferencing
            // nullptr but also means that the remaining cases are not run.
            ASSERT_NE(list->Find(dataSet), nullptr) << c.dataSet;
            EXPECT_EQ(*list->Find(dataSet), c.excluded);
        }
        // Also runs for data sets without an entry, where Exists must answer false for each field.
        for (const QString &field : c.written)
            EXPECT_FALSE(list->Exists(dataSet, field)) << field.toStdString();
    }
}
