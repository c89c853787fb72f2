#include "KxTestHelpers.h"
#include "Postings.h"
#include "TestCompany.h"

#include "AppError.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace KxTest;

namespace {

// Base of the tests below: each one gets a server of its own on the shared company.
class Behaviours : public ::testing::Test
{
protected:
    // The company is shared between tests, so what one test saves may still be there for the next.
    // Look records up by the numbers made in the test, not by counting a whole table.
    void SetUp() override { server = TestCompany::shared().server(); }

    // Reads AR_IV although the invoices are made as SL_IV: a sales invoice also stands in the
    // customer ledger under the same number.
    double outstanding(const QString &docNo)
    {
        return scalar(*server, QStringLiteral("SELECT OUTSTANDING FROM AR_IV WHERE DOCNO='%1'").arg(docNo)).toDouble();
    }

    // A customer with three invoices of 200 each.
    QStringList threeInvoices(QString *customer)
    {
        *customer = Postings::customer(*server);
        // The numbers come back in the order the invoices were made, and the payment test expects
        // the knock-off rows to be used up in that order.
        const QString item = Postings::item(*server);
        QStringList docNos;
        for (int i = 0; i < 3; ++i)
            docNos << Postings::document(*server, QStringLiteral("SL_IV"), *customer, {{item, 1, 200}});
        return docNos;
    }

    // The business objects and data sets taken from the server are locals of the test body, so
    // they are gone before the fixture releases it.
    std::unique_ptr<StandInServer> server;
};

TEST_F(Behaviours, ProfileAndBuildNumber)
{
    auto profile = query(*server, QStringLiteral("SELECT * FROM SY_PROFILE"));
    ASSERT_EQ(profile->recordCount(), 1);
    EXPECT_EQ(profile->asString(QStringLiteral("COMPANYNAME")), QStringLiteral("Test Company Sdn Bhd"));
    // Field lookup must not depend on case, as field names come back in capitals.
    EXPECT_GE(profile->fieldIndex(QStringLiteral("Remark")), 0);
    for (int build : {781, 782, 822, 823}) {
        server->setBuildNo(build);
        EXPECT_EQ(server->BuildNo(), build);
    }
}

TEST_F(Behaviours, LoginChecksUserAndPassword)
{
    // A separate server is used so that the test can start from the logged-out state and see that
    // a failed attempt leaves it there.
    StandInServer other;
    EXPECT_FALSE(other.IsLogin());
    EXPECT_THROW(other.Login(QStringLiteral("ADMIN"), QStringLiteral("wrong"), TestCompany::shared().dcfPath(), TestCompany::shared().dbName()), AppError);
    EXPECT_FALSE(other.IsLogin());
    // User and password are right this time; the unknown database name alone must refuse the
    // login.
    EXPECT_THROW(other.Login(QStringLiteral("ADMIN"), QStringLiteral("secret"), TestCompany::shared().dcfPath(), QStringLiteral("OTHER.FDB")), AppError);
    // The user name is in lower case here and must still be accepted.
    other.Login(QStringLiteral("admin"), QStringLiteral("secret"), TestCompany::shared().dcfPath(), TestCompany::shared().dbName());
    EXPECT_TRUE(other.IsLogin());
}

TEST_F(Behaviours, ExecuteRunsOneSelectReadOnly)
{
    auto rows = query(*server, QStringLiteral("SELECT Code, Description FROM PMMETHOD ORDER BY Code"));
    // The names come back in capitals although the statement writes them in mixed case.
    EXPECT_EQ(rows->fieldNames(), (QStringList{"CODE", "DESCRIPTION"}));
    EXPECT_EQ(rows->recordCount(), 2);
    // A statement that starts with WITH counts as a select too. RDB$DATABASE is Firebird's one-row
    // system table.
    EXPECT_EQ(query(*server, QStringLiteral("WITH X AS (SELECT 1 AS N FROM RDB$DATABASE) SELECT N FROM X"))->recordCount(), 1);
    EXPECT_THROW(server->DBManager().Execute(QStringLiteral("DELETE FROM AGENT")), AppError);
    EXPECT_THROW(server->DBManager().Execute(QStringLiteral("UPDATE AGENT SET DESCRIPTION='x'")), AppError);
    // EXECUTE BLOCK wraps a DELETE in a Firebird procedural block, so refusing only statements
    // that begin with DELETE or UPDATE would not be enough.
    EXPECT_THROW(server->DBManager().Execute(QStringLiteral("EXECUTE BLOCK AS BEGIN DELETE FROM AGENT; END")), AppError);
    // Written as try and catch because the message matters: it has to name the column that the
    // database did not know.
    try {
        server->DBManager().Execute(QStringLiteral("SELECT NOSUCHCOLUMN FROM AGENT"));
        FAIL();
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("NOSUCHCOLUMN"))) << error.message().toStdString();
    }
    // The row is still there, so none of the refused statements took effect.
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COUNT(*) FROM AGENT WHERE CODE='----'")), QStringLiteral("1"));
    // Flags are CHAR(1) and must read back as the bare letter, since callers compare them with "T"
    // or "F".
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT CAST('F' AS CHAR(1)) AS FLAG FROM RDB$DATABASE")), QStringLiteral("F"));
}

// New puts a billing branch in the set by itself. A caller has to edit that row and append only
// the further branches.
TEST_F(Behaviours, NewCustomerHasABillingBranchThatCanBeReplaced)
{
    auto biz = server->BizObjects().Find(QStringLiteral("AR_CUSTOMER"));
    biz->New();
    KxDataSet &branch = biz->DataSets().Find(QStringLiteral("cdsBranch"));
    ASSERT_EQ(branch.RecordCount(), 1);
    EXPECT_EQ(get(branch, QStringLiteral("BranchType")), QStringLiteral("B"));
    branch.Edit();
    set(branch, QStringLiteral("Address1"), QStringLiteral("1 Main Road"));
    branch.Post();
    // The second branch is a delivery one, type D, next to the billing row of type B.
    branch.Append();
    set(branch, QStringLiteral("BranchType"), QStringLiteral("D"));
    set(branch, QStringLiteral("BranchName"), QStringLiteral("DELIVERY"));
    branch.Post();
    // The code is given only after the branch rows are posted, yet both are stored under it: Save
    // carries the main set's code into them.
    const QString code = TestCompany::uniqueCode(QStringLiteral("CB"));
    set(biz->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("Code"), code);
    biz->Save();
    // Sorting by type puts B before D, so the current row of the result is the billing branch.
    auto rows = query(*server, QStringLiteral("SELECT DTLKEY, BRANCHTYPE, ADDRESS1 FROM AR_CUSTOMERBRANCH WHERE CODE='%1' ORDER BY BRANCHTYPE").arg(code));
    ASSERT_EQ(rows->recordCount(), 2);
    EXPECT_EQ(rows->asString(QStringLiteral("BRANCHTYPE")), QStringLiteral("B"));
    EXPECT_EQ(rows->asString(QStringLiteral("ADDRESS1")), QStringLiteral("1 Main Road"));
    // Branch keys come from the generator the direct window draws from as well.
    CompanyDatabase::Scope scope(server->database());
    // GEN_ID with step 0 reads the generator without advancing it. If it stood below a stored key,
    // a later draw could hand out that key again.
    const qint64 generator = server->database().scalar(QStringLiteral("SELECT GEN_ID(AR_CUSTOMERBRANCH, 0) FROM RDB$DATABASE")).toLongLong();
    EXPECT_GE(generator, rows->value(QStringLiteral("DTLKEY")).toLongLong());
}

// New puts the base unit in the unit set, and this test names it and adds a second unit beside it.
// Two rows must be stored, not three.
TEST_F(Behaviours, NewStockItemHasItsBaseUnit)
{
    auto biz = server->BizObjects().Find(QStringLiteral("ST_ITEM"));
    biz->New();
    KxDataSet &uom = biz->DataSets().Find(QStringLiteral("cdsUOM"));
    ASSERT_EQ(uom.RecordCount(), 1);
    KxVariantArray one = server->CreateOleVariantArray(1);
    // The flag is matched against the number 1. Locating the base row first makes sure that the
    // edit below hits it.
    EXPECT_TRUE(uom.Locate(QStringLiteral("IsBase"), 1, false, false));
    uom.Edit();
    set(uom, QStringLiteral("UOM"), QStringLiteral("PCS"));
    uom.Post();
    uom.Append();
    set(uom, QStringLiteral("UOM"), QStringLiteral("BOX"));
    set(uom, QStringLiteral("Rate"), QStringLiteral("12"));
    set(uom, QStringLiteral("IsBase"), QStringLiteral("0"));
    uom.Post();
    const QString code = TestCompany::uniqueCode(QStringLiteral("IT"));
    set(biz->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("Code"), code);
    biz->Save();
    // The test never sets a rate on the base unit, so the stored rate of 1 comes from the business
    // object itself.
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT UOM FROM ST_ITEM_UOM WHERE RATE=1 AND ISBASE=1 AND CODE = '%1'").arg(code)), QStringLiteral("PCS"));
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_UOM WHERE CODE = '%1'").arg(code)), QStringLiteral("2"));
}

// Follows one payment through its life: knock off, save, open again, block the deletion of an
// invoice, and delete. Each step checks the figures that the step before left on the invoices.
TEST_F(Behaviours, PaymentKnocksOffAndDeleteTakesItBack)
{
    QString customer;
    const QStringList invoices = threeInvoices(&customer);
    auto pm = server->BizObjects().Find(QStringLiteral("AR_PM"));
    pm->New();
    KxDataSet &main = pm->DataSets().Find(QStringLiteral("MainDataSet"));
    set(main, QStringLiteral("Code"), customer);
    KxDataSet &ko = pm->DataSets().Find(QStringLiteral("cdsKnockOff"));
    // Setting the customer on the main set is what fills this one with the open invoices, so Code
    // has to come before any work on the rows.
    ASSERT_EQ(ko.RecordCount(), 3);
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("PM-"));
    set(main, QStringLiteral("DocNo"), docNo);
    set(main, QStringLiteral("DocDate"), QStringLiteral("20/01/2025"));
    set(main, QStringLiteral("PaymentMethod"), QStringLiteral("310-000"));
    set(main, QStringLiteral("DocAmt"), QStringLiteral("500"));

    // Spread 500 over the rows as the automatic mode does.
    double rest = 500;
    for (ko.First(); !ko.Eof(); ko.Next()) {
        ko.Edit();
        const double open = ko.FindField(QStringLiteral("Outstanding")).AsFloat();
        // Takes the smaller of what is left and what is open: min(500, 200) = 200, min(300, 200) =
        // 200, min(100, 200) = 100, which leaves a rest of 0.
        const double take = std::min(rest, open);
        ko.FindField(QStringLiteral("KOAmt")).SetValue(take);
        ko.FindField(QStringLiteral("KnockOff")).SetAsString(QStringLiteral("T"));
        rest -= take;
        ko.Post();
    }
    pm->Save();
    EXPECT_DOUBLE_EQ(outstanding(invoices[0]), 0);
    EXPECT_DOUBLE_EQ(outstanding(invoices[1]), 0);
    // The last invoice was only partly paid: 200 - 100 = 100.
    EXPECT_DOUBLE_EQ(outstanding(invoices[2]), 100);
    // All of the 500 was spread over the invoices, so nothing stays unapplied.
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT UNAPPLIEDAMT FROM AR_PM WHERE DOCNO='%1'").arg(docNo)).toDouble(), 0);
    // A customer payment also gets a cash book row, with the same number and type PM.
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT DocNO FROM GL_CB WHERE DocNo='%1' AND DocType='PM'").arg(docNo)), docNo);
    pm->Close();

    // Opened again, the rows show what this payment knocked off.
    pm->Params().Find(QStringLiteral("Dockey")).SetAsString(pm->FindKeyByRef(QStringLiteral("DocNo"), docNo).toString());
    pm->Open();
    // Locate on two fields takes an array with one value per field, in the order of the names in
    // "DocType;DocNo".
    KxVariantArray key = server->CreateOleVariantArray(2);
    key.SetItem(0, QStringLiteral("IV"));
    key.SetItem(1, invoices[0]);
    ASSERT_TRUE(ko.Locate(QStringLiteral("DocType;DocNo"), key.AsOleVariant(), false, false));
    EXPECT_DOUBLE_EQ(ko.FindField(QStringLiteral("KOAmt")).AsFloat(), 200);
    // The invoice itself has 0 outstanding now, but the row shows 200: what this payment took is
    // counted as open to it again. Without that, saving the payment once more would look like
    // knocking off more than is open.
    EXPECT_DOUBLE_EQ(ko.FindField(QStringLiteral("Outstanding")).AsFloat(), 200);
    key.SetItem(1, invoices[0].toLower());
    EXPECT_FALSE(ko.Locate(QStringLiteral("DocType;DocNo"), key.AsOleVariant(), false, false)) << "Locate is case-sensitive";

    // The invoice cannot go while the payment knocks it off.
    auto iv = server->BizObjects().Find(QStringLiteral("SL_IV"));
    iv->Params().Find(QStringLiteral("DocKey")).SetValue(iv->FindKeyByRef(QStringLiteral("DocNo"), invoices[0]));
    iv->Open();
    // The refusal must come before anything is changed, so the figure checked next is still 0.
    EXPECT_THROW(iv->Delete(), AppError);
    EXPECT_DOUBLE_EQ(outstanding(invoices[0]), 0);

    // Delete acts on the document opened above. The invoices go from 0, 0 and 100 back to 200
    // each, and the cash book row goes as well.
    pm->Delete();
    for (const QString &invoice : invoices)
        EXPECT_DOUBLE_EQ(outstanding(invoice), 200);
    EXPECT_TRUE(query(*server, QStringLiteral("SELECT * FROM GL_CB WHERE DocNo='%1'").arg(docNo))->isEmpty());
}

// Puts a valid row before an invalid one, so that a Save which stored rows as it went would be
// caught.
TEST_F(Behaviours, KnockOffAboveOutstandingIsRefusedAndWritesNothing)
{
    QString customer;
    const QStringList invoices = threeInvoices(&customer);
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("PM-"));
    auto pm = Postings::newRecord(*server, QStringLiteral("AR_PM"), docNo, QStringLiteral("20/01/2025"), customer);
    KxDataSet &main = Postings::mainSet(*pm);
    set(main, QStringLiteral("DocAmt"), QStringLiteral("300"));
    KxDataSet &ko = pm->DataSets().Find(QStringLiteral("cdsKnockOff"));
    ko.First();
    ko.Edit();
    // 100 of 200 is allowed by itself; this is the row that must leave no trace.
    ko.FindField(QStringLiteral("KOAmt")).SetAsString(QStringLiteral("100"));
    ko.FindField(QStringLiteral("KnockOff")).SetAsString(QStringLiteral("T"));
    ko.Next();
    ko.Edit();
    // One cent more than the 200 this invoice has open.
    ko.FindField(QStringLiteral("KOAmt")).SetAsString(QStringLiteral("200.01"));
    ko.FindField(QStringLiteral("KnockOff")).SetAsString(QStringLiteral("T"));
    ko.Post();
    EXPECT_THROW(pm->Save(), AppError);
    // The first invoice keeps its full 200, and neither the payment nor its cash book row exists:
    // Save stores all of it or nothing.
    EXPECT_DOUBLE_EQ(outstanding(invoices[0]), 200);
    EXPECT_TRUE(query(*server, QStringLiteral("SELECT * FROM AR_PM WHERE DOCNO='%1'").arg(docNo))->isEmpty());
    EXPECT_TRUE(query(*server, QStringLiteral("SELECT * FROM GL_CB WHERE DOCNO='%1'").arg(docNo))->isEmpty());
}

// Knocks an invoice off with a credit note that is already stored, using AR_CN_KO instead of the
// object that made the note.
TEST_F(Behaviours, CreditNoteKnockOffOnAnExistingNote)
{
    QString customer;
    const QStringList invoices = threeInvoices(&customer);
    const QString item = Postings::item(*server);
    // Made as a sales credit note, and found below in the customer ledger under the same number.
    const QString cn = Postings::document(*server, QStringLiteral("SL_CN"), customer, {{item, 1, 50}});
    auto note = server->BizObjects().Find(QStringLiteral("AR_CN_KO"));
    note->Params().Find(QStringLiteral("Dockey")).SetAsString(note->FindKeyByRef(QStringLiteral("DocNo"), cn).toString());
    note->Open();
    // An opened document needs Edit before its sets are changed, where a new one starts with New.
    note->Edit();
    // The caller writes the unapplied amount itself: the whole 50 goes on one invoice, so 0
    // remains.
    note->DataSets().Find(QStringLiteral("MainDataSet")).FindField(QStringLiteral("UNAPPLIEDAMT")).SetAsString(QStringLiteral("0"));
    KxDataSet &ko = note->DataSets().Find(QStringLiteral("cdsKnockOff"));
    KxVariantArray key = server->CreateOleVariantArray(2);
    key.SetItem(0, QStringLiteral("IV"));
    // The second invoice is chosen, not the first, to show that the row found by Locate is the one
    // that is knocked off.
    key.SetItem(1, invoices[1]);
    ASSERT_TRUE(ko.Locate(QStringLiteral("DocType;DocNo"), key.AsOleVariant(), false, false));
    ko.Edit();
    ko.FindField(QStringLiteral("KOAmt")).SetValue(50.0);
    ko.FindField(QStringLiteral("KnockOff")).SetAsString(QStringLiteral("T"));
    ko.Post();
    note->Save();
    // 200 - 50 = 150.
    EXPECT_DOUBLE_EQ(outstanding(invoices[1]), 150);
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT UNAPPLIEDAMT FROM AR_CN WHERE DOCNO='%1'").arg(cn)).toDouble(), 0);
}

TEST_F(Behaviours, RefundUsesUpWhatACreditNoteLeftUnapplied)
{
    const QString customer = Postings::customer(*server);
    const QString item = Postings::item(*server);
    const QString cn = Postings::document(*server, QStringLiteral("SL_CN"), customer, {{item, 1, 80}});
    // A new credit note is unapplied in full.
    EXPECT_DOUBLE_EQ(scalar(*server, QStringLiteral("SELECT UNAPPLIEDAMT FROM AR_CN WHERE DOCNO='%1'").arg(cn)).toDouble(), 80);
    // "<<New>>" asks for a number to be given on Save, so the number must be read from the main
    // set afterwards.
    auto cf = Postings::newRecord(*server, QStringLiteral("AR_CF"), QStringLiteral("<<New>>"), QStringLiteral("01/06/2025"), customer);
    KxDataSet &main = Postings::mainSet(*cf);
    set(main, QStringLiteral("DocAmt"), QStringLiteral("30"));
    KxDataSet &ko = cf->DataSets().Find(QStringLiteral("cdsKnockOff"));
    KxVariantArray key = server->CreateOleVariantArray(2);
    // For a refund the knock-off rows hold credit notes, so the type to look for is CN and not IV.
    key.SetItem(0, QStringLiteral("CN"));
    key.SetItem(1, cn);
    ASSERT_TRUE(ko.Locate(QStringLiteral("DocType;DocNo"), key.AsOleVariant(), false, false));
    ko.Edit();
    ko.FindField(QStringLiteral("KOAmt")).SetValue(30.0);
    ko.FindField(QStringLiteral("KnockOff")).SetAsString(QStringLiteral("T"));
    ko.Post();
    cf->Save();
    EXPECT_TRUE(get(main, QStringLiteral("DocNo")).startsWith(QLatin1String("CF-")));
    // 80 - 30 = 50: the refund draws on the credit note as an invoice knock-off would.
    EXPECT_DOUBLE_EQ(scalar(*server, QStringLiteral("SELECT UNAPPLIEDAMT FROM AR_CN WHERE DOCNO='%1'").arg(cn)).toDouble(), 50);
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT DOCTYPE FROM GL_CB WHERE DOCNO='%1'").arg(get(main, QStringLiteral("DocNo")))), QStringLiteral("CF"));
}

TEST_F(Behaviours, SupplierPaymentKnocksOffPurchaseInvoices)
{
    const QString supplier = Postings::supplier(*server);
    const QString item = Postings::item(*server);
    const QString pi = Postings::document(*server, QStringLiteral("PH_PI"), supplier, {{item, 1, 70}});
    auto sp = Postings::newRecord(*server, QStringLiteral("AP_SP"), TestCompany::uniqueCode(QStringLiteral("SP-")), QStringLiteral("01/06/2025"), supplier);
    KxDataSet &main = Postings::mainSet(*sp);
    set(main, QStringLiteral("DocAmt"), QStringLiteral("70"));
    KxDataSet &ko = sp->DataSets().Find(QStringLiteral("cdsKnockOff"));
    // The supplier is new, so its single purchase invoice is the only row.
    ASSERT_EQ(ko.RecordCount(), 1);
    // The row carries the supplier ledger's short type, PI, although the invoice was made as
    // PH_PI.
    EXPECT_EQ(get(ko, QStringLiteral("DocType")), QStringLiteral("PI"));
    ko.Edit();
    // Copies the open amount from the same row, here 70, so the invoice ends at exactly 0.
    ko.FindField(QStringLiteral("KOAmt")).SetValue(ko.FindField(QStringLiteral("Outstanding")).Value());
    ko.FindField(QStringLiteral("KnockOff")).SetAsString(QStringLiteral("T"));
    ko.Post();
    sp->Save();
    EXPECT_DOUBLE_EQ(scalar(*server, QStringLiteral("SELECT OUTSTANDING FROM AP_PI WHERE DOCNO='%1'").arg(pi)).toDouble(), 0);
}

// Takes parts of one deposit back in two ways, each through a business object of its own that adds
// a line to the deposit.
TEST_F(Behaviours, DepositRefundAndForfeitReduceWhatIsUnapplied)
{
    const QString customer = Postings::customer(*server);
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("DP-"));
    auto dp = Postings::newRecord(*server, QStringLiteral("AR_DP"), docNo, QStringLiteral("01/03/2025"), customer);
    KxDataSet &main = Postings::mainSet(*dp);
    set(main, QStringLiteral("PaymentMethod"), QStringLiteral("320-000"));
    set(main, QStringLiteral("PaymentAmount"), QStringLiteral("1000"));
    dp->Save();
    // The lines refer to the deposit by key, so it has to be saved before they can be made.
    const QString key = dp->FindKeyByRef(QStringLiteral("DocNo"), docNo).toString();
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT DocNO FROM GL_CB WHERE DocNo='%1' AND DocType='DP'").arg(docNo)), docNo);

    // Both lines carry 100 as payment amount and 300 as amount, and the result is 1000 - 100 - 300
    // = 600. Using the same field for both would leave 800 or 400.
    for (const char *kind : {"AR_DPDTL_REFUND", "AR_DPDTL_FORFEIT"}) {
        auto line = server->BizObjects().Find(QLatin1String(kind));
        line->New();
        KxDataSet &row = line->DataSets().Find(QStringLiteral("MainDataSet"));
        set(row, QStringLiteral("DocKey"), key);
        set(row, QStringLiteral("DocDate"), QStringLiteral("02/03/2025"));
        set(row, QStringLiteral("PaymentAmount"), QStringLiteral("100"));
        set(row, QStringLiteral("Amount"), QStringLiteral("300"));
        line->Save();
        // Only the key was given; the line gets the deposit's number from it.
        EXPECT_EQ(get(row, QStringLiteral("DocNo")), docNo);
    }
    // A refund takes its payment amount, a forfeit its amount.
    EXPECT_DOUBLE_EQ(scalar(*server, QStringLiteral("SELECT UNAPPLIEDAMT FROM AR_DP WHERE DOCKEY=%1").arg(key)).toDouble(), 600);
    // Both kinds are stored in AR_DPDTL and told apart by TRANSTYPE.
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COUNT(*) FROM AR_DPDTL WHERE DOCKEY=%1 AND TRANSTYPE='REFUND'").arg(key)), QStringLiteral("1"));

    // A line whose key belongs to no deposit must be refused.
    auto orphan = server->BizObjects().Find(QStringLiteral("AR_DPDTL_REFUND"));
    orphan->New();
    set(orphan->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("DocKey"), QStringLiteral("999999"));
    EXPECT_THROW(orphan->Save(), AppError);
}

// An invoice line that names its source line lowers what the delivery order still has open, and
// deleting the invoice gives the quantity back.
TEST_F(Behaviours, TransferredLinesLowerTheOutstandingQuantity)
{
    const QString customer = Postings::customer(*server);
    const QString item = Postings::item(*server);
    const QString order = Postings::document(*server, QStringLiteral("SL_DO"), customer, {{item, 10, 100}});
    // Lists the order's first line with its open quantity, which is Qty less the sum of its
    // transfers in ST_XTRANS. The left join keeps a line without transfers; its sum is Null, so
    // COALESCE falls back to the full Qty. HAVING drops lines with nothing left. The same text
    // runs before, after and once more after the deletion.
    const QString source = QStringLiteral(
        "SELECT Dockey, DocNo,Code, CompanyName, NSeq, Seq, DtlKey, ItemCode, ItemDesc, Qty, UOM, UnitPrice, Disc, Amount, COALESCE(Sum(XFQty),0) XFQty, "
        "COALESCE((Qty-Sum(XFQty)), Qty) OSQty FROM ( SELECT * FROM ( WITH DOC_SEQ AS (SELECT row_number() OVER (PARTITION BY Dockey ORDER BY Dockey, Seq) AS SEQ,"
        "                  DTLKEY FROM SL_DODTL) SELECT A.Dockey, A.DocNo, A.Code, A.CompanyName, B.DtlKey, D.Seq NSeq, B.Seq, B.ItemCode, B.Description ItemDesc, "
        "B.Qty, B.UOM, B.UnitPrice, B.Disc, B.Amount, C.Qty XFQty FROM SL_DO A INNER JOIN SL_DODTL B ON (A.DOCKEY=B.DOCKEY) INNER JOIN DOC_SEQ D ON (B.DTLKEY=D.DTLKEY) "
        "LEFT JOIN ST_XTRANS C ON (A.DOCKEY=C.FROMDOCKEY AND B.DTLKEY=C.FROMDTLKEY                           AND C.FROMDOCTYPE='DO') WHERE A.DOCNO='%1'"
        "AND A.CANCELLED='F' AND B.TRANSFERABLE='T' AND D.SEQ=1) ) GROUP BY Dockey, DocNo, Code, CompanyName, NSeq, Seq, Dtlkey, ItemCode, ItemDesc, Qty, UOM, "
        "UnitPrice, Disc, Amount HAVING COALESCE((Qty-Sum(XFQty)), Qty) >0 ").arg(order);
    auto before = query(*server, source);
    ASSERT_EQ(before->recordCount(), 1);
    // No transfer yet, so the whole quantity of 10 is open.
    EXPECT_DOUBLE_EQ(before->value(QStringLiteral("OSQTY")).toDouble(), 10);

    const QString docNo = TestCompany::uniqueCode(QStringLiteral("IVT-"));
    auto iv = Postings::newRecord(*server, QStringLiteral("SL_IV"), docNo, QStringLiteral("05/02/2025"), customer);
    KxDataSet &lines = iv->DataSets().Find(QStringLiteral("cdsDocDetail"));
    // The three From fields tie this line to the order line it takes 4 from: document type,
    // document key and line key.
    lines.Append();
    set(lines, QStringLiteral("ItemCode"), item);
    set(lines, QStringLiteral("Qty"), QStringLiteral("4"));
    set(lines, QStringLiteral("FromDocType"), QStringLiteral("DO"));
    set(lines, QStringLiteral("FromDocKey"), before->asString(QStringLiteral("DOCKEY")));
    set(lines, QStringLiteral("FromDtlKey"), before->asString(QStringLiteral("DTLKEY")));
    lines.Post();
    // The second line has no From fields, so it must not count as a transfer.
    lines.Append();
    set(lines, QStringLiteral("ItemCode"), item);
    set(lines, QStringLiteral("Description"), QStringLiteral("not transferred"));
    lines.Post();
    // Moves off the last line on purpose; otherwise the check after Save could not tell whether
    // Save set the position.
    lines.First();
    iv->Save();
    // Save leaves the lines on the last one, whichever of them transfer.
    EXPECT_EQ(get(lines, QStringLiteral("Description")), QStringLiteral("not transferred"));
    auto after = query(*server, source);
    ASSERT_EQ(after->recordCount(), 1);
    // 10 - 4 = 6.
    EXPECT_DOUBLE_EQ(after->value(QStringLiteral("OSQTY")).toDouble(), 6);

    // Delete works right after Save, without opening the invoice again, and has to remove its
    // transfers too.
    iv->Delete();
    EXPECT_DOUBLE_EQ(query(*server, source)->value(QStringLiteral("OSQTY")).toDouble(), 10);
}

TEST_F(Behaviours, AssemblyLinesComeFromTheBillOfMaterials)
{
    const QString partA = Postings::item(*server);
    const QString partB = Postings::item(*server);
    // A product whose bill of materials lists the two parts.
    const QString product = Postings::item(*server, {partA, partB});
    auto as = Postings::newRecord(*server, QStringLiteral("ST_AS"), QStringLiteral("<<New>>"), QStringLiteral("05/02/2025"));
    KxDataSet &main = Postings::mainSet(*as);
    set(main, QStringLiteral("ItemCode"), product);
    set(main, QStringLiteral("Qty"), QStringLiteral("3"));
    KxDataSet &lines = as->DataSets().Find(QStringLiteral("cdsDocDetail"));
    // Setting the product and the quantity on the header has already filled the lines, before any
    // Save.
    ASSERT_EQ(lines.RecordCount(), 2);
    lines.First();
    EXPECT_EQ(get(lines, QStringLiteral("ItemCode")), partA);
    // Three products need 6 of the first part, which is 2 for each product.
    EXPECT_DOUBLE_EQ(lines.FindField(QStringLiteral("Qty")).AsFloat(), 6);
    as->Save();
    const QString docNo = get(main, QStringLiteral("DocNo"));
    EXPECT_TRUE(docNo.startsWith(QLatin1String("AS-")));
    // The generated lines are stored with the header, not just shown in the set.
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COUNT(*) FROM ST_ASDTL D JOIN ST_AS H ON H.DOCKEY=D.DOCKEY WHERE H.DOCNO='%1'").arg(docNo)),
              QStringLiteral("2"));
}

// Writing the tax-inclusive flag works the tax out again, but not between DisableControls and
// EnableControls. A caller that has a tax amount of its own relies on this to keep it.
TEST_F(Behaviours, TaxInclusiveRecalculatesOnlyWhileControlsAreEnabled)
{
    auto iv = server->BizObjects().Find(QStringLiteral("SL_IV"));
    iv->New();
    KxDataSet &lines = iv->DataSets().Find(QStringLiteral("cdsDocDetail"));
    lines.Append();
    set(lines, QStringLiteral("Tax"), QStringLiteral("SR"));
    set(lines, QStringLiteral("TaxInclusive"), QStringLiteral("0"));
    set(lines, QStringLiteral("Amount"), QStringLiteral("106"));
    set(lines, QStringLiteral("TaxAmt"), QStringLiteral("1.23"));
    // With controls disabled the flag is stored and the tax of 1.23 stays, although it fits
    // neither way of reckoning.
    lines.DisableControls();
    set(lines, QStringLiteral("TAXINCLUSIVE"), QStringLiteral("1"));
    // Enabling the controls does not catch up on the skipped calculation.
    lines.EnableControls();
    EXPECT_EQ(get(lines, QStringLiteral("TaxAmt")), QStringLiteral("1.23"));
    set(lines, QStringLiteral("TaxInclusive"), QStringLiteral("1"));
    // The flag was already 1, so it is the writing of it that triggers the calculation, not a
    // change of value. Of 106 with 6 percent tax included, 6 is tax.
    EXPECT_EQ(get(lines, QStringLiteral("TaxAmt")), QStringLiteral("6"));
    set(lines, QStringLiteral("TaxInclusive"), QStringLiteral("0"));
    // With the tax on top it is 6 percent of 106, which is 6.36.
    EXPECT_EQ(get(lines, QStringLiteral("TaxAmt")), QStringLiteral("6.36"));
}

// Lines written as the document window writes them: tax code, tax-inclusive flag, unit price,
// discount, then amount and tax amount only when given, the flag switched on last.
TEST_F(Behaviours, ALineWithoutAnAmountIsWorkedOutFromQuantityPriceAndDiscount)
{
    // An empty text means that the file gave no such value. The filling loop then leaves the field
    // alone, except for the discount, which is written even when empty.
    struct Line
    {
        const char *name;
        QString qty, price, disc, amount, tax, inclusive, taxAmt;
        QString expectedAmount, expectedTax; // empty: Null
    };
    // Discounts apply from left to right: "10% + 5" on 200 gives 180, then 175, while a plain
    // "5.50" comes off the line total, 100 - 5.50 = 94.50. A given amount wins over the calculated
    // one, 80 instead of 90, and so does a given tax, 5 instead of 6. Without a price both results
    // stay Null, not 0.
    const Line lines[] = {
        {"price_only", "2", "50", "", "", "", "", "", "100.00", "0.00"},
        {"percent", "3", "10", "10%", "", "", "", "", "27.00", "0.00"},
        {"chain", "1", "200", "10% + 5", "", "", "", "", "175.00", "0.00"},
        {"amount_discount", "4", "25", "5.50", "", "", "", "", "94.50", "0.00"},
        {"given_amount", "2", "50", "10%", "80", "", "", "", "80.00", "0.00"},
        {"taxed", "2", "50", "", "", "SR", "", "", "100.00", "6.00"},
        {"taxed_inclusive", "1", "106", "", "", "SR", "1", "", "106.00", "6.00"},
        {"given_tax", "1", "100", "", "", "SR", "", "5", "100.00", "5.00"},
        {"no_price", "7", "", "", "", "", "", "", "", ""},
    };
    const QString customer = Postings::customer(*server);
    const QString item = Postings::item(*server);
    const QString number = TestCompany::uniqueCode(QStringLiteral("IV-"));
    auto iv = Postings::newRecord(*server, QStringLiteral("SL_IV"), number, QStringLiteral("15/01/2025"), customer);
    KxDataSet &detail = iv->DataSets().Find(QStringLiteral("cdsDocDetail"));
    // Numbers the lines from 1 in table order; the query sorts by it, so result row n belongs to
    // lines[n].
    int seq = 0;
    for (const Line &line : lines) {
        detail.Append();
        set(detail, QStringLiteral("Seq"), QString::number(++seq));
        set(detail, QStringLiteral("ItemCode"), item);
        set(detail, QStringLiteral("Qty"), line.qty);
        // The flag is set to 0 together with the tax code, so a line counts as tax on top unless
        // its entry switches the flag on below.
        if (!line.tax.isEmpty()) {
            set(detail, QStringLiteral("Tax"), line.tax);
            detail.FindField(QStringLiteral("TaxInclusive")).SetValue(0);
        }
        // The price stays Null when none is given, which is what keeps the amount Null in the last
        // entry.
        if (!line.price.isEmpty())
            set(detail, QStringLiteral("UnitPrice"), line.price);
        set(detail, QStringLiteral("Disc"), line.disc);
        if (!line.amount.isEmpty())
            set(detail, QStringLiteral("Amount"), line.amount);
        if (!line.taxAmt.isEmpty())
            set(detail, QStringLiteral("TaxAmt"), line.taxAmt);
        // Comes after the amounts, because writing the flag works the tax out from what the line
        // holds by then.
        if (!line.inclusive.isEmpty())
            set(detail, QStringLiteral("TaxInclusive"), line.inclusive);
        detail.Post();
    }
    // Save is where missing amounts are worked out; posting a line leaves them empty.
    iv->Save();
    iv->Close();
    auto rows = query(*server, QStringLiteral("SELECT D.AMOUNT, D.TAXAMT FROM SL_IVDTL D JOIN SL_IV M ON M.DOCKEY = D.DOCKEY "
                                              "WHERE M.DOCNO = '%1' ORDER BY D.SEQ")
                                   .arg(number));
    // Must stop the test on a mismatch, as the loop below uses the row number as an index into
    // lines.
    ASSERT_EQ(rows->recordCount(), int(std::size(lines)));
    for (int row = 0; row < rows->recordCount(); ++row) {
        SCOPED_TRACE(lines[row].name);
        // Turns Null into an empty text and numbers into two decimals, so that a missing amount
        // cannot pass for 0.00.
        const auto money = [&](int field) {
            const QVariant value = rows->cell(row, field);
            return value.isNull() ? QString() : QString::number(value.toDouble(), 'f', 2);
        };
        EXPECT_EQ(money(0), lines[row].expectedAmount);
        EXPECT_EQ(money(1), lines[row].expectedTax);
    }
    // The lines' amounts, with the tax that is not inclusive: 100 + 27 + 175 + 94.50 + 80 + 106 + 106 + 105.
    for (const char *table : {"SL_IV", "AR_IV"})
        EXPECT_DOUBLE_EQ(scalar(*server, QStringLiteral("SELECT DOCAMT FROM %1 WHERE DOCNO = '%2'").arg(QLatin1String(table), number)).toDouble(), 793.5);
}

TEST_F(Behaviours, ADiscountThatIsNoAmountNorPercentageRefusesTheSave)
{
    const QString number = TestCompany::uniqueCode(QStringLiteral("IV-"));
    auto iv = Postings::newRecord(*server, QStringLiteral("SL_IV"), number, QStringLiteral("15/01/2025"), Postings::customer(*server));
    KxDataSet &detail = iv->DataSets().Find(QStringLiteral("cdsDocDetail"));
    const QString item = Postings::item(*server);
    // The first discount is valid, so the message has to point at row 2 and quote the text it
    // could not read.
    for (const char *disc : {"10%", "ten"}) {
        detail.Append();
        set(detail, QStringLiteral("ItemCode"), item);
        set(detail, QStringLiteral("Qty"), QStringLiteral("1"));
        set(detail, QStringLiteral("UnitPrice"), QStringLiteral("10"));
        set(detail, QStringLiteral("Disc"), QLatin1String(disc));
        detail.Post();
    }
    try {
        iv->Save();
        FAIL() << "saved";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("row 2: DISC \"ten\""))) << error.message().toStdString();
    }
    // Even the valid first line has no amount afterwards, though 10 less 10% would give 9: a bad
    // line stops the results from being written to any of them.
    detail.First();
    EXPECT_EQ(get(detail, QStringLiteral("Amount")), QString()) << "a refused Save leaves the lines as they were";
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COUNT(*) FROM SL_IV WHERE DOCNO = '%1'").arg(number)), QStringLiteral("0"));
    iv->Close();
}

// Saves a payment voucher and a journal. They take different routes: the voucher goes to the
// shared cash book table, where DOCTYPE marks it, and the journal has its own numbers beginning
// with JE-.
TEST_F(Behaviours, CashBookAndJournalDocuments)
{
    auto pv = Postings::newRecord(*server, QStringLiteral("GL_PV"), QStringLiteral("<<New>>"), QStringLiteral("10/06/2025"));
    KxDataSet &main = Postings::mainSet(*pv);
    set(main, QStringLiteral("PaymentMethod"), QStringLiteral("320-000"));
    KxDataSet &lines = pv->DataSets().Find(QStringLiteral("cdsDocDetail"));
    lines.Append();
    set(lines, QStringLiteral("Code"), QStringLiteral("900-000"));
    set(lines, QStringLiteral("Amount"), QStringLiteral("50"));
    lines.Post();
    pv->Save();
    const QString docNo = get(main, QStringLiteral("DocNo"));
    EXPECT_TRUE(docNo.startsWith(QLatin1String("PV-")));
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT DOCTYPE FROM GL_CB WHERE DOCNO='%1'").arg(docNo)), QStringLiteral("PV"));
    // The total was never set on the header; it comes from the single line of 50.
    EXPECT_DOUBLE_EQ(scalar(*server, QStringLiteral("SELECT DOCAMT FROM GL_CB WHERE DOCNO='%1'").arg(docNo)).toDouble(), 50);
    // A receipt does not see payment vouchers.
    EXPECT_TRUE(server->BizObjects().Find(QStringLiteral("GL_OR"))->FindKeyByRef(QStringLiteral("DocNo"), docNo).isNull());

    auto je = Postings::newRecord(*server, QStringLiteral("GL_JE"), QStringLiteral("<<New>>"), QStringLiteral("10/06/2025"));
    KxDataSet &head = Postings::mainSet(*je);
    KxDataSet &entries = je->DataSets().Find(QStringLiteral("cdsDocDetail"));
    // Debit 10 on one account and credit 10 on the other, so the journal balances.
    for (const auto &[account, dr, cr] : {std::tuple{"900-000", "10", "0"}, std::tuple{"320-000", "0", "10"}}) {
        entries.Append();
        set(entries, QStringLiteral("Code"), QLatin1String(account));
        set(entries, QStringLiteral("DR"), QLatin1String(dr));
        set(entries, QStringLiteral("CR"), QLatin1String(cr));
        entries.Post();
    }
    je->Save();
    EXPECT_TRUE(get(head, QStringLiteral("DocNo")).startsWith(QLatin1String("JE-")));
    // The saved journal is still at hand, so a line with the code 999-999 can be added directly;
    // the second Save must refuse it.
    entries.Append();
    set(entries, QStringLiteral("Code"), QStringLiteral("999-999"));
    entries.Post();
    EXPECT_THROW(je->Save(), AppError);
}

TEST_F(Behaviours, NewGeneralLedgerAccountUnderARoot)
{
    // The root accounts have codes in underscores. The new account needs the root's key as its
    // parent, not its code.
    const QString root = scalar(*server, QStringLiteral("SELECT Dockey FROM GL_ACC WHERE CODE='_CA_'"));
    ASSERT_FALSE(root.isEmpty());
    auto acc = server->BizObjects().Find(QStringLiteral("GL_ACC"));
    acc->New();
    KxDataSet &main = acc->DataSets().Find(QStringLiteral("MainDataSet"));
    // -1 stands in for a key not yet known. The check at the end wants a stored key above 0, so
    // Save must replace it.
    main.FindField(QStringLiteral("DocKey")).SetValue(-1);
    const QString code = TestCompany::uniqueCode(QStringLiteral("1"));
    set(main, QStringLiteral("Code"), code);
    set(main, QStringLiteral("Description"), QStringLiteral("Petty cash"));
    set(main, QStringLiteral("AccType"), QStringLiteral("CA"));
    main.FindField(QStringLiteral("Parent")).SetValue(root);
    set(main, QStringLiteral("SpecialAccType"), QStringLiteral(" "));
    acc->Save();
    // Finds accounts that can be posted to: not a root (Parent -1), without children (no row B)
    // and of no excluded special type. The blank special type set above matters here, because in
    // SQL a Null compared with NOT IN is not true and the account would be left out.
    const QString postable = QStringLiteral(
        "SELECT A.Dockey, A.Parent, A.Code, A.Description, A.SpecialAccType FROM GL_ACC A  LEFT OUTER JOIN GL_ACC B ON (A.Dockey=B.Parent) "
        "WHERE A.Parent<>-1 AND B.Dockey IS NULL AND A.SpecialAccType NOT IN('DC', 'CC', 'DR', 'CR', 'BS', 'OS', 'CS') AND A.CODE='%1'");
    EXPECT_EQ(query(*server, postable.arg(code))->recordCount(), 1);
    // An account can exist and still not qualify; this one is kept out by the same conditions.
    EXPECT_EQ(query(*server, postable.arg(QStringLiteral("300-000")))->recordCount(), 0);
    EXPECT_GT(scalar(*server, QStringLiteral("SELECT DOCKEY FROM GL_ACC WHERE CODE='%1'").arg(code)).toLongLong(), 0);

    acc->New();
    main.FindField(QStringLiteral("DocKey")).SetValue(-1);
    set(main, QStringLiteral("Code"), TestCompany::uniqueCode(QStringLiteral("1")));
    // A parent key that belongs to no account must stop the Save, or the account would hang
    // outside the tree.
    main.FindField(QStringLiteral("Parent")).SetValue(987654);
    EXPECT_THROW(acc->Save(), AppError);
}

} // namespace

namespace {

// What a document has outstanding or unapplied agrees with the knock-offs made from it and on it,
// after payments, credit notes and refunds knock off, after one is saved again and after one is
// deleted: invoices and debit notes owe their amount less what was paid on them, credit notes
// and payments keep unapplied (and a credit note outstanding) their amount less what they
// knocked off and what refunds drew on them.
class KnockOffFigures : public Behaviours, public ::testing::WithParamInterface<const char *>
{
protected:
    // The parameter, AR or AP, is the prefix of both the business objects and the tables, so one
    // test body serves both ledgers.
    QString ledger() const { return QLatin1String(GetParam()); }
    bool customers() const { return ledger() == QLatin1String("AR"); }

    // Saves a payment, credit note or refund with knock-offs (type, number, amount) and returns
    // its number; a number given opens that document instead.
    QString knockOff(const QString &bizType, const QString &code, const QString &amount, const QList<std::tuple<QString, QString, double>> &rows,
                     const QString &existing = QString())
    {
        auto doc = server->BizObjects().Find(bizType);
        KxDataSet &main = doc->DataSets().Find(QStringLiteral("MainDataSet"));
        // The code and the amount are used only for a new document; an existing one keeps its own.
        if (existing.isEmpty()) {
            // The number begins with the last two letters of the kind, so AR_PM gives "PM-". Code
            // is set first because it fills the knock-off rows used below.
            doc->New();
            set(main, QStringLiteral("Code"), code);
            set(main, QStringLiteral("DocNo"), TestCompany::uniqueCode(bizType.right(2) + QLatin1Char('-')));
            set(main, QStringLiteral("DocDate"), QStringLiteral("01/06/2025"));
            set(main, QStringLiteral("DocAmt"), amount);
        } else {
            doc->Params().Find(QStringLiteral("Dockey")).SetAsString(doc->FindKeyByRef(QStringLiteral("DocNo"), existing).toString());
            doc->Open();
            doc->Edit();
        }
        KxDataSet &ko = doc->DataSets().Find(QStringLiteral("cdsKnockOff"));
        // Only the listed rows are touched. With an empty list the document is simply saved again
        // and must keep the knock-offs it has.
        for (const auto &[type, docNo, koAmount] : rows) {
            KxVariantArray key = server->CreateOleVariantArray(2);
            key.SetItem(0, type);
            key.SetItem(1, docNo);
            // EXPECT and not ASSERT, because ASSERT can only be used in functions that return
            // nothing.
            EXPECT_TRUE(ko.Locate(QStringLiteral("DocType;DocNo"), key.AsOleVariant(), false, false)) << docNo.toStdString();
            ko.Edit();
            // This is the new total for the row, not an addition: 150 followed by 100 leaves 100
            // knocked off.
            ko.FindField(QStringLiteral("KOAmt")).SetValue(koAmount);
            ko.FindField(QStringLiteral("KnockOff")).SetAsString(QStringLiteral("T"));
            ko.Post();
        }
        const QString docNo = get(main, QStringLiteral("DocNo"));
        doc->Save();
        doc->Close();
        return docNo;
    }

    // The company's documents whose figures disagree with their knock-offs, as "table docNo".
    QStringList disagreements(const QString &code)
    {
        const QString l = ledger();
        // Sums the knock-offs of the outer row d. The second and third places choose the side:
        // KNOCKOFFDOCKEY with DOCTYPE for what was knocked off on the document, FROMDOCKEY with
        // FROMDOCTYPE for what it knocked off itself. COALESCE makes a document without knock-offs
        // count as 0.
        const QString knockOffs = QStringLiteral("(SELECT COALESCE(SUM(k.KOAMT), 0) FROM %1_KNOCKOFF k WHERE k.%2 = d.DOCKEY AND k.%3 = '%4')");
        QStringList found;
        // The condition describes a wrong row, so an empty result means that the figures agree. It
        // is put in brackets since it can contain OR, which would otherwise escape the filter on
        // the company.
        const auto ask = [&](const QString &type, const QString &wrong) {
            const QString sql = QStringLiteral("SELECT DOCNO FROM %1_%2 d WHERE CODE = '%3' AND (%4)").arg(l, type, code, wrong);
            auto rows = query(*server, sql);
            for (rows->first(); !rows->eof(); rows->next())
                found << type + QLatin1Char(' ') + rows->asString(0);
        };
        const QStringList owing = customers() ? QStringList {QStringLiteral("IV"), QStringLiteral("DN")} : QStringList {QStringLiteral("PI"), QStringLiteral("SD")};
        // Two rules per document: outstanding is the amount less the paid part, and the paid part
        // equals the knock-offs on it. An invoice of 200 with 50 paid must show 150 and have rows
        // adding up to 50.
        for (const QString &type : owing)
            ask(type, QStringLiteral("COALESCE(OUTSTANDING, 0) <> COALESCE(DOCAMT, 0) - COALESCE(PAYMENTAMT, 0) OR COALESCE(PAYMENTAMT, 0) <> ")
                          + knockOffs.arg(l, QStringLiteral("KNOCKOFFDOCKEY"), QStringLiteral("DOCTYPE"), type));
        const QStringList open = customers() ? QStringList {QStringLiteral("CN"), QStringLiteral("PM")} : QStringList {QStringLiteral("SC"), QStringLiteral("SP")};
        for (const QString &type : open) {
            // Unapplied is the amount less what the document knocked off and less what refunds
            // drew on it, for example 180 - 100 - 20 = 60.
            QString wrong = QStringLiteral("COALESCE(UNAPPLIEDAMT, 0) <> COALESCE(DOCAMT, 0) - ") + knockOffs.arg(l, QStringLiteral("FROMDOCKEY"), QStringLiteral("FROMDOCTYPE"), type)
                            + QStringLiteral(" - ") + knockOffs.arg(l, QStringLiteral("KNOCKOFFDOCKEY"), QStringLiteral("DOCTYPE"), type);
            // The first type in the list is the credit note, the only one here that also has an
            // outstanding figure to compare.
            if (type == open.first())
                wrong += QStringLiteral(" OR COALESCE(OUTSTANDING, 0) <> COALESCE(UNAPPLIEDAMT, 0)");
            ask(type, wrong);
        }
        return found;
    }
};

// Runs one chain of knock-offs and compares the stored figures with the knock-off rows after each
// step. Each step builds on the balances left by the one before, so the order cannot be changed
// without working the amounts out again.
TEST_P(KnockOffFigures, OutstandingAndUnappliedAgreeWithTheKnockOffs)
{
    const QString code = customers() ? Postings::customer(*server) : Postings::supplier(*server);
    const QString item = Postings::item(*server);
    // Takes the sales kind for customers and the purchase kind for suppliers, with one item at the
    // given price.
    const auto doc = [&](const char *ar, const char *ap, double amount) {
        return Postings::document(*server, QLatin1String(customers() ? ar : ap), code, {{item, 1, amount}});
    };
    const QString invoice = doc("SL_IV", "PH_PI", 200), debitNote = doc("SL_DN", "PH_SD", 100), creditNote = doc("SL_CN", "PH_SC", 150);
    const QString iv = customers() ? QStringLiteral("IV") : QStringLiteral("PI"), dn = customers() ? QStringLiteral("DN") : QStringLiteral("SD");
    const QString cn = customers() ? QStringLiteral("CN") : QStringLiteral("SC"), pm = customers() ? QStringLiteral("PM") : QStringLiteral("SP");
    // Without any knock-offs the figures must agree already, so a later failure belongs to its own
    // step.
    EXPECT_EQ(disagreements(code), QStringList());

    // 120 paid, 50 + 40 used: the payment keeps 30 unapplied, the invoice owes 150 and the debit
    // note 60.
    const QString payment = knockOff(ledger() + QLatin1Char('_') + pm, code, QStringLiteral("120"), {{iv, invoice, 50}, {dn, debitNote, 40}});
    EXPECT_EQ(disagreements(code), QStringList()) << "payment";
    // The credit note's 150 covers exactly what the invoice still owes, so both reach 0.
    knockOff(ledger() + QLatin1Char('_') + cn, code, QString(), {{iv, invoice, 150}}, creditNote);
    EXPECT_EQ(disagreements(code), QStringList()) << "credit note fully knocked off";
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT CAST(OUTSTANDING AS INTEGER) FROM %1_%2 WHERE DOCNO = '%3'").arg(ledger(), cn, creditNote)),
              QStringLiteral("0"));
    // Saving it again with 100 replaces the 150: the invoice owes 50 again and the credit note has
    // 50 left.
    knockOff(ledger() + QLatin1Char('_') + cn, code, QString(), {{iv, invoice, 100}}, creditNote);
    EXPECT_EQ(disagreements(code), QStringList()) << "credit note knocked off again";
    // The refund of 40 draws 20 from the credit note, 50 to 30, and 20 from the payment, 30 to 10.
    const QString refund = knockOff(ledger() + (customers() ? QStringLiteral("_CF") : QStringLiteral("_SF")), code, QStringLiteral("40"),
                                    {{cn, creditNote, 20}, {pm, payment, 20}});
    EXPECT_EQ(disagreements(code), QStringList()) << "refund";
    // Saved without any change. Figures worked out from the document's own knock-offs alone would
    // forget the refund and come out 20 too high.
    knockOff(ledger() + QLatin1Char('_') + pm, code, QString(), {}, payment);
    knockOff(ledger() + QLatin1Char('_') + cn, code, QString(), {}, creditNote);
    EXPECT_EQ(disagreements(code), QStringList()) << "saved again after the refund";

    // The credit note itself replaced with another amount keeps its knock-offs and its refund.
    auto note = server->BizObjects().Find(QLatin1String(customers() ? "SL_CN" : "PH_SC"));
    note->Params().Find(QStringLiteral("Dockey")).SetAsString(note->FindKeyByRef(QStringLiteral("DocNo"), creditNote).toString());
    note->Open();
    note->Edit();
    KxDataSet &lines = note->DataSets().Find(QStringLiteral("cdsDocDetail"));
    lines.First();
    lines.Edit();
    // Raises the note from 150 to 180 while 100 is knocked off and 20 refunded.
    lines.FindField(QStringLiteral("Amount")).SetValue(180.0);
    lines.Post();
    note->Save();
    note->Close();
    EXPECT_EQ(disagreements(code), QStringList()) << "credit note replaced";
    // Reads amount and unapplied as one text: 180, and 180 - 100 - 20 = 60.
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT CAST(DOCAMT AS INTEGER) || ' ' || CAST(UNAPPLIEDAMT AS INTEGER) FROM %1_%2 WHERE DOCNO = '%3'")
                                  .arg(ledger(), cn, creditNote)),
              QStringLiteral("180 60"));

    auto refunds = server->BizObjects().Find(ledger() + (customers() ? QStringLiteral("_CF") : QStringLiteral("_SF")));
    refunds->Params().Find(QStringLiteral("Dockey")).SetAsString(refunds->FindKeyByRef(QStringLiteral("DocNo"), refund).toString());
    refunds->Open();
    // The 20 drawn from each document comes back: the credit note has 80 unapplied and the payment
    // 30.
    refunds->Delete();
    EXPECT_EQ(disagreements(code), QStringList()) << "refund deleted";
}

// Runs the chain once for each ledger; the value becomes the prefix returned by ledger().
INSTANTIATE_TEST_SUITE_P(Ledgers, KnockOffFigures, ::testing::Values("AR", "AP"));

} // namespace
