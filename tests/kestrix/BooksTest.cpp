// What a ledger keeps beside the rows a record writes, read back from the tables after a real
// Save: cash documents paid, local amounts, line tax, the customer's name and due date, and stock.
#include "KxTestHelpers.h"
#include "Postings.h"
#include "TestCompany.h"

#include "AppError.h"

#include <gtest/gtest.h>

using namespace KxTest;

namespace {

class Books : public ::testing::Test
{
protected:
    void SetUp() override { server = TestCompany::shared().server(); }

    double number(const QString &sql) { return scalar(*server, sql).toDouble(); }

    std::shared_ptr<KxBizObject> open(const QString &bizType, const QString &docNo)
    {
        auto biz = server->BizObjects().Find(bizType);
        biz->Params().Find(QStringLiteral("DocKey")).SetValue(biz->FindKeyByRef(QStringLiteral("DocNo"), docNo));
        biz->Open();
        return biz;
    }

    std::unique_ptr<StandInServer> server;
};

// A cash sale or purchase is paid when saved: its summary row owes nothing, the cash book holds
// its money, and a payment is offered nothing of it; replaced, it is paid at its new amount.
TEST_F(Books, CashDocumentsArePaidWhenSaved)
{
    struct Kind
    {
        const char *bizType, *summary, *docType, *payment;
        bool supplier;
    };
    for (const Kind &kind : {Kind{"SL_CS", "AR_IV", "CS", "AR_PM", false}, Kind{"PH_CP", "AP_PI", "CP", "AP_SP", true}}) {
        SCOPED_TRACE(kind.bizType);
        const QString code = kind.supplier ? Postings::supplier(*server) : Postings::customer(*server);
        const QString item = Postings::item(*server);
        const QString docNo = TestCompany::uniqueCode(QStringLiteral("CASH-"));
        auto cash = Postings::newRecord(*server, QLatin1String(kind.bizType), docNo, QStringLiteral("15/01/2025"), code);
        set(Postings::mainSet(*cash), QStringLiteral("PaymentMethod"), QStringLiteral("320-000"));
        KxDataSet &lines = cash->DataSets().Find(QStringLiteral("cdsDocDetail"));
        lines.Append();
        set(lines, QStringLiteral("ItemCode"), item);
        set(lines, QStringLiteral("Qty"), QStringLiteral("1"));
        set(lines, QStringLiteral("Amount"), QStringLiteral("150"));
        lines.Post();
        cash->Save();
        cash->Close();

        const auto summary = [&](const char *column) {
            return number(QStringLiteral("SELECT %1 FROM %2 WHERE DOCNO = '%3'").arg(QLatin1String(column), QLatin1String(kind.summary), docNo));
        };
        EXPECT_DOUBLE_EQ(summary("PAYMENTAMT"), 150);
        EXPECT_DOUBLE_EQ(summary("OUTSTANDING"), 0);
        auto book = query(*server, QStringLiteral("SELECT DOCTYPE, DOCAMT, PAYMENTMETHOD FROM GL_CB WHERE DOCNO = '%1'").arg(docNo));
        ASSERT_EQ(book->recordCount(), 1);
        EXPECT_EQ(book->asString(QStringLiteral("DOCTYPE")), QLatin1String(kind.docType));
        EXPECT_DOUBLE_EQ(book->value(QStringLiteral("DOCAMT")).toDouble(), 150);
        EXPECT_EQ(book->asString(QStringLiteral("PAYMENTMETHOD")), QStringLiteral("320-000"));

        auto payment = Postings::newRecord(*server, QLatin1String(kind.payment), TestCompany::uniqueCode(QStringLiteral("PAY-")), QStringLiteral("20/01/2025"), code);
        EXPECT_EQ(payment->DataSets().Find(QStringLiteral("cdsKnockOff")).RecordCount(), 0);
        payment->Close();

        auto replaced = open(QLatin1String(kind.bizType), docNo);
        replaced->Edit();
        KxDataSet &line = replaced->DataSets().Find(QStringLiteral("cdsDocDetail"));
        line.First();
        set(line, QStringLiteral("Amount"), QStringLiteral("120"));
        line.Post();
        replaced->Save();
        EXPECT_DOUBLE_EQ(summary("PAYMENTAMT"), 120);
        EXPECT_DOUBLE_EQ(summary("OUTSTANDING"), 0);
        EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COUNT(*) || ' ' || MAX(DOCAMT) FROM GL_CB WHERE DOCNO = '%1'").arg(docNo)), QStringLiteral("1 120.00"));

        replaced->Delete();
        EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COUNT(*) FROM GL_CB WHERE DOCNO = '%1'").arg(docNo)), QStringLiteral("0"));
    }
}

} // namespace
