/*
 * Posts files of rows through DocumentPosting and compares the resulting tables, statuses and log
 * lines with what the file asked for. A test maps a kind's header and line fields to columns,
 * loads rows, verifies them, posts, and then queries the database. Rows with the same number form
 * one document, and the fixture's document list carries it from verification to posting; a test
 * that loads a second file clears that list first. The switches are read by the poster built for
 * each call, so they are set beforehand. Where a replacement must respect a payment, the payment
 * is made through the business object and not by SQL.
 */
#include "DocumentPostingFixture.h"
#include "DocumentPosting.h"

#include <QRegularExpression>

namespace {

// Rows are filled by position and some tests cut this list with mid(), so the order matters:
// mid(0, 6) runs from DOCNO to QTY, mid(0, 9) from DOCNO to AMOUNT. A column put in the middle
// would shift the cells of those tests. A column's name doesn't bind its use: several tests map PM
// to a description.
const QStringList kColumns {QStringLiteral("DOCNO"), QStringLiteral("DOCDATE"), QStringLiteral("CODE"),    QStringLiteral("PM"),
                            QStringLiteral("ITEM"),  QStringLiteral("QTY"),     QStringLiteral("PRICE"),   QStringLiteral("ACCOUNT"),
                            QStringLiteral("AMOUNT"), QStringLiteral("DR"),     QStringLiteral("CR")};

// Adds no state of its own to the fixture it extends; the helpers work on the kind, tables and
// switches held there.
class DocumentPostingTest : public DocumentPostingFixture
{
protected:
    // Posts whatever was last loaded, so verify() must have run on it. The test that needs a
    // record range or a progress callback builds its own poster, as both have to be set before
    // PostToAcc() starts.
    DocumentPostOutcome post()
    {
        DocumentPosting poster(host.services(), host.server(), *kind, tables(), switches);
        return poster.PostToAcc();
    }
    // A customer payment of that amount knocking it off the invoice, saved through Kestrix.
    void pay(const QString &customer, const QString &invoice, double amount)
    {
        // The payment's header, customer included, is filled before the knock-off rows are
        // searched. Its whole amount then goes to one invoice, so the sum paid on that invoice
        // rises by exactly this amount.
        std::shared_ptr<KxBizObject> pm = host.server().BizObjects().Find(QStringLiteral("AR_PM"));
        pm->New();
        KxDataSet &main = pm->DataSets().Find(QStringLiteral("MainDataSet"));
        main.FindField(QStringLiteral("Code")).SetAsString(customer);
        main.FindField(QStringLiteral("DocNo")).SetAsString(code(QStringLiteral("PM")));
        main.FindField(QStringLiteral("DocDate")).SetAsString(QStringLiteral("02/04/2026"));
        main.FindField(QStringLiteral("PaymentMethod")).SetAsString(QStringLiteral("320-000"));
        main.FindField(QStringLiteral("DocAmt")).SetValue(amount);
        KxDataSet &knockOffs = pm->DataSets().Find(QStringLiteral("cdsKnockOff"));
        // The two values stand in the order of the field names given to Locate: the document type
        // first, the number second.
        KxVariantArray key = host.server().CreateOleVariantArray(2);
        key.SetItem(0, QStringLiteral("IV"));
        key.SetItem(1, invoice);
        // The edit below works on the row this call moves to, so a miss has to stop the function
        // before another invoice is paid. The assertion does so by returning, which the test
        // library allows only in a function that returns void.
        ASSERT_TRUE(knockOffs.Locate(QStringLiteral("DocType;DocNo"), key.AsOleVariant(), false, false));
        knockOffs.Edit();
        knockOffs.FindField(QStringLiteral("KOAmt")).SetValue(amount);
        knockOffs.FindField(QStringLiteral("KnockOff")).SetAsString(QStringLiteral("T"));
        // Completes the edit of the knock-off row, which has to be done before the payment is
        // saved as a whole.
        knockOffs.Post();
        pm->Save();
        pm->Close();
    }
    // Count of lines and the sum of one line column of the document with that number.
    QString lines(const QString &mainTable, const QString &docNo, const QString &column)
    {
        // Gives one text, "2/150" for two lines of 100 and 50. SUM over no rows is null and would
        // turn the whole text null, so COALESCE makes a document without lines read "0/0". A
        // number that isn't in the table gives "0/0" too, so a caller expecting that must check
        // the header separately.
        const QStringList answer = host.sql(QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(CAST(SUM(D.%1) AS INTEGER), 0) FROM %2DTL D "
                                                           "JOIN %2 M ON M.DOCKEY = D.DOCKEY WHERE M.DOCNO = '%3'")
                                                .arg(column, mainTable, docNo));
        return answer.value(0);
    }
};

// Every kind that posts through PostToAcc: a file of two documents of two lines each is verified
// and posted, and each document reads back with its lines and its header's company.
TEST_F(DocumentPostingTest, EveryKindPostsTwoDocumentsWithTheirLines)
{
    // Decides which code fills the CODE column and whether it is read back afterwards; None is for
    // the kinds whose header has no company.
    enum Company { None, Customer, Supplier };
    const Mapping dated {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("DocDate"), QStringLiteral("DOCDATE")}};
    const Mapping withCode = dated + Mapping {{QStringLiteral("Code"), QStringLiteral("CODE")}};
    const Mapping amounts {{QStringLiteral("Amount"), QStringLiteral("AMOUNT")}};
    const Mapping items {{QStringLiteral("ItemCode"), QStringLiteral("ITEM")}, {QStringLiteral("Qty"), QStringLiteral("QTY")}};
    const Mapping priced = items + Mapping {{QStringLiteral("UnitPrice"), QStringLiteral("PRICE")}};
    // The same field name means different things on the two levels: Code in a header is the
    // company, Code in these lines is the ledger account, and so they read different columns.
    const Mapping cashBook {{QStringLiteral("Code"), QStringLiteral("ACCOUNT")}, {QStringLiteral("Amount"), QStringLiteral("AMOUNT")}};
    // One cell fills two fields here: LocalDR and DR both read the DR column, LocalCR and CR both
    // read the CR column. That keeps the pairs equal without further columns in the file.
    const Mapping journal {{QStringLiteral("Code"), QStringLiteral("ACCOUNT")}, {QStringLiteral("LocalDR"), QStringLiteral("DR")},
                           {QStringLiteral("LocalCR"), QStringLiteral("CR")},   {QStringLiteral("DR"), QStringLiteral("DR")},
                           {QStringLiteral("CR"), QStringLiteral("CR")}};
    // The ITEM column feeds the header here and the lines through the other mapping, so one cell
    // serves as the item assembled and as a line's item.
    const Mapping assembly = dated + Mapping {{QStringLiteral("ItemCode"), QStringLiteral("ITEM")}};
    const Mapping jobOrder = withCode + Mapping {{QStringLiteral("ItemCode"), QStringLiteral("ITEM")}};
    const Mapping payBy = dated + Mapping {{QStringLiteral("PaymentMethod"), QStringLiteral("PM")}};
    const Mapping cash = withCode + Mapping {{QStringLiteral("PaymentMethod"), QStringLiteral("PM")}};
    // Per document: lines and the sum of the column read back (QTY 2+3 and 1+6, AMOUNT 100+50
    // and 30+40, LOCALDR 100 and 70).
    const struct
    {
        const char *kind;
        // Differs from the kind where kinds share a table: GL_PV and GL_OR are both read back from
        // GL_CB.
        const char *table;
        Company company;
        Mapping header;
        Mapping lines;
        // The line column that is summed to recognise the document; it must be one the kind's line
        // mapping fills, or a sum filled from it, as otherwise the expected total can't come from
        // the file.
        const char *column;
        QString first;
        QString second;
    } cases[] = {
        {"AR_IV", "AR_IV", Customer, withCode, amounts, "AMOUNT", "2/150", "2/70"},
        {"AR_DN", "AR_DN", Customer, withCode, amounts, "AMOUNT", "2/150", "2/70"},
        {"AR_CN", "AR_CN", Customer, withCode, amounts, "AMOUNT", "2/150", "2/70"},
        {"AP_PI", "AP_PI", Supplier, withCode, amounts, "AMOUNT", "2/150", "2/70"},
        {"AP_SD", "AP_SD", Supplier, withCode, amounts, "AMOUNT", "2/150", "2/70"},
        {"AP_SC", "AP_SC", Supplier, withCode, amounts, "AMOUNT", "2/150", "2/70"},
        {"SL_QT", "SL_QT", Customer, withCode, priced, "QTY", "2/5", "2/7"},
        {"SL_SO", "SL_SO", Customer, withCode, priced, "QTY", "2/5", "2/7"},
        {"SL_DO", "SL_DO", Customer, withCode, priced, "QTY", "2/5", "2/7"},
        {"SL_IV", "SL_IV", Customer, withCode, priced, "QTY", "2/5", "2/7"},
        {"SL_CS", "SL_CS", Customer, cash, priced, "QTY", "2/5", "2/7"},
        {"SL_DN", "SL_DN", Customer, withCode, priced, "QTY", "2/5", "2/7"},
        {"SL_CN", "SL_CN", Customer, withCode, priced, "QTY", "2/5", "2/7"},
        {"PH_PQ", "PH_PQ", Supplier, withCode, priced, "QTY", "2/5", "2/7"},
        {"PH_PO", "PH_PO", Supplier, withCode, priced, "QTY", "2/5", "2/7"},
        {"PH_GR", "PH_GR", Supplier, withCode, priced, "QTY", "2/5", "2/7"},
        {"PH_PI", "PH_PI", Supplier, withCode, priced, "QTY", "2/5", "2/7"},
        {"PH_CP", "PH_CP", Supplier, cash, priced, "QTY", "2/5", "2/7"},
        {"PH_SD", "PH_SD", Supplier, withCode, priced, "QTY", "2/5", "2/7"},
        {"PH_SC", "PH_SC", Supplier, withCode, priced, "QTY", "2/5", "2/7"},
        {"GL_PV", "GL_CB", None, payBy, cashBook, "AMOUNT", "2/150", "2/70"},
        {"GL_OR", "GL_CB", None, payBy, cashBook, "AMOUNT", "2/150", "2/70"},
        {"GL_JE", "GL_JE", None, dated, journal, "LOCALDR", "2/100", "2/70"},
        {"ST_RC", "ST_RC", None, dated, items, "QTY", "2/5", "2/7"},
        {"ST_IS", "ST_IS", None, dated, items, "QTY", "2/5", "2/7"},
        {"ST_AJ", "ST_AJ", None, dated, items, "QTY", "2/5", "2/7"},
        {"ST_XF", "ST_XF", None, dated, items, "QTY", "2/5", "2/7"},
        {"ST_AS", "ST_AS", None, assembly, items, "QTY", "2/5", "2/7"},
        {"ST_DS", "ST_DS", None, assembly, items, "QTY", "2/5", "2/7"},
        {"PD_JO", "PD_JO", Customer, jobOrder, items, "QTY", "2/5", "2/7"},
    };
    // Companies and items are made once and used by all the kinds; only the document numbers are
    // drawn anew in each pass.
    const QString customerCode = customer();
    const QString supplierCode = supplier();
    const QString firstItem = item();
    const QString secondItem = item();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const QString bizType = QString::fromLatin1(c.kind);
        mapKind(bizType, c.header, c.lines);
        // Without a company the cell stays empty, which does no harm because those kinds don't map
        // it.
        const QString company = c.company == Customer ? customerCode : c.company == Supplier ? supplierCode : QString();
        // The account matters only to the cash book and journal kinds, the ones that map the
        // ACCOUNT column; for the others it is filled and not read.
        const QString account = bizType == QLatin1String("GL_OR") ? QStringLiteral("500-000") : QStringLiteral("900-000");
        const QString a = code(QStringLiteral("A")), b = code(QStringLiteral("B"));
        const QString date = QStringLiteral("15/03/2026");
        const QString pm = QStringLiteral("310-000");
        // The same eleven cells are loaded for each kind and the mapping picks from them. The
        // debit and credit cells balance within a document, 100 against 100 in the first and 70
        // against 70 in the second, so a journal's debit column sums to 100 and 70 over two lines.
        load(kColumns, {{a, date, company, pm, firstItem, QStringLiteral("2"), QStringLiteral("10"), account, QStringLiteral("100"),
                         QStringLiteral("100"), QStringLiteral("0")},
                        {a, date, company, pm, secondItem, QStringLiteral("3"), QStringLiteral("10"), account, QStringLiteral("50"),
                         QStringLiteral("0"), QStringLiteral("100")},
                        {b, date, company, pm, firstItem, QStringLiteral("1"), QStringLiteral("10"), account, QStringLiteral("30"),
                         QStringLiteral("70"), QStringLiteral("0")},
                        {b, date, company, pm, secondItem, QStringLiteral("6"), QStringLiteral("10"), account, QStringLiteral("40"),
                         QStringLiteral("0"), QStringLiteral("70")}});
        verify();
        // A fatal check on purpose: if a row isn't verified, the comparisons after posting would
        // report consequences instead of the cause. It ends the test for the kinds still to come
        // as well.
        ASSERT_EQ(rowStatuses(), QStringLiteral("Ok|Ok|Ok|Ok"));

        const DocumentPostOutcome outcome = post();

        EXPECT_EQ(statuses(), QStringList({QStringLiteral("Ok"), QStringLiteral("Ok")}));
        EXPECT_EQ(outcome.posted, 2);
        EXPECT_EQ(outcome.closingMessage().text, QStringLiteral("Record(s) successfully posted to database"));
        const QString table = QString::fromLatin1(c.table);
        EXPECT_EQ(lines(table, a, QLatin1String(c.column)), c.first);
        EXPECT_EQ(lines(table, b, QLatin1String(c.column)), c.second);
        if (c.company != None) {
            EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT CODE FROM %1 WHERE DOCNO = '%2'").arg(table, b)), company);
        }
        // The wrapper makes this a comparison of text; two plain char pointers would be compared
        // by address.
        if (c.table == QLatin1String("GL_CB")) {
            EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT PAYMENTMETHOD FROM GL_CB WHERE DOCNO = '%1'").arg(a)), pm);
        }
        // The next kind's file starts with an empty document list, so that its two statuses are
        // the only ones.
        cdsDocNo.clear();
    }
}

// A second file of the same invoice, with auto replace: the invoice keeps its key and takes the
// new file's lines in place of its old ones.
TEST_F(DocumentPostingTest, AReplacedInvoiceKeepsItsKeyAndTakesTheNewLines)
{
    // The Description field reads the PM column, so the header's text can differ between the two
    // files and show that the header was rewritten.
    const Mapping header {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("DocDate"), QStringLiteral("DOCDATE")},
                          {QStringLiteral("Code"), QStringLiteral("CODE")}, {QStringLiteral("Description"), QStringLiteral("PM")}};
    const Mapping lineMap {{QStringLiteral("ItemCode"), QStringLiteral("ITEM")}, {QStringLiteral("Qty"), QStringLiteral("QTY")}};
    const QString c = customer();
    const QString first = item(), second = item();
    const QString number = code(QStringLiteral("RR"));
    // Builds a file of one invoice: number, date and customer are repeated on each row, and a
    // caller gives just the description, item and quantity. The rows must match the first six
    // columns.
    const auto file = [&](const QList<QStringList> &lines) {
        QList<QStringList> rows;
        for (const QStringList &line : lines)
            rows << QStringList {number, QStringLiteral("01/04/2026"), c, line.value(0), line.value(1), line.value(2)};
        load(kColumns.mid(0, 6), rows);
    };
    mapKind(QStringLiteral("SL_IV"), header, lineMap);
    file({{QStringLiteral("First"), first, QStringLiteral("2")}, {QStringLiteral("First"), second, QStringLiteral("3")}});
    verify();
    post();
    // Kept from the first posting, to be compared with the key found after the replacement.
    const QString dockey = host.sqlValue(QStringLiteral("SELECT DOCKEY FROM SL_IV WHERE DOCNO = '%1'").arg(number));
    ASSERT_FALSE(dockey.isEmpty());

    switches.autoReplace = true;
    cdsDocNo.clear();
    // The second file drops one item and gives the other a new quantity. So the first item has to
    // disappear, and the second has to read 9, not 3 left over or 12 added up.
    file({{QStringLiteral("Second"), second, QStringLiteral("9")}});
    verify();
    // Makes sure that the second posting really is a replacement before its effects are checked.
    ASSERT_EQ(documents().value(0).section(QLatin1Char('|'), 2, 2), QStringLiteral("RR"));
    const int mark = host.log.size();
    const DocumentPostOutcome outcome = post();

    EXPECT_EQ(outcome.posted, 1);
    EXPECT_EQ(host.sql(QStringLiteral("SELECT DOCKEY || ' ' || DESCRIPTION FROM SL_IV WHERE DOCNO = '%1'").arg(number)),
              QStringList {dockey + QStringLiteral(" Second")});
    // Searched by the old key and not by number, so lines written under a new key wouldn't be
    // found and the comparison would fail.
    EXPECT_EQ(host.sql(QStringLiteral("SELECT ITEMCODE || ' ' || CAST(QTY AS INTEGER) FROM SL_IVDTL WHERE DOCKEY = %1").arg(dockey)),
              QStringList {second + QStringLiteral(" 9")});
    const QStringList log = logSince(mark);
    // Both ends of the deletion are logged with the document's number, after the mark, so they can
    // only come from the second posting.
    EXPECT_TRUE(log.contains(QStringLiteral("Begin delete detail...") + number));
    EXPECT_TRUE(log.contains(QStringLiteral("End delete detail...") + number));
}

// Under auto replace a document is rewritten over the one Kestrix holds, which keeps its customer
// and what was paid on it: a file that names another customer, or a new amount below what was
// paid, is refused with the reason in the log, and the old document stays whole (header, lines,
// summary row and knock-offs); a replacement that keeps both is taken.
TEST_F(DocumentPostingTest, AReplacementThatWouldUnsettleItsDocumentIsRefusedWhole)
{
    const Mapping header {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("DocDate"), QStringLiteral("DOCDATE")},
                          {QStringLiteral("Code"), QStringLiteral("CODE")}};
    const Mapping itemLines {{QStringLiteral("ItemCode"), QStringLiteral("ITEM")}, {QStringLiteral("Qty"), QStringLiteral("QTY")},
                             {QStringLiteral("Amount"), QStringLiteral("AMOUNT")}};
    const Mapping accountLines {{QStringLiteral("Account"), QStringLiteral("ACCOUNT")}, {QStringLiteral("Amount"), QStringLiteral("AMOUNT")}};
    const QString holder = customer(), other = customer(), stock = item();
    // Each document is first posted at 100. Two cases fail on the amount alone, 60 being below the
    // 100 paid. Two fail on the customer alone, one with nothing paid and one where 77 would cover
    // the 30 paid. The last two are taken, and the one with 100 against 100 fixes the edge: an
    // amount equal to what was paid is enough.
    const struct
    {
        const char *kind;
        bool otherCustomer;
        // Zero means that no payment is made at all, not a payment of zero.
        double paid;
        // Amount of the replacement, kept as text because it serves both as a cell of the file and
        // in the expected result.
        const char *amount;
        const char *refusal; // with %1 the number, %2 the holder, %3 the other customer; none: taken
    } cases[] = {
        {"SL_IV", false, 100, "60", "%1: its amount 60.00 is less than the 100.00 already paid"},
        {"AR_IV", false, 100, "60", "%1: its amount 60.00 is less than the 100.00 already paid"},
        {"SL_IV", true, 0, "77", "%1 belongs to %2; the file names %3"},
        {"AR_IV", true, 30, "77", "%1 belongs to %2; the file names %3"},
        {"SL_IV", false, 100, "100", nullptr},
        {"AR_IV", false, 30, "45", nullptr},
    };
    for (const auto &c : cases) {
        const QString kind = QLatin1String(c.kind);
        SCOPED_TRACE(kind.toStdString() + (c.otherCustomer ? " for another customer" : "") + " at " + c.amount);
        const QString number = code(QStringLiteral("SIV"));
        // Leaves out PM and PRICE: the three pieces of the list give DOCNO, DOCDATE, CODE, ITEM,
        // QTY, ACCOUNT and AMOUNT, which is the order of the seven cells. One layout serves both
        // line mappings, since each reads only the columns it needs.
        const auto file = [&](const QString &company, const QString &amount) {
            load(kColumns.mid(0, 3) + kColumns.mid(4, 2) + kColumns.mid(7, 2),
                 {{number, QStringLiteral("01/04/2026"), company, stock, QStringLiteral("1"), QStringLiteral("500-000"), amount}});
        };
        // The previous case left this on, and the document made here has to be a new one.
        switches.autoReplace = false;
        cdsDocNo.clear();
        // Sales invoices take item lines, the others account lines.
        mapKind(kind, header, kind.startsWith(QLatin1String("SL")) ? itemLines : accountLines);
        file(holder, QStringLiteral("100"));
        verify();
        ASSERT_EQ(post().posted, 1) << rowStatuses().toStdString();
        if (c.paid > 0)
            pay(holder, number, c.paid);
        // Puts everything a replacement could upset into one text: customer, total, paid,
        // outstanding and the sum of the lines. For AR_IV at 100 with 30 paid that is the holder's
        // code followed by 100 30 70 100. A sales invoice is joined to its summary row in AR_IV,
        // which has the same DOCKEY; an AR_IV document is joined to itself.
        const QString ledger = QStringLiteral("SELECT m.CODE || ' ' || CAST(m.DOCAMT AS INTEGER) || ' ' || CAST(a.PAYMENTAMT AS INTEGER) || ' ' "
                                              "|| CAST(a.OUTSTANDING AS INTEGER) || ' ' || (SELECT CAST(SUM(d.AMOUNT) AS INTEGER) FROM %1DTL d "
                                              "WHERE d.DOCKEY = m.DOCKEY) FROM %1 m JOIN AR_IV a ON a.DOCKEY = m.DOCKEY WHERE m.DOCNO = '%2'")
                                   .arg(kind, number);
        const QStringList before = host.sql(ledger);

        switches.autoReplace = true;
        cdsDocNo.clear();
        file(c.otherCustomer ? other : holder, QLatin1String(c.amount));
        verify();
        // Verification accepts the replacement in each of the cases. The refusals below therefore
        // come from posting, and are counted as refused and not as unticked.
        ASSERT_EQ(documents().value(0).section(QLatin1Char('|'), 2, 2), QStringLiteral("RR"));
        const int mark = host.log.size();
        const DocumentPostOutcome outcome = post();
        if (!c.refusal) {
            EXPECT_EQ(outcome.posted, 1) << logSince(mark).join(QLatin1Char('\n')).toStdString();
            // %2 stands for the total and again for the sum of the lines, which must agree. With
            // 45 as the new amount and 30 paid, the text after the customer is 45 30 15 45.
            EXPECT_EQ(host.sql(ledger), QStringList {QStringLiteral("%1 %2 %3 %4 %2").arg(holder, QLatin1String(c.amount)).arg(c.paid)
                                                         .arg(QString::number(QString::fromLatin1(c.amount).toDouble() - c.paid))});
            continue;
        }
        EXPECT_EQ(outcome.refused, 1);
        EXPECT_EQ(statuses(), QStringList {QStringLiteral("Fail")});
        // Filled with replace() because the templates differ: the first names only %1, and arg()
        // complains about a placeholder it can't find.
        const QString reason = QString::fromLatin1(c.refusal)
                                   .replace(QStringLiteral("%1"), number)
                                   .replace(QStringLiteral("%2"), holder)
                                   .replace(QStringLiteral("%3"), other);
        // The reason is only a part of its log line, so the lines are joined and searched as one
        // text.
        EXPECT_TRUE(logSince(mark).join(QLatin1Char('\n')).contains(reason)) << logSince(mark).join(QLatin1Char('\n')).toStdString();
        // Equal text before and after shows that nothing was half done: neither the header, the
        // lines nor what was paid has moved.
        EXPECT_EQ(host.sql(ledger), before);
    }
}

// Tax-inclusive pricing is switched on after the amounts, and where an amount or tax amount is
// given without Kestrix working the line out again: the given tax amount stands (Kestrix would
// make 6 of 106 at 6%); a line given no tax amount gets its tax at Save. A mapped empty tax cell
// writes an empty tax code.
TEST_F(DocumentPostingTest, TaxInclusiveLinesKeepTheAmountsTheyGive)
{
    // The amount and tax amount are mapped next to the inclusive flag, so that each line can say
    // for itself what it gives and what it leaves to be worked out.
    const Mapping lineMap {{QStringLiteral("ItemCode"), QStringLiteral("ITEM")}, {QStringLiteral("Tax"), QStringLiteral("TAX")},
                           {QStringLiteral("TaxInclusive"), QStringLiteral("INCL")}, {QStringLiteral("Amount"), QStringLiteral("AMOUNT")},
                           {QStringLiteral("TaxAmt"), QStringLiteral("TAXAMT")}};
    mapKind(QStringLiteral("SL_IV"),
            {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("DocDate"), QStringLiteral("DOCDATE")}, {QStringLiteral("Code"), QStringLiteral("CODE")}},
            lineMap);
    const QString c = customer(), i = item(), number = code(QStringLiteral("TX"));
    const QString date = QStringLiteral("01/05/2026");
    // DOCNO DOCDATE CODE ITEM TAX INCL AMOUNT TAXAMT
    load({QStringLiteral("DOCNO"), QStringLiteral("DOCDATE"), QStringLiteral("CODE"), QStringLiteral("ITEM"), QStringLiteral("TAX"),
          QStringLiteral("INCL"), QStringLiteral("AMOUNT"), QStringLiteral("TAXAMT")},
         {{number, date, c, i, QStringLiteral("SR"), QStringLiteral("1"), QStringLiteral("106"), QStringLiteral("5")},
          {number, date, c, i, QStringLiteral("SR"), QStringLiteral("0"), QStringLiteral("100"), QString()},
          {number, date, c, i, QString(), QStringLiteral("1"), QStringLiteral("50"), QString()}});
    verify();
    ASSERT_EQ(rowStatuses(), QStringLiteral("Ok|Ok|Ok"));
    post();
    // A null tax code would show as "-", so the third result, which starts with a blank, proves
    // that an empty text was written. The second line's 6 is 6% of 100, worked out because its tax
    // cell is empty, while the first keeps the 5 it was given. Sorting by SEQ keeps the lines in
    // the file's order.
    EXPECT_EQ(host.sql(QStringLiteral("SELECT COALESCE(D.TAX, '-') || ' ' || D.TAXINCLUSIVE || ' ' || CAST(D.AMOUNT AS INTEGER) || ' ' || "
                                      "CAST(D.TAXAMT AS INTEGER) FROM SL_IVDTL D JOIN SL_IV M ON M.DOCKEY = D.DOCKEY "
                                      "WHERE M.DOCNO = '%1' ORDER BY D.SEQ")
                           .arg(number)),
              QStringList({QStringLiteral("SR 1 106 5"), QStringLiteral("SR 0 100 6"), QStringLiteral(" 1 50 0")}));
}

// A delivery order transferred into invoices twice: the second invoice sees only what the first
// left, and the lines name their source.
TEST_F(DocumentPostingTest, ADeliveryOrderTransferredTwiceLeavesLessForTheSecondInvoice)
{
    const QString c = customer(), i = item();
    const QString order = code(QStringLiteral("DO"));
    const Mapping header {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("DocDate"), QStringLiteral("DOCDATE")},
                          {QStringLiteral("Code"), QStringLiteral("CODE")}};
    mapKind(QStringLiteral("SL_DO"), header, {{QStringLiteral("ItemCode"), QStringLiteral("ITEM")}, {QStringLiteral("Qty"), QStringLiteral("QTY")}});
    // One line of 10, the quantity the invoices below draw from. The PM cell is empty because this
    // kind doesn't map it.
    load(kColumns.mid(0, 6), {{order, QStringLiteral("01/06/2026"), c, QString(), i, QStringLiteral("10")}});
    verify();
    ASSERT_EQ(post().posted, 1);

    const QStringList columns {QStringLiteral("DOCNO"), QStringLiteral("DOCDATE"), QStringLiteral("CODE"), QStringLiteral("ITEM"),
                               QStringLiteral("QTY"),   QStringLiteral("FROMTYPE"), QStringLiteral("FROMNO"), QStringLiteral("FROMSEQ")};
    // A line names its source by document type, number and line sequence, all three from the file;
    // the keys behind them are looked up on the way.
    const Mapping transfer {{QStringLiteral("ItemCode"), QStringLiteral("ITEM")}, {QStringLiteral("Qty"), QStringLiteral("QTY")},
                            {QStringLiteral("FROMDOCTYPE"), QStringLiteral("FROMTYPE")}, {QStringLiteral("FromDocNo"), QStringLiteral("FROMNO")},
                            {QStringLiteral("FromSeqNo"), QStringLiteral("FROMSEQ")}};
    // Runs a whole file of one invoice. The mapping is repeated because the order was posted under
    // another kind, and the document list is cleared so that status(0) and the outcome concern
    // this invoice alone.
    const auto invoice = [&](const QString &number, const QString &quantity) {
        cdsDocNo.clear();
        mapKind(QStringLiteral("SL_IV"), header, transfer);
        load(columns, {{number, QStringLiteral("02/06/2026"), c, i, quantity, QStringLiteral("DO"), order, QStringLiteral("1")}});
        verify();
        return post();
    };
    const QString first = code(QStringLiteral("IV")), second = code(QStringLiteral("IV")), third = code(QStringLiteral("IV"));
    EXPECT_EQ(invoice(first, QStringLiteral("6")).posted, 1);
    // The invoice line's source fields must equal the order's own DOCKEY and DTLKEY. Both queries
    // build the same text, the constant 'DO ' in the second matching the type and blank in the
    // first.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT D.FROMDOCTYPE || ' ' || D.FROMDOCKEY || ' ' || D.FROMDTLKEY FROM SL_IVDTL D "
                                           "JOIN SL_IV M ON M.DOCKEY = D.DOCKEY WHERE M.DOCNO = '%1'")
                                .arg(first)),
              host.sqlValue(QStringLiteral("SELECT 'DO ' || M.DOCKEY || ' ' || D.DTLKEY FROM SL_DODTL D JOIN SL_DO M ON M.DOCKEY = D.DOCKEY "
                                           "WHERE M.DOCNO = '%1'")
                                .arg(order)));

    // Only 4 are left: 5 is refused by verification and not posted; 4 is taken.
    const DocumentPostOutcome beyond = invoice(second, QStringLiteral("5"));
    EXPECT_EQ(status(0), QStringLiteral("Outstanding Qty > Transfer Qty...FromDocNo %1 Seq : 1\r\n").arg(order));
    EXPECT_EQ(beyond.posted, 0);
    // Counted as unticked and not as refused, because verification had already taken the tick away
    // before anything was saved.
    EXPECT_EQ(beyond.unticked, 1);
    // Exactly what is left: 6 and 4 make up the 10, and an equal quantity is not yet too much.
    EXPECT_EQ(invoice(third, QStringLiteral("4")).posted, 1);
    // The first and the third are there, the second is not.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM SL_IV WHERE DOCNO IN ('%1', '%2', '%3')").arg(first, second, third)),
              QStringLiteral("2"));
}

// A document Kestrix refuses in the middle of a file is logged, its rows say why, and it is left
// out whole; the documents after it are posted, and the closing box says how many failed and
// where to look.
TEST_F(DocumentPostingTest, ARefusedDocumentInTheMiddleLeavesTheOthersPosted)
{
    // The description is read from the PM column, which lets one line carry a text that can't be
    // stored.
    mapKind(QStringLiteral("AR_IV"),
            {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("DocDate"), QStringLiteral("DOCDATE")}, {QStringLiteral("Code"), QStringLiteral("CODE")}},
            {{QStringLiteral("Description"), QStringLiteral("PM")}, {QStringLiteral("Amount"), QStringLiteral("AMOUNT")}});
    switches.automatic = true;
    const QString c = customer();
    const QString date = QStringLiteral("01/07/2026");
    const QString a = code(QStringLiteral("A")), b = code(QStringLiteral("B")), d = code(QStringLiteral("D"));
    // The second document's second line has a description longer than Kestrix keeps.
    load(kColumns.mid(0, 9), {{a, date, c, QStringLiteral("one"), {}, {}, {}, {}, QStringLiteral("10")},
                              {b, date, c, QStringLiteral("two"), {}, {}, {}, {}, QStringLiteral("20")},
                              {b, date, c, QString(250, QLatin1Char('x')), {}, {}, {}, {}, QStringLiteral("30")},
                              {d, date, c, QStringLiteral("four"), {}, {}, {}, {}, QStringLiteral("40")}});
    verify();
    const int mark = host.log.size();
    const DocumentPostOutcome outcome = post();

    // Three statuses for four rows, as the two rows of the middle document share one.
    EXPECT_EQ(statuses(), QStringList({QStringLiteral("Ok"), QStringLiteral("Fail"), QStringLiteral("Ok")}));
    // Each row of the refused document says why, not only the log.
    const QStringList rows = rowStatuses().split(QLatin1Char('|'));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], QStringLiteral("Ok"));
    // Only the second of these rows has the long text, but the refusal concerns the whole
    // document, so the reason is put on both.
    for (int row : {1, 2})
        EXPECT_TRUE(rows[row].contains(QStringLiteral("too long for field DESCRIPTION"))) << rows[row].toStdString();
    EXPECT_EQ(rows[3], QStringLiteral("Ok"));
    // The first line of this document was acceptable, so an empty count shows that no header was
    // left behind for it.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AR_IV WHERE DOCNO = '%1'").arg(b)), QStringLiteral("0"));
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AR_IVDTL D JOIN AR_IV M ON M.DOCKEY = D.DOCKEY WHERE M.DOCNO = '%1'").arg(d)),
              QStringLiteral("1"));
    const QStringList log = logSince(mark);
    EXPECT_EQ(log.value(0), QStringLiteral("Function : PostToAcc..."));
    EXPECT_TRUE(log.contains(QStringLiteral("Post AR_IV - DocNo : %1 - Ok").arg(d)));
    const QString prefix = QStringLiteral("Error Post : Message AR_IV - DocNo : %1 - ").arg(b);
    // One line for the document, not one for each of its two rows.
    EXPECT_EQ(std::count_if(log.cbegin(), log.cend(), [&](const QString &line) { return line.startsWith(prefix); }), 1);
    EXPECT_FALSE(outcome.canMove());
    const MessageRequest box = outcome.closingMessage();
    EXPECT_EQ(box.kind, MessageRequest::Kind::Warning);
    // The box counts documents and not rows, and its last sentence counts the ones refused while
    // saving.
    EXPECT_EQ(box.text, QStringLiteral("2 of 3 document(s) posted, 1 failed.\n"
                                       "Each failed document shows \"Fail\" in the Status column of the document list.\n"
                                       "1 could not be saved: the Status column of its rows gives Kestrix's reason."));
}

// What verification resolved is what the lines and the cash book's header get: without a unit
// the item's unit, the one its barcode names or its base unit; the payment method a bank's name
// names.
TEST_F(DocumentPostingTest, ResolvedItemsUnitsAndPaymentMethodsAreWritten)
{
    const QString barcoded = item();
    // A second unit beside the one item() gives, with a rate of 12 and not marked as the base. The
    // barcode below names this unit, so a line read by barcode and one read by item code must end
    // up with different units.
    exec(QStringLiteral("INSERT INTO ST_ITEM_UOM (CODE, UOM, RATE, ISBASE) VALUES ('%1', 'BOX', 12, 0)").arg(barcoded));
    const QString barcode = code(QStringLiteral("BC"));
    exec(QStringLiteral("INSERT INTO ST_ITEM_BARCODE (AUTOKEY, CODE, UOM, BARCODE) VALUES (%1, '%2', 'BOX', '%3')").arg(key()).arg(barcoded, barcode));
    const QString plain = item(QStringLiteral("PCS"));
    // No unit is mapped, so whatever unit a line ends up with was found during verification.
    mapKind(QStringLiteral("SL_IV"),
            {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("DocDate"), QStringLiteral("DOCDATE")}, {QStringLiteral("Code"), QStringLiteral("CODE")}},
            {{QStringLiteral("ItemCode"), QStringLiteral("ITEM")}, {QStringLiteral("Qty"), QStringLiteral("QTY")}});
    const QString c = customer(), number = code(QStringLiteral("IV"));
    const QString date = QStringLiteral("01/08/2026");
    // The ITEM cell holds a barcode in the first row and item codes in the other two.
    load(kColumns.mid(0, 6), {{number, date, c, QString(), barcode, QStringLiteral("1")},
                              {number, date, c, QString(), barcoded, QStringLiteral("1")},
                              {number, date, c, QString(), plain, QStringLiteral("1")}});
    verify();
    ASSERT_EQ(rowStatuses(), QStringLiteral("Ok|Ok|Ok"));
    post();
    // The first line must show the item's own code in place of the barcode, with BOX. The second
    // is the same item named directly and gets UNIT, which shows that a unit merely existing for
    // the item isn't enough to be picked.
    EXPECT_EQ(host.sql(QStringLiteral("SELECT D.ITEMCODE || ' ' || D.UOM FROM SL_IVDTL D JOIN SL_IV M ON M.DOCKEY = D.DOCKEY "
                                      "WHERE M.DOCNO = '%1' ORDER BY D.SEQ")
                           .arg(number)),
              QStringList({barcoded + QStringLiteral(" BOX"), barcoded + QStringLiteral(" UNIT"), plain + QStringLiteral(" PCS")}));

    // Gives the account a bank name that the voucher can use in place of its code.
    exec(QStringLiteral("UPDATE GL_ACC SET DESCRIPTION2 = 'Bank of the test' WHERE CODE = '310-000'"));
    cdsDocNo.clear();
    mapKind(QStringLiteral("GL_PV"),
            {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("DocDate"), QStringLiteral("DOCDATE")},
             {QStringLiteral("PaymentMethod"), QStringLiteral("PM")}},
            {{QStringLiteral("Code"), QStringLiteral("ACCOUNT")}, {QStringLiteral("Amount"), QStringLiteral("AMOUNT")}});
    const QString voucher = code(QStringLiteral("PV"));
    load(kColumns.mid(0, 9), {{voucher, date, {}, QStringLiteral("Bank of the test"), {}, {}, {}, QStringLiteral("900-000"), QStringLiteral("25")}});
    verify();
    ASSERT_EQ(rowStatuses(), QStringLiteral("Ok"));
    post();
    // The header must hold the account's code and not the name that stood in the file.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT PAYMENTMETHOD FROM GL_CB WHERE DOCNO = '%1'").arg(voucher)), QStringLiteral("310-000"));
}

// Opening transactions are headers alone: no line is written, the tax and amounts neither.
TEST_F(DocumentPostingTest, AnOpeningTransactionIsSavedAsItsHeaderAlone)
{
    mapKind(QStringLiteral("AR_IV"),
            {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("DocDate"), QStringLiteral("DOCDATE")}, {QStringLiteral("Code"), QStringLiteral("CODE")}},
            {{QStringLiteral("Amount"), QStringLiteral("AMOUNT")}});
    // For this kind the switch means opening transactions, so only the header is to be written.
    switches.isOpening = true;
    const QString c = customer(), number = code(QStringLiteral("OB"));
    load(kColumns.mid(0, 9), {{number, QStringLiteral("01/01/2026"), c, {}, {}, {}, {}, {}, QStringLiteral("500")}});
    verify();
    EXPECT_EQ(post().posted, 1);
    // Checks that the header exists, because the line count below would read "0/0" for a missing
    // document as well.
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT CODE FROM AR_IV WHERE DOCNO = '%1'").arg(number)), c);
    // The mapped amount of 500 must not have become a line.
    EXPECT_EQ(lines(QStringLiteral("AR_IV"), number, QStringLiteral("AMOUNT")), QStringLiteral("0/0"));
}

// The record range counts documents by Seq; a number given as the placeholder is numbered by
// Kestrix, and logged under the number it was given; one that only contains it is written as read.
TEST_F(DocumentPostingTest, TheRangeCountsDocumentsAndThePlaceholderIsNumbered)
{
    switches.automatic = true;
    mapKind(QStringLiteral("GL_JE"), {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("DocDate"), QStringLiteral("DOCDATE")}},
            {{QStringLiteral("Code"), QStringLiteral("ACCOUNT")}, {QStringLiteral("LocalDR"), QStringLiteral("DR")},
             {QStringLiteral("LocalCR"), QStringLiteral("CR")}, {QStringLiteral("DR"), QStringLiteral("DR")}, {QStringLiteral("CR"), QStringLiteral("CR")},
             {QStringLiteral("Description"), QStringLiteral("PM")}});
    // The second number has the placeholder inside a longer text, so it has to be stored just as
    // it stands.
    const QString skipped = code(QStringLiteral("JE")), quoted = QStringLiteral("x<<NEW>>") + code(QString());
    // Written into the description of all the lines, since the number to be drawn isn't known and
    // the documents need something else to be found by.
    const QString mark = code(QStringLiteral("MARK"));
    const QString date = QStringLiteral("01/09/2026");
    // Gives two lines of 5, debit on one account and credit on another, so that each journal
    // balances. Each row has a cell for all eleven columns.
    const auto journal = [&](const QString &number) {
        return QList<QStringList> {{number, date, {}, mark, {}, {}, {}, QStringLiteral("900-000"), {}, QStringLiteral("5"), QStringLiteral("0")},
                                   {number, date, {}, mark, {}, {}, {}, QStringLiteral("500-000"), {}, QStringLiteral("0"), QStringLiteral("5")}};
    };
    load(kColumns, journal(skipped) + journal(QStringLiteral(" <<new>> ")) + journal(quoted));
    verify();
    DocumentPosting poster(host.services(), host.server(), *kind, tables(), switches);
    // The range includes both ends, so the first of the three documents is left out and the other
    // two are posted.
    poster.setRange(2, 3);
    int total = 0;
    // The callback's second number is kept. It comes out as 3, so the progress runs over the whole
    // document list although only two are in the range; 0 would mean it was never called.
    poster.progress() = [&](int, int all) { total = all; };
    const int logMark = host.log.size();
    const DocumentPostOutcome outcome = poster.PostToAcc();

    EXPECT_EQ(outcome.documents, 2);
    EXPECT_EQ(total, 3);
    // A document outside the range keeps an empty status, neither "Ok" nor "Fail".
    EXPECT_EQ(statuses(), QStringList({QString(), QStringLiteral("Ok"), QStringLiteral("Ok")}));
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM GL_JE WHERE DOCNO = '%1'").arg(skipped)), QStringLiteral("0"));
    // Each document has two lines with the same text, and without DISTINCT its number would come
    // back twice and spoil the count.
    const QStringList numbers = host.sql(QStringLiteral("SELECT DISTINCT M.DOCNO FROM GL_JE M JOIN GL_JEDTL D ON D.DOCKEY = M.DOCKEY "
                                                        "WHERE D.DESCRIPTION = '%1'")
                                             .arg(mark));
    ASSERT_EQ(numbers.size(), 2);
    EXPECT_TRUE(numbers.contains(quoted));
    for (const QString &number : numbers)
        EXPECT_FALSE(number.contains(QLatin1String("<<"), Qt::CaseInsensitive) && number != quoted) << number.toStdString();
    // The pattern is tied to both ends, so the number written as read, which starts with "x",
    // can't match. Exactly one match means that exactly one number was drawn.
    const QStringList drawn = QStringList(numbers).filter(QRegularExpression(QStringLiteral("^JE-\\d{5}$")));
    ASSERT_EQ(drawn.size(), 1);
    const QStringList log = logSince(logMark);
    // The log gives the number that was drawn, which a reader needs to find the journal, and not
    // the placeholder from the file.
    EXPECT_TRUE(log.contains(QStringLiteral("Post GL_JE - DocNo : %1 - Ok").arg(drawn.first()))) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Post GL_JE - DocNo : %1 - Ok").arg(quoted))) << log.join(QLatin1Char('\n')).toStdString();
}

// An assembly gets the lines of its item's bill of materials from Kestrix: the file's rows take
// their place, unless "System Auto Detail" is ticked, which keeps Kestrix's lines.
TEST_F(DocumentPostingTest, AnAssemblyTakesTheFileRowsOrKeepsKestrixLines)
{
    const QString assembled = item(), part = item(), other = item();
    // The bill of materials asks for 2 of one part and, in the next statement, 3 of another. Both
    // differ from the file's single row of 5, so the lines read back tell which source they came
    // from.
    exec(QStringLiteral("INSERT INTO ST_ITEM_BOM (AUTOKEY, SEQ, CODE, SUBCODE, QTY, UOM) VALUES (%1, 1, '%2', '%3', 2, 'UNIT')")
             .arg(key())
             .arg(assembled, part));
    exec(QStringLiteral("INSERT INTO ST_ITEM_BOM (AUTOKEY, SEQ, CODE, SUBCODE, QTY, UOM) VALUES (%1, 2, '%2', '%3', 3, 'UNIT')")
             .arg(key())
             .arg(assembled, other));
    for (const bool systemDetail : {false, true}) {
        SCOPED_TRACE(systemDetail);
        cdsDocNo.clear();
        // The header's item is read from the PM column and the line's from ITEM, so that the item
        // assembled and its part can differ in one row.
        mapKind(QStringLiteral("ST_AS"),
                {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("DocDate"), QStringLiteral("DOCDATE")},
                 {QStringLiteral("ItemCode"), QStringLiteral("PM")}},
                {{QStringLiteral("ItemCode"), QStringLiteral("ITEM")}, {QStringLiteral("Qty"), QStringLiteral("QTY")}});
        // For assemblies this switch carries the "System Auto Detail" tick.
        switches.isOpening = systemDetail;
        const QString number = code(QStringLiteral("AS"));
        load(kColumns.mid(0, 6), {{number, QStringLiteral("01/10/2026"), {}, assembled, part, QStringLiteral("5")}});
        verify();
        ASSERT_EQ(post().posted, 1);
        // With the tick off, the file's row of 5 is the only line and the second part is gone.
        // With it on, both parts stand at 2 and 3 and the file's quantity is not used. DTLKEY
        // settles the order of lines that share a SEQ.
        EXPECT_EQ(host.sql(QStringLiteral("SELECT D.ITEMCODE || ' ' || CAST(D.QTY AS INTEGER) FROM ST_ASDTL D JOIN ST_AS M ON M.DOCKEY = D.DOCKEY "
                                          "WHERE M.DOCNO = '%1' ORDER BY D.SEQ, D.DTLKEY")
                               .arg(number)),
                  systemDetail ? QStringList({part + QStringLiteral(" 2"), other + QStringLiteral(" 3")}) : QStringList {part + QStringLiteral(" 5")});
    }
}

} // namespace
