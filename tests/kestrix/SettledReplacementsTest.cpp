#include "KxTestHelpers.h"
#include "Postings.h"
#include "TestCompany.h"

#include "AppError.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <tuple>

using namespace KxTest;

namespace {

// How a document was settled before it is replaced.
enum class Settled {
    Paid,          // an invoice of 100 paid in full
    DrawnOn,       // a credit note or payment of 600: 500 knocked off, 100 refunded
    DepositDrawn,  // a deposit of 1000: 100 refunded, 300 forfeited
};

struct SettledCase
{
    const char *bizType;  // the object the document is saved and replaced through
    const char *table;    // where its figures are read back
    Settled settled;
    double amount;        // its amount when saved
    double tooLow;        // a new amount below what was settled
};

void PrintTo(const SettledCase &c, std::ostream *os)
{
    *os << c.bizType;
}

// A replaced document keeps what was paid on it, what it knocked off and what refunds drew on it,
// so a replacement whose new amount no longer covers that is refused and leaves every figure as
// it was; one that still covers it is saved.
class SettledReplacements : public ::testing::TestWithParam<SettledCase>
{
protected:
    void SetUp() override { server = TestCompany::shared().server(); }

    bool customers() const { return QLatin1String(GetParam().table).startsWith(QLatin1String("AR")); }
    QString ledger() const { return customers() ? QStringLiteral("AR") : QStringLiteral("AP"); }

    // Saves a document of bizType with one line (an item line for sales and purchase documents, an
    // account line for the others), or a payment or deposit of that amount without knock-offs.
    QString save(const QString &bizType, double amount)
    {
        const QString docNo = TestCompany::uniqueCode(bizType.right(2) + QLatin1Char('-'));
        auto doc = Postings::newRecord(*server, bizType, docNo, QStringLiteral("01/06/2025"), code);
        KxDataSet &main = Postings::mainSet(*doc);
        if (bizType.endsWith(QLatin1String("_DP"))) {
            set(main, QStringLiteral("PaymentMethod"), QStringLiteral("320-000"));
            set(main, QStringLiteral("PaymentAmount"), money(amount));
        } else if (paidOut(bizType)) {
            set(main, QStringLiteral("PaymentMethod"), QStringLiteral("320-000"));
            set(main, QStringLiteral("DocAmt"), money(amount));
        } else {
            KxDataSet &lines = doc->DataSets().Find(QStringLiteral("cdsDocDetail"));
            lines.Append();
            if (bizType.startsWith(QLatin1String("SL")) || bizType.startsWith(QLatin1String("PH"))) {
                set(lines, QStringLiteral("ItemCode"), item);
                set(lines, QStringLiteral("Qty"), QStringLiteral("1"));
                set(lines, QStringLiteral("UOM"), QStringLiteral("UNIT"));
            } else {
                set(lines, QStringLiteral("Account"), customers() ? QStringLiteral("500-000") : QStringLiteral("610-000"));
            }
            set(lines, QStringLiteral("Amount"), money(amount));
            lines.Post();
        }
        doc->Save();
        doc->Close();
        return docNo;
    }

    // Sets knock-offs (type, number, amount) on the document of bizType numbered docNo and saves it.
    void knockOff(const QString &bizType, const QString &docNo, const QList<std::tuple<QString, QString, double>> &rows)
    {
        auto doc = server->BizObjects().Find(bizType);
        doc->Params().Find(QStringLiteral("Dockey")).SetAsString(doc->FindKeyByRef(QStringLiteral("DocNo"), docNo).toString());
        doc->Open();
        doc->Edit();
        KxDataSet &ko = doc->DataSets().Find(QStringLiteral("cdsKnockOff"));
        for (const auto &[type, number, amount] : rows) {
            KxVariantArray key = server->CreateOleVariantArray(2);
            key.SetItem(0, type);
            key.SetItem(1, number);
            ASSERT_TRUE(ko.Locate(QStringLiteral("DocType;DocNo"), key.AsOleVariant(), false, false)) << number.toStdString();
            ko.Edit();
            ko.FindField(QStringLiteral("KOAmt")).SetValue(amount);
            ko.FindField(QStringLiteral("KnockOff")).SetAsString(QStringLiteral("T"));
            ko.Post();
        }
        doc->Save();
        doc->Close();
    }

    // Gives the document the new amount the way its window would, and saves it.
    void replace(const QString &docNo, double amount)
    {
        const SettledCase &c = GetParam();
        auto doc = server->BizObjects().Find(QLatin1String(c.bizType));
        doc->Params().Find(QStringLiteral("Dockey")).SetAsString(doc->FindKeyByRef(QStringLiteral("DocNo"), docNo).toString());
        doc->Open();
        doc->Edit();
        KxDataSet &main = Postings::mainSet(*doc);
        if (c.settled == Settled::DepositDrawn) {
            set(main, QStringLiteral("PaymentAmount"), money(amount));
        } else if (paidOut(QLatin1String(c.bizType))) {
            set(main, QStringLiteral("DocAmt"), money(amount));
        } else {
            KxDataSet &lines = doc->DataSets().Find(QStringLiteral("cdsDocDetail"));
            lines.First();
            lines.Edit();
            lines.FindField(QStringLiteral("Amount")).SetValue(amount);
            lines.Post();
        }
        const auto close = qScopeGuard([&] { doc->Close(); });
        doc->Save();
    }

    // The figures of the document as the ledger keeps them.
    QString figures(const QString &docNo)
    {
        const QString table = QLatin1String(GetParam().table);
        const bool owes = GetParam().settled == Settled::Paid;
        const QString columns = owes ? QStringLiteral("DOCAMT, PAYMENTAMT, OUTSTANDING") : QStringLiteral("DOCAMT, UNAPPLIEDAMT");
        auto rows = query(*server, QStringLiteral("SELECT %1 FROM %2 WHERE DOCNO = '%3'").arg(columns, table, docNo));
        QStringList values;
        for (int i = 0; i < rows->fieldCount(); ++i)
            values << money(rows->value(i).toDouble());
        return values.join(QLatin1Char(' '));
    }

    // Payments and refunds: an amount of money, without lines.
    static bool paidOut(const QString &bizType)
    {
        return QStringList {QStringLiteral("PM"), QStringLiteral("SP"), QStringLiteral("CF"), QStringLiteral("SF")}.contains(bizType.right(2));
    }

    static QString money(double amount) { return QString::number(amount, 'f', 2); }

    std::unique_ptr<StandInServer> server;
    QString code;
    QString item;
};

TEST_P(SettledReplacements, MayNotGoBelowWhatWasSettled)
{
    const SettledCase &c = GetParam();
    code = customers() ? Postings::customer(*server) : Postings::supplier(*server);
    item = Postings::item(*server);
    const QString docNo = save(QLatin1String(c.bizType), c.amount);
    const QString ownType = QLatin1String(c.table).right(2);
    switch (c.settled) {
    case Settled::Paid: {
        const QString payment = save(ledger() + (customers() ? QStringLiteral("_PM") : QStringLiteral("_SP")), c.amount);
        knockOff(ledger() + (customers() ? QStringLiteral("_PM") : QStringLiteral("_SP")), payment, {{ownType, docNo, c.amount}});
        break;
    }
    case Settled::DrawnOn: {
        const QString invoice = save(customers() ? QStringLiteral("AR_IV") : QStringLiteral("AP_PI"), 500);
        knockOff(QLatin1String(c.table), docNo, {{customers() ? QStringLiteral("IV") : QStringLiteral("PI"), invoice, 500}});
        const QString refund = ledger() + (customers() ? QStringLiteral("_CF") : QStringLiteral("_SF"));
        knockOff(refund, save(refund, 100), {{ownType, docNo, 100}});
        break;
    }
    case Settled::DepositDrawn: {
        const QString key = server->BizObjects().Find(QLatin1String(c.bizType))->FindKeyByRef(QStringLiteral("DocNo"), docNo).toString();
        for (const auto &[kind, amount] : {std::pair{"_DPDTL_REFUND", "100"}, std::pair{"_DPDTL_FORFEIT", "300"}}) {
            auto line = server->BizObjects().Find(ledger() + QLatin1String(kind));
            line->New();
            KxDataSet &row = Postings::mainSet(*line);
            set(row, QStringLiteral("DocKey"), key);
            set(row, QStringLiteral("DocDate"), QStringLiteral("02/06/2025"));
            set(row, QStringLiteral("PaymentAmount"), QLatin1String(amount));
            set(row, QStringLiteral("Amount"), QLatin1String(amount));
            line->Save();
            line->Close();
        }
        break;
    }
    }
    const QString before = figures(docNo);

    try {
        replace(docNo, c.tooLow);
        ADD_FAILURE() << "a replacement of " << c.tooLow << " was saved: " << figures(docNo).toStdString();
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(docNo) && error.message().contains(money(c.tooLow))) << error.message().toStdString();
    }
    EXPECT_EQ(figures(docNo), before);

    // The amount that was settled is still a replacement the ledger takes.
    replace(docNo, c.amount);
    EXPECT_EQ(figures(docNo), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SettledReplacements,
                         ::testing::Values(SettledCase {"SL_IV", "AR_IV", Settled::Paid, 100, 60},
                                           SettledCase {"AR_IV", "AR_IV", Settled::Paid, 100, 60},
                                           SettledCase {"PH_PI", "AP_PI", Settled::Paid, 100, 99.99},
                                           SettledCase {"SL_CN", "AR_CN", Settled::DrawnOn, 600, 550},
                                           SettledCase {"AR_CN", "AR_CN", Settled::DrawnOn, 600, 550},
                                           SettledCase {"PH_SC", "AP_SC", Settled::DrawnOn, 600, 550},
                                           SettledCase {"AR_PM", "AR_PM", Settled::DrawnOn, 600, 550},
                                           SettledCase {"AP_SP", "AP_SP", Settled::DrawnOn, 600, 550},
                                           SettledCase {"AR_DP", "AR_DP", Settled::DepositDrawn, 1000, 300}),
                         [](const ::testing::TestParamInfo<SettledCase> &info) { return std::string(info.param.bizType); });

// A credit note or payment that refunds drew on knocks off no more than is left after them: the
// refund counts as much as a knock-off.
class RefundedDocuments : public SettledReplacements
{
};

TEST_P(RefundedDocuments, KnockOffNoMoreThanTheRefundsLeft)
{
    const SettledCase &c = GetParam();
    code = customers() ? Postings::customer(*server) : Postings::supplier(*server);
    item = Postings::item(*server);
    const QString docNo = save(QLatin1String(c.bizType), c.amount);
    const QString refund = ledger() + (customers() ? QStringLiteral("_CF") : QStringLiteral("_SF"));
    knockOff(refund, save(refund, 100), {{QLatin1String(c.table).right(2), docNo, 100}});
    const QString invoiceType = customers() ? QStringLiteral("IV") : QStringLiteral("PI");
    const QString invoice = save(ledger() + QLatin1Char('_') + invoiceType, c.amount);
    const QString before = figures(docNo);

    try {
        knockOff(QLatin1String(c.table), docNo, {{invoiceType, invoice, c.tooLow}});
        ADD_FAILURE() << "a knock-off of " << c.tooLow << " was saved: " << figures(docNo).toStdString();
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(docNo)) << error.message().toStdString();
    }
    EXPECT_EQ(figures(docNo), before);
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT CAST(OUTSTANDING AS INTEGER) FROM %1_%2 WHERE DOCNO = '%3'").arg(ledger(), invoiceType, invoice)),
              QString::number(c.amount));

    knockOff(QLatin1String(c.table), docNo, {{invoiceType, invoice, c.amount - 100}});
    EXPECT_EQ(figures(docNo), money(c.amount) + QStringLiteral(" 0.00"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, RefundedDocuments,
                         ::testing::Values(SettledCase {"AR_CN", "AR_CN", Settled::DrawnOn, 600, 550},
                                           SettledCase {"AP_SC", "AP_SC", Settled::DrawnOn, 600, 550},
                                           SettledCase {"AR_PM", "AR_PM", Settled::DrawnOn, 600, 550},
                                           SettledCase {"AP_SP", "AP_SP", Settled::DrawnOn, 600, 550}),
                         [](const ::testing::TestParamInfo<SettledCase> &info) { return std::string(info.param.bizType); });

} // namespace
