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

    // A new document of bizType for a new customer or supplier (by its ledger), not yet saved.
    std::shared_ptr<KxBizObject> newDocument(const QString &bizType, const QString &docNo, QString *code = nullptr)
    {
        const bool supplier = bizType.startsWith(QLatin1String("PH")) || bizType.startsWith(QLatin1String("AP"));
        const QString company = supplier ? Postings::supplier(*server) : Postings::customer(*server);
        if (code)
            *code = company;
        return Postings::newRecord(*server, bizType, docNo, QStringLiteral("15/01/2025"), company);
    }

    // A line as the document window writes it: the item or account, the tax code with the flag
    // off, the amount and the tax amount when given, the flag switched on last (without working
    // the tax out when an amount was given).
    void appendLine(KxBizObject &document, const QString &amount, const QString &tax = {}, const QString &taxAmount = {}, bool inclusive = false)
    {
        KxDataSet &lines = document.DataSets().Find(QStringLiteral("cdsDocDetail"));
        lines.Append();
        const QString table = document.Name().left(2).toUpper();
        if (table == QLatin1String("SL") || table == QLatin1String("PH")) {
            if (m_item.isEmpty())
                m_item = Postings::item(*server);
            set(lines, QStringLiteral("ItemCode"), m_item);
            set(lines, QStringLiteral("Qty"), QStringLiteral("1"));
        } else {
            set(lines, QStringLiteral("Account"), table == QLatin1String("AR") ? QStringLiteral("500-000") : QStringLiteral("610-000"));
        }
        if (!tax.isEmpty())
            set(lines, QStringLiteral("Tax"), tax);
        lines.FindField(QStringLiteral("TaxInclusive")).SetValue(0);
        set(lines, QStringLiteral("Amount"), amount);
        if (!taxAmount.isEmpty())
            set(lines, QStringLiteral("TaxAmt"), taxAmount);
        if (inclusive) {
            lines.DisableControls();
            set(lines, QStringLiteral("TaxInclusive"), QStringLiteral("1"));
            lines.EnableControls();
        }
        lines.Post();
    }

    // The saved lines of a document, in their order.
    std::unique_ptr<MemTable> lines(const QString &bizType, const QString &docNo, const QString &columns)
    {
        return query(*server, QStringLiteral("SELECT %1 FROM %2DTL D JOIN %2 M ON M.DOCKEY = D.DOCKEY WHERE M.DOCNO = '%3' ORDER BY D.SEQ, D.DTLKEY")
                                  .arg(columns, bizType, docNo));
    }

    std::unique_ptr<StandInServer> server;
    QString m_item;
};

QString money(const QVariant &value)
{
    return value.isNull() ? QStringLiteral("null") : QString::number(value.toDouble(), 'f', 2);
}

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

// A line with a tax code and an amount gets its tax as a line priced by quantity and unit price
// does, on every kind of document with lines; a given tax amount stays as given.
TEST_F(Books, EveryLineWithoutATaxAmountIsTaxed)
{
    for (const char *bizType : {"AR_IV", "AR_DN", "AR_CN", "AP_PI", "AP_SD", "AP_SC", "SL_IV", "PH_PI"}) {
        SCOPED_TRACE(bizType);
        const QString docNo = TestCompany::uniqueCode(QStringLiteral("TX-"));
        auto document = newDocument(QLatin1String(bizType), docNo);
        appendLine(*document, QStringLiteral("500"), QStringLiteral("SR"));
        appendLine(*document, QStringLiteral("106"), QStringLiteral("SR"), {}, true);
        appendLine(*document, QStringLiteral("50"), QStringLiteral("SR"), QStringLiteral("2"));
        appendLine(*document, QStringLiteral("10"));
        document->Save();
        document->Close();
        auto rows = lines(QLatin1String(bizType), docNo, QStringLiteral("D.TAXAMT, D.TAXABLEAMT, D.TAXRATE"));
        QStringList got;
        for (int row = 0; row < rows->recordCount(); ++row)
            got << money(rows->cell(row, 0)) + QLatin1Char('/') + money(rows->cell(row, 1)) + QLatin1Char('/') + rows->cell(row, 2).toString();
        EXPECT_EQ(got.join(QStringLiteral(" | ")).toStdString(), "30.00/500.00/6% | 6.00/100.00/6% | 2.00/50.00/ | 0.00/10.00/");
        // 500 + 30, 106 with its tax inside, 50 + 2, 10.
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT DOCAMT FROM %1 WHERE DOCNO = '%2'").arg(QLatin1String(bizType), docNo)), 698);
    }
}

// A document in a foreign currency keeps its lines' amounts and tax in the local currency at its
// rate, and what its payment knocks off as well.
TEST_F(Books, LocalAmountsFollowTheCurrencyRate)
{
    struct Kind
    {
        const char *bizType, *payment;
    };
    for (const Kind &kind : {Kind{"SL_IV", "AR_PM"}, Kind{"PH_PI", "AP_SP"}, Kind{"AR_DN", nullptr}, Kind{"AP_SC", nullptr}}) {
        SCOPED_TRACE(kind.bizType);
        const QString docNo = TestCompany::uniqueCode(QStringLiteral("FX-"));
        QString code;
        auto document = newDocument(QLatin1String(kind.bizType), docNo, &code);
        set(Postings::mainSet(*document), QStringLiteral("CurrencyRate"), QStringLiteral("4.2"));
        appendLine(*document, QStringLiteral("250"), QStringLiteral("SR"));
        appendLine(*document, QStringLiteral("100"), {}, QStringLiteral("0"));
        document->Save();
        document->Close();
        auto rows = lines(QLatin1String(kind.bizType), docNo, QStringLiteral("D.LOCALAMOUNT, D.LOCALTAXAMT"));
        ASSERT_EQ(rows->recordCount(), 2);
        EXPECT_EQ(money(rows->cell(0, 0)) + QLatin1Char(' ') + money(rows->cell(0, 1)), QStringLiteral("1050.00 63.00"));
        EXPECT_EQ(money(rows->cell(1, 0)) + QLatin1Char(' ') + money(rows->cell(1, 1)), QStringLiteral("420.00 0.00"));
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT LOCALDOCAMT FROM %1 WHERE DOCNO = '%2'").arg(QLatin1String(kind.bizType), docNo)), 1533);
        if (!kind.payment)
            continue;
        auto payment = Postings::newRecord(*server, QLatin1String(kind.payment), TestCompany::uniqueCode(QStringLiteral("PAY-")), QStringLiteral("20/01/2025"), code);
        KxDataSet &main = Postings::mainSet(*payment);
        set(main, QStringLiteral("PaymentMethod"), QStringLiteral("310-000"));
        set(main, QStringLiteral("CurrencyRate"), QStringLiteral("4.2"));
        set(main, QStringLiteral("DocAmt"), QStringLiteral("250"));
        KxDataSet &knockOff = payment->DataSets().Find(QStringLiteral("cdsKnockOff"));
        ASSERT_EQ(knockOff.RecordCount(), 1);
        knockOff.Edit();
        set(knockOff, QStringLiteral("KOAmt"), QStringLiteral("250"));
        set(knockOff, QStringLiteral("KnockOff"), QStringLiteral("T"));
        knockOff.Post();
        payment->Save();
        const QString ledger = QLatin1String(kind.payment).left(2);
        EXPECT_EQ(scalar(*server, QStringLiteral("SELECT KOAMT || ' ' || LOCALKOAMT FROM %1_KNOCKOFF WHERE DOCNO = '%2'").arg(ledger, docNo)),
                  QStringLiteral("250.00 1050.00"));
        payment->Close();
    }
}

// A document that names only its customer or supplier reads back with the company's name and the
// due date its terms give (its own terms, else the company's); a given name stays.
TEST_F(Books, DocumentsTakeTheCompanysNameAndTermsForTheDueDate)
{
    struct Case
    {
        const char *bizType, *summary, *company, *terms, *givenName, *expected;
    };
    const Case cases[] = {
        {"SL_IV", "AR_IV", "AR_CUSTOMER", "", "", "Acme Trading|30 Days|2025-02-14"},
        {"AR_IV", nullptr, "AR_CUSTOMER", "", "", "Acme Trading|30 Days|2025-02-14"},
        {"SL_IV", "AR_IV", "AR_CUSTOMER", "C.O.D.", "", "Acme Trading|C.O.D.|2025-01-15"},
        {"SL_DN", "AR_DN", "AR_CUSTOMER", "", "Walk-in", "Walk-in|30 Days|2025-02-14"},
        {"PH_PI", "AP_PI", "AP_SUPPLIER", "", "", "Acme Trading|30 Days|2025-02-14"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.bizType) + " " + c.terms + " " + c.givenName);
        const QString code = TestCompany::uniqueCode(QStringLiteral("T"));
        auto company = server->BizObjects().Find(QLatin1String(c.company));
        company->New();
        KxDataSet &companyMain = Postings::mainSet(*company);
        set(companyMain, QStringLiteral("Code"), code);
        set(companyMain, QStringLiteral("CompanyName"), QStringLiteral("Acme Trading"));
        set(companyMain, QStringLiteral("CreditTerm"), QStringLiteral("30 Days"));
        company->Save();
        company->Close();

        const QString docNo = TestCompany::uniqueCode(QStringLiteral("DUE-"));
        auto document = Postings::newRecord(*server, QLatin1String(c.bizType), docNo, QStringLiteral("15/01/2025"), code);
        KxDataSet &main = Postings::mainSet(*document);
        if (*c.terms)
            set(main, QStringLiteral("Terms"), QLatin1String(c.terms));
        if (*c.givenName)
            set(main, QStringLiteral("CompanyName"), QLatin1String(c.givenName));
        appendLine(*document, QStringLiteral("10"));
        document->Save();
        document->Close();
        for (const char *table : {c.bizType, c.summary}) {
            if (!table)
                continue;
            EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COMPANYNAME || '|' || TERMS || '|' || CAST(DUEDATE AS VARCHAR(10)) FROM %1 WHERE DOCNO = '%2'")
                                          .arg(QLatin1String(table), docNo))
                          .toStdString(),
                      c.expected)
                << table;
        }
    }
}

// A stock item's balance in base units follows every document that moves stock, taken back when
// a document is replaced or deleted and kept when the item itself is saved again; a line in a
// second unit stores its rate and base quantity, and assembly lines written without a quantity
// take their bill-of-materials quantity for each item made.
TEST_F(Books, StockBalancesFollowTheDocumentsThatMoveStock)
{
    const QString part = TestCompany::uniqueCode(QStringLiteral("PART"));
    auto item = server->BizObjects().Find(QStringLiteral("ST_ITEM"));
    item->New();
    set(Postings::mainSet(*item), QStringLiteral("Code"), part);
    KxDataSet &units = item->DataSets().Find(QStringLiteral("cdsUOM"));
    units.Append();
    set(units, QStringLiteral("UOM"), QStringLiteral("BOX"));
    set(units, QStringLiteral("Rate"), QStringLiteral("12"));
    set(units, QStringLiteral("IsBase"), QStringLiteral("0"));
    units.Post();
    KxDataSet &opening = item->DataSets().Find(QStringLiteral("cdsOpeningBalance"));
    opening.Append();
    set(opening, QStringLiteral("Qty"), QStringLiteral("10"));
    opening.Post();
    item->Save();
    item->Close();
    const QString product = Postings::item(*server, {part});
    const QString customer = Postings::customer(*server);
    const QString supplier = Postings::supplier(*server);
    const auto balance = [&](const QString &code) { return number(QStringLiteral("SELECT BALSQTY FROM ST_ITEM WHERE CODE = '%1'").arg(code)); };

    struct Move
    {
        const char *bizType;
        const char *qty, *uom;
        double part, product; // the balances after the document
    };
    const Move moves[] = {
        {"ST_RC", "2", "BOX", 34, 0},  {"ST_IS", "4", "UNIT", 30, 0}, {"ST_AJ", "-5", "UNIT", 25, 0}, {"ST_XF", "3", "UNIT", 25, 0},
        {"PH_GR", "1", "BOX", 37, 0},  {"PH_PI", "1", "UNIT", 38, 0}, {"PH_CP", "1", "UNIT", 39, 0}, {"PH_SC", "2", "UNIT", 37, 0},
        {"SL_DO", "2", "UNIT", 35, 0}, {"SL_IV", "1", "BOX", 23, 0},  {"SL_CS", "1", "UNIT", 22, 0}, {"SL_CN", "1", "UNIT", 23, 0},
        {"SL_QT", "5", "UNIT", 23, 0}, {"PH_PO", "5", "UNIT", 23, 0},
        // Three made of two each, then one taken apart.
        {"ST_AS", "3", "", 17, 3},      {"ST_DS", "1", "", 19, 2},
    };
    QHash<QString, QString> numbers;
    for (const Move &move : moves) {
        SCOPED_TRACE(move.bizType);
        const QString bizType = QLatin1String(move.bizType);
        const QString company = bizType.startsWith(QLatin1String("SL")) ? customer : bizType.startsWith(QLatin1String("PH")) ? supplier : QString();
        const QString docNo = TestCompany::uniqueCode(QStringLiteral("MV-"));
        numbers.insert(bizType, docNo);
        auto document = Postings::newRecord(*server, bizType, docNo, QStringLiteral("15/01/2025"), company);
        KxDataSet &lines = document->DataSets().Find(QStringLiteral("cdsDocDetail"));
        if (bizType == QLatin1String("ST_AS") || bizType == QLatin1String("ST_DS")) {
            // As the document window writes them: the header, then its own lines in place of
            // Kestrix's, with their bill-of-materials quantity and no quantity.
            KxDataSet &main = Postings::mainSet(*document);
            set(main, QStringLiteral("ItemCode"), product);
            set(main, QStringLiteral("Qty"), QLatin1String(move.qty));
            while (lines.RecordCount() > 0) {
                lines.Last();
                lines.Delete();
            }
            lines.Append();
            set(lines, QStringLiteral("ItemCode"), part);
            set(lines, QStringLiteral("BomQty"), QStringLiteral("2"));
            set(lines, QStringLiteral("UOM"), QStringLiteral("UNIT"));
            lines.Post();
        } else {
            lines.Append();
            set(lines, QStringLiteral("ItemCode"), part);
            set(lines, QStringLiteral("Qty"), QLatin1String(move.qty));
            set(lines, QStringLiteral("UOM"), QLatin1String(move.uom));
            lines.Post();
        }
        document->Save();
        document->Close();
        EXPECT_DOUBLE_EQ(balance(part), move.part);
        EXPECT_DOUBLE_EQ(balance(product), move.product);
    }
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT D.RATE || ' ' || D.SQTY FROM ST_RCDTL D JOIN ST_RC H ON H.DOCKEY = D.DOCKEY WHERE H.DOCNO = '%1'")
                                  .arg(numbers.value(QStringLiteral("ST_RC")))),
              QStringLiteral("12.0000 24.0000"));
    EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT D.QTY FROM ST_ASDTL D JOIN ST_AS H ON H.DOCKEY = D.DOCKEY WHERE H.DOCNO = '%1'")
                                .arg(numbers.value(QStringLiteral("ST_AS")))),
                     6);

    // Replaced: the issue takes 10 instead of 4; deleted: the invoice's box comes back.
    auto issue = open(QStringLiteral("ST_IS"), numbers.value(QStringLiteral("ST_IS")));
    issue->Edit();
    KxDataSet &issued = issue->DataSets().Find(QStringLiteral("cdsDocDetail"));
    issued.First();
    set(issued, QStringLiteral("Qty"), QStringLiteral("10"));
    issued.Post();
    issue->Save();
    issue->Close();
    EXPECT_DOUBLE_EQ(balance(part), 13);
    open(QStringLiteral("SL_IV"), numbers.value(QStringLiteral("SL_IV")))->Delete();
    EXPECT_DOUBLE_EQ(balance(part), 25);

    // The item saved again keeps what documents moved, with its new opening balance.
    item->Params().Find(QStringLiteral("Code")).SetAsString(part);
    item->Open();
    item->Edit();
    opening.First();
    set(opening, QStringLiteral("Qty"), QStringLiteral("11"));
    opening.Post();
    item->Save();
    EXPECT_DOUBLE_EQ(balance(part), 26);
}

// A document of many items looks up the rate of each line's unit all the same: every line stores
// its own item's rate and base quantity, and every item's balance moves by it.
TEST_F(Books, ADocumentOfManyItemsTakesEachUnitsRate)
{
    constexpr int count = 300;
    QStringList codes;
    auto item = server->BizObjects().Find(QStringLiteral("ST_ITEM"));
    for (int i = 0; i < count; ++i) {
        codes << TestCompany::uniqueCode(QStringLiteral("MANY"));
        item->New();
        set(Postings::mainSet(*item), QStringLiteral("Code"), codes.last());
        KxDataSet &units = item->DataSets().Find(QStringLiteral("cdsUOM"));
        units.Append();
        set(units, QStringLiteral("UOM"), QStringLiteral("BOX"));
        set(units, QStringLiteral("Rate"), QString::number(2 + i % 7));
        set(units, QStringLiteral("IsBase"), QStringLiteral("0"));
        units.Post();
        item->Save();
        item->Close();
    }
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("RC-"));
    auto receipt = Postings::newRecord(*server, QStringLiteral("ST_RC"), docNo, QStringLiteral("15/01/2025"));
    KxDataSet &lines = receipt->DataSets().Find(QStringLiteral("cdsDocDetail"));
    for (const QString &code : std::as_const(codes)) {
        lines.Append();
        set(lines, QStringLiteral("ItemCode"), code);
        set(lines, QStringLiteral("Qty"), QStringLiteral("2"));
        set(lines, QStringLiteral("UOM"), QStringLiteral("BOX"));
        lines.Post();
    }
    receipt->Save();
    for (int i : {0, 31, 32, 33, count - 1}) {
        SCOPED_TRACE(i);
        const double rate = 2 + i % 7;
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT D.SQTY FROM ST_RCDTL D JOIN ST_RC H ON H.DOCKEY = D.DOCKEY WHERE H.DOCNO = '%1' AND D.ITEMCODE = '%2'")
                                    .arg(docNo, codes[i])),
                         2 * rate);
        EXPECT_DOUBLE_EQ(number(QStringLiteral("SELECT BALSQTY FROM ST_ITEM WHERE CODE = '%1'").arg(codes[i])), 2 * rate);
    }
}

} // namespace
