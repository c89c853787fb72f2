/*
 * Takes the import window through its single-table business types, using small CSV files and the
 * window's own click handlers. Each test opens a file, verifies it and reads the Status text, and
 * where it posts, the stored record is read back with SQL. Verification depends on what the
 * database already holds, so the same row that is "Ok" at first is reported as a duplicate once it
 * has been posted.
 */
#include "WindowTestSupport.h"

#include "ImportGridView.h"
#include "SampleFiles.h"

#include <QAction>

// Every single-table kind, interactively: a new record is posted, and verified again it is a
// duplicate with the kind's own message.
class KindsTest : public WindowTest
{
};

TEST_F(KindsTest, EverySingleTableKindPostsAndThenFindsItsDuplicate)
{
    struct Case
    {
        const char *bizType, *table, *duplicate;
    };
    // The table name and the duplicate message do not always follow from the business type:
    // MISC.TARIFF.OPF writes to TARIFF and says "Duplicate Tariff Code - ". CURRENCY passes here
    // with just a code and a description.
    const Case cases[] = {
        {"AREA", "AREA", "Duplicate Code - "},
        {"TERMS", "TERMS", "Duplicate Code - "},
        {"PROJECT", "PROJECT", "Duplicate Code - "},
        {"COMPANYCATEGORY", "COMPANYCATEGORY", "Duplicate Code - "},
        {"MISC.TARIFF.OPF", "TARIFF", "Duplicate Tariff Code - "},
        {"MISC.SHIPPER.OPF", "SHIPPER", "Duplicate Shipper Code - "},
        {"ST_GROUP", "ST_GROUP", "Duplicate Code - "},
        {"ST_CATEGORY", "ST_CATEGORY", "Duplicate Code - "},
        {"ST_PRICETAG", "ST_PRICETAG", "Duplicate Code - "},
        {"ST_LOCATION", "ST_LOCATION", "Duplicate Code - "},
        {"ST_ITEM_MATRIX", "ST_ITEM_MATRIX", "Duplicate Code - "},
        {"CURRENCY", "CURRENCY", "Duplicate Code - "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bizType);
        // A new code for each kind keeps the first verification from meeting an older record; the
        // CSV path is reused and overwritten.
        const QString code = ImportTestCompany::uniqueCode(QStringLiteral("K"));
        const QString file = path(QStringLiteral("kind.csv"));
        SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")}, {{code, QStringLiteral("Made by the window")}});
        auto w = window(QString::fromLatin1(c.bizType).toUpper()); // as an unattended run hands it over
        w->openFile(file);
        w->cxBtnVerifyClick();
        EXPECT_EQ(column(*w, QStringLiteral("Status"), 0), QStringLiteral("Ok"));
        w->cxBtnPostClick();
        EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT DESCRIPTION FROM %1 WHERE CODE='%2'").arg(QLatin1String(c.table), code)),
                  QStringLiteral("Made by the window"));
        // The same loaded row is verified again without reopening the file. Its record now exists,
        // so it becomes a duplicate and its tick is taken away.
        w->cxBtnVerifyClick();
        EXPECT_EQ(column(*w, QStringLiteral("Status"), 0), QLatin1String(c.duplicate) + code);
        EXPECT_EQ(column(*w, QStringLiteral("Checked"), 0), QStringLiteral("F"));
    }
}

// The CODE column first holds the customer's second company name instead of the code. Verification
// resolves it into _CoCode, and that resolved code is what gets posted.
TEST_F(KindsTest, PointsFindTheirCustomerAndReplaceByDocumentNumber)
{
    const QString customer = ImportTestCompany::uniqueCode(QStringLiteral("PC"));
    // The second name ends in the unique customer code, so the lookup by name can match only this
    // customer.
    saveRecord(QStringLiteral("AR_CUSTOMER"), {{QStringLiteral("Code"), customer}, {QStringLiteral("CompanyName"), QStringLiteral("Points Customer")},
                                               {QStringLiteral("CompanyName2"), QStringLiteral("Second name ") + customer}});
    const QString docNo = ImportTestCompany::uniqueCode(QStringLiteral("PT-"));
    const QString file = path(QStringLiteral("points.csv"));
    const QStringList header {QStringLiteral("DOCNO"), QStringLiteral("CODE"), QStringLiteral("DOCDATE"), QStringLiteral("POINTS")};
    SampleFiles::text(file, header, {{docNo, QStringLiteral("Second name ") + customer, QStringLiteral("01/02/2025"), QStringLiteral("10")}});
    auto w = window(QStringLiteral("SALES.POINTS.OPF"));
    w->openFile(file);
    w->cxBtnVerifyClick();
    EXPECT_EQ(column(*w, QStringLiteral("Status"), 0), QStringLiteral("Ok"));
    EXPECT_EQ(column(*w, QStringLiteral("_CoCode"), 0), customer);
    EXPECT_FALSE(w->DBTV->isColumnHidden(w->cdsData.fieldIndex(QStringLiteral("_CoCode"))));
    w->cxBtnPostClick();
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT CODE FROM SL_PT WHERE DOCNO='%1'").arg(docNo)), customer);

    // Same document number, but now with the customer code itself and 25 points in place of 10.
    SampleFiles::text(file, header, {{docNo, customer, QStringLiteral("01/02/2025"), QStringLiteral("25")}});
    w->edAutoReplace->setChecked(true);
    // Setting the tick from code does not count as a click, so the handler is called by hand.
    w->edAutoReplaceClick();
    w->openFile(file);
    w->cxBtnVerifyClick();
    EXPECT_EQ(column(*w, QStringLiteral("Status"), 0), QStringLiteral("Duplicate Doc No. - ") + docNo);
    EXPECT_EQ(column(*w, QStringLiteral("Action"), 0), QStringLiteral("RR"));
    w->cxBtnPostClick();
    // One row with the new value proves a replacement; a second insert would give two. The points
    // are compared as a number, so the decimals in the database's text do not matter.
    EXPECT_EQ(host.sql(QStringLiteral("SELECT POINTS FROM SL_PT WHERE DOCNO='%1'").arg(docNo)).size(), 1);
    EXPECT_DOUBLE_EQ(host.sqlValue(QStringLiteral("SELECT POINTS FROM SL_PT WHERE DOCNO='%1'").arg(docNo)).toDouble(), 25.0);
}

TEST_F(KindsTest, SupplierDepositLooksUpSuppliersOnly)
{
    const QString supplier = ImportTestCompany::uniqueCode(QStringLiteral("SP"));
    saveRecord(QStringLiteral("AP_SUPPLIER"), {{QStringLiteral("Code"), supplier}, {QStringLiteral("CompanyName"), QStringLiteral("Supplier")}});
    const QString customerOnly = ImportTestCompany::uniqueCode(QStringLiteral("SC"));
    saveRecord(QStringLiteral("AR_CUSTOMER"), {{QStringLiteral("Code"), customerOnly}, {QStringLiteral("CompanyName"), QStringLiteral("Customer")}});
    const QString file = path(QStringLiteral("supplier-deposits.csv"));
    // Apart from their document numbers the two rows differ only in CODE, so the different
    // outcomes below come from the supplier lookup alone. Nothing is posted in this test.
    SampleFiles::text(file, {QStringLiteral("DOCNO"), QStringLiteral("CODE"), QStringLiteral("DOCDATE"), QStringLiteral("PAYMENTMETHOD"),
                             QStringLiteral("DEPOSITACCOUNT"), QStringLiteral("PAYMENTAMOUNT")},
                      {{ImportTestCompany::uniqueCode(QStringLiteral("SI-")), supplier, QStringLiteral("03/02/2025"), QStringLiteral("310-000"),
                        QStringLiteral("210-000"), QStringLiteral("80")},
                       {ImportTestCompany::uniqueCode(QStringLiteral("SI-")), customerOnly, QStringLiteral("03/02/2025"), QStringLiteral("310-000"),
                        QStringLiteral("210-000"), QStringLiteral("80")}});
    auto w = window(QStringLiteral("AP_SI"));
    w->openFile(file);
    w->cxBtnVerifyClick();
    EXPECT_EQ(column(*w, QStringLiteral("Status"), 0), QStringLiteral("Ok"));
    EXPECT_EQ(column(*w, QStringLiteral("_CoCode"), 0), supplier);
    // The second code exists, but as a customer, and must not be accepted for a supplier document.
    EXPECT_EQ(column(*w, QStringLiteral("Status"), 1), QStringLiteral("Invalid Supplier Code - ") + customerOnly);
}
