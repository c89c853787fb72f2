/*
 * Runs the document verifier over small sets of import rows and compares what it refuses and lists
 * with what is expected. A test picks a kind, maps target fields to source columns, loads rows and
 * verifies; the answer is then read from the rows' Status, Checked and underscore columns, and
 * from the document list in cdsDocNo. Records the rows should collide with are written to Kestrix
 * beforehand. The tables and switches belong to the fixture, so a second run within a test starts
 * from what the first left there. Tests that call VerifyV1 without the fixture's verify() define
 * the document list themselves first.
 */
#include "CountingServer.h"
#include "DocumentCheckFixture.h"

#include <algorithm>

namespace {

// Status of a row without a fault. It has no line ending, unlike a refusal, so a passing row is
// compared with this text itself and not with lines().
const QString Ok = QStringLiteral("Ok");

// Builds the Status text of a refused row: one reason a line, with a line ending after the last as
// well. Two reasons A and B give "A\r\nB\r\n". The order counts, since the tests compare the whole
// text.
QString lines(const QStringList &messages)
{
    return messages.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Adds the sales invoice set-up shared by many tests, a held invoice to collide with, and a run
// whose statements are counted.
class DocumentVerificationTest : public DocumentCheckFixture
{
protected:
    // A sales invoice file: number, customer, agent, area, project, terms.
    void invoices(const QList<QStringList> &rows)
    {
        // The kind is set before the mapping and rows. Rows may be shorter than the six columns:
        // several tests give only a number and a customer.
        setKind(QStringLiteral("SL_IV"));
        map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")},
                        {QStringLiteral("Code"), QStringLiteral("CUSTOMER")},
                        {QStringLiteral("Agent"), QStringLiteral("AGENT")},
                        {QStringLiteral("Area"), QStringLiteral("AREA")},
                        {QStringLiteral("Project"), QStringLiteral("PROJECT")},
                        {QStringLiteral("Terms"), QStringLiteral("TERMS")}});
        load({QStringLiteral("DOCNO"), QStringLiteral("CUSTOMER"), QStringLiteral("AGENT"), QStringLiteral("AREA"),
              QStringLiteral("PROJECT"), QStringLiteral("TERMS")},
             rows);
    }
    // An invoice Kestrix holds already, in the sales table and its summary; its key.
    // Verifies the loaded sales invoices with every statement sent through counting, with an
    // empty verify cache; whether any row was refused.
    bool verifyCounted(CountingServer &counting)
    {
        // The cache and the counting server are captured by reference below, so both must outlive
        // the verifier. A new cache for each call means no answer of an earlier run can lower the
        // counts.
        MemTable cache;
        DefineVerifyCache(cache);
        // Only this local context is redirected; the fixture's own services go on using the host's
        // server and cache.
        ServiceContext context = host.services().context();
        context.bizApp = [&]() -> KxServer & { return counting; };
        context.verifyCache = [&]() -> MemTable & { return cache; };
        ImportServices services(context);
        // The lookups are built on the same redirected services as the verifier, otherwise their
        // statements would go uncounted. The kind is fixed here, so a caller must have loaded
        // sales invoices.
        DocumentLookups runLookups(services, QStringLiteral("SL_IV"), host.buildNo);
        DocumentVerifier verifier(services, runLookups, {cdsData, cdsTarget, cdsTarget2, cdsDocNo}, switches);
        verifier.VerifyV1();
        return verifier.rowsRefused();
    }

    // Writes the invoice under two different keys and returns the one in SL_IV. That is the key
    // the document list is expected to show; the AR_IV key is not kept.
    int existingInvoice(const QString &docNo, const QString &customer)
    {
        const int dockey = key();
        exec(QStringLiteral("INSERT INTO SL_IV (DOCKEY, DOCNO, CODE) VALUES (%1, '%2', '%3')").arg(dockey).arg(docNo, customer));
        exec(QStringLiteral("INSERT INTO AR_IV (DOCKEY, DOCNO, CODE) VALUES (%1, '%2', '%3')").arg(key()).arg(docNo, customer));
        return dockey;
    }
};

// Each case is one row with its own number, so each is the first row of its document and has its
// header checked. The row index is also the case index, which lets the loop below compare them
// directly.
TEST_F(DocumentVerificationTest, HeaderValuesAreCheckedOnTheFirstRowOfEachDocument)
{
    const QString c = customer();
    const QString taken = code(QStringLiteral("IV"));
    existingInvoice(taken, c);
    // Four dashes stand for no agent, area or project: the first case uses them in those three
    // columns and is accepted.
    const QString d = QStringLiteral("----");
    const struct
    {
        QStringList row;
        QString status;
    } cases[] = {
        {{code(QStringLiteral("IV")), c, d, d, d, QStringLiteral("C.O.D.")}, Ok},
        {{code(QStringLiteral("IV")), QStringLiteral("NOBODY"), d, d, d, {}}, lines({QStringLiteral("Invalid Company Code")})},
        {{code(QStringLiteral("IV")), c, QStringLiteral("NOAGENT"), d, d, {}}, lines({QStringLiteral("Invalid Agent Code")})},
        {{code(QStringLiteral("IV")), c, d, QStringLiteral("NOAREA"), d, {}}, lines({QStringLiteral("Invalid Area Code")})},
        {{code(QStringLiteral("IV")), c, d, d, QStringLiteral("NOPRJ"), {}},
         lines({QStringLiteral("Invalid Master Project Code - NOPRJ")})},
        {{code(QStringLiteral("IV")), c, {}, {}, {}, QStringLiteral("NOTERMS")}, lines({QStringLiteral("Invalid Terms Code")})},
        {{taken, c, {}, {}, {}, {}}, lines({QStringLiteral("Duplicate Doc No")})},
        {{code(QStringLiteral("IV")), c, QStringLiteral("NOAGENT"), QStringLiteral("NOAREA"), {}, QStringLiteral("NOTERMS")},
         lines({QStringLiteral("Invalid Terms Code"), QStringLiteral("Invalid Agent Code"), QStringLiteral("Invalid Area Code")})},
        {{QStringLiteral("  "), c, {}, {}, {}, {}}, lines({QStringLiteral("Empty Doc No")})},
    };
    QList<QStringList> rows;
    // Rows are added in the order of the cases; the comparison by index below depends on it.
    for (const auto &row : cases)
        rows << row.row;
    invoices(rows);
    EXPECT_TRUE(verify());
    for (int row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(status(row), cases[row].status) << "row " << row;
        // Without automatic replacement, Checked follows Status: T for a row that is Ok and F for
        // one with a reason, however many reasons it has.
        EXPECT_EQ(cell(row, QStringLiteral("Checked")), cases[row].status == Ok ? QStringLiteral("T") : QStringLiteral("F")) << row;
    }
    // A row without a number joins no document.
    EXPECT_EQ(cdsDocNo.recordCount(), rows.size() - 1);
}

// Seven rows become four documents. Rows 0 and 1 differ only in case and share one; row 2 has the
// same number but another customer and opens its own; row 3 has no number and joins none; row 4
// has a longer number; rows 5 and 6 differ in the case of ä and share the last.
TEST_F(DocumentVerificationTest, RowsAreGroupedByNumberWithoutRegardToCaseAndByCustomer)
{
    const QString first = customer();
    const QString second = customer();
    // The prefix is in small letters so that toUpper() gives a different spelling of the same
    // number.
    const QString number = code(QStringLiteral("iv"));
    // Letters beyond ASCII are compared without regard to case too.
    invoices({{number, first}, {number.toUpper(), first}, {number.toUpper(), second}, {QString(), first}, {number + QStringLiteral("B"), first},
              {number + QStringLiteral("ä"), first}, {number.toUpper() + QStringLiteral("Ä"), first}});
    verify();
    // Each entry reads sequence, Checked, action, number, company code, key of the existing
    // document and payment method, parted by bars. IM is the action of an ordinary import and RR
    // that of a replacement. The number keeps the spelling of the document's first row, so
    // document 1 shows the small letters although row 1 has capitals.
    EXPECT_EQ(documents(), (QStringList {QStringLiteral("1|T|IM|%1|%2||").arg(number, first),
                                         QStringLiteral("2|T|IM|%1|%2||").arg(number.toUpper(), second),
                                         QStringLiteral("3|T|IM|%1B|%2||").arg(number, first),
                                         QStringLiteral("4|T|IM|%1ä|%2||").arg(number, first)}));
    for (int row : {0, 1, 2, 4, 5, 6})
        EXPECT_EQ(status(row), Ok) << row;
    EXPECT_EQ(cell(2, QStringLiteral("_CoCode")), second);
    // The row without a number is refused even though no document in the list carries its fault.
    EXPECT_EQ(cell(3, QStringLiteral("Checked")), QStringLiteral("F"));
}

// The rows are not loaded again between the runs; only Kestrix changes. A "not found" kept from
// the first run would leave both rows refused in the second.
TEST_F(DocumentVerificationTest, ACompanyIsAskedForAgainInTheNextRun)
{
    const QString id = code(QStringLiteral("C"));
    invoices({{code(QStringLiteral("IV")), id}, {code(QStringLiteral("IV")), id}});
    verify();
    EXPECT_EQ(status(1), lines({QStringLiteral("Invalid Company Code")}));
    exec(QStringLiteral("INSERT INTO AR_CUSTOMER (CODE, COMPANYNAME) VALUES ('%1', 'Customer')").arg(id));
    verify();
    EXPECT_EQ(status(0), Ok);
    EXPECT_EQ(status(1), Ok);
    EXPECT_EQ(cell(1, QStringLiteral("_CoCode")), id);
}

// With automatic replacement on, a duplicate number alone no longer refuses a row: its reason
// stays in Status, but Checked is T and the document becomes RR with the existing key. A second
// fault, here the agent, brings back F and IM.
TEST_F(DocumentVerificationTest, AutoReplaceTakesADocumentWhoseOnlyFaultIsItsNumber)
{
    const QString c = customer();
    const QString replaced = code(QStringLiteral("IV"));
    const QString refused = code(QStringLiteral("IV"));
    const int replacedKey = existingInvoice(replaced, c);
    const int refusedKey = existingInvoice(refused, c);
    invoices({{replaced, c}, {replaced, c}, {refused, c, QStringLiteral("NOAGENT")}});
    switches.autoReplace = true;
    EXPECT_TRUE(verify()) << "the row with a wrong agent keeps the file pending";
    EXPECT_EQ(status(0), lines({QStringLiteral("Duplicate Doc No")}));
    EXPECT_EQ(cell(0, QStringLiteral("Checked")), QStringLiteral("T"));
    // The duplicate is reported on the first row of the document only, so the second row with the
    // same number is Ok.
    EXPECT_EQ(status(1), Ok);
    EXPECT_EQ(status(2), lines({QStringLiteral("Duplicate Doc No"), QStringLiteral("Invalid Agent Code")}));
    EXPECT_EQ(cell(2, QStringLiteral("Checked")), QStringLiteral("F"));
    // Both documents carry the key of the invoice they collide with, the refused one too; only
    // Checked and the action tell them apart.
    EXPECT_EQ(documents(), (QStringList {QStringLiteral("1|T|RR|%1|%2|%3|").arg(replaced, c).arg(replacedKey),
                                         QStringLiteral("2|F|IM|%1|%2|%3|").arg(refused, c).arg(refusedKey)}));
}

// The result of a run must gather refusals over the rows. In the first file the refused row comes
// before a replaced one, so a result taken from the last row alone would wrongly be false.
TEST_F(DocumentVerificationTest, AnEarlierRefusedRowKeepsTheFilePendingThoughTheLastWasReplaced)
{
    const QString c = customer();
    const QString replaced = code(QStringLiteral("IV"));
    existingInvoice(replaced, c);
    switches.autoReplace = true;
    invoices({{code(QStringLiteral("IV")), QStringLiteral("NOBODY")}, {replaced, c}});
    EXPECT_TRUE(verify());
    invoices({{replaced, c}, {code(QStringLiteral("IV")), c}});
    EXPECT_FALSE(verify()) << "a replacement alone leaves the file free to move";
    // The same rows are run again with only the switch changed: the duplicate that was a
    // replacement a moment ago is now a refusal.
    switches.autoReplace = false;
    EXPECT_TRUE(verify());
}

// The company's fault is written before the duplicate's, and together they bar replacement
// although the switch is on.
TEST_F(DocumentVerificationTest, AnInvalidCompanyKeepsTheDuplicateFromReplacement)
{
    const QString c = customer();
    const QString taken = code(QStringLiteral("IV"));
    existingInvoice(taken, c);
    switches.autoReplace = true;
    invoices({{taken, QStringLiteral("NOBODY")}});
    EXPECT_TRUE(verify());
    EXPECT_EQ(status(0), lines({QStringLiteral("Invalid Company Code"), QStringLiteral("Duplicate Doc No")}));
    // Sections 1 and 2 are the second and third parts, counted from nought: "1|F|IM|..." gives
    // "F|IM". value(0) yields an empty text if the list is empty, so the check then fails without
    // reading past the end.
    EXPECT_EQ(documents().value(0).section(QLatin1Char('|'), 1, 2), QStringLiteral("F|IM"));
}

// Here the number is taken only together with its supplier. The holder's row is a duplicate, while
// the same number from the other supplier passes and its document has no key.
TEST_F(DocumentVerificationTest, PurchaseInvoicesAreDuplicatesOnlyForTheSameSupplier)
{
    setKind(QStringLiteral("PH_PI"));
    const QString holder = supplier();
    const QString other = supplier();
    const QString number = code(QStringLiteral("PI"));
    const int dockey = key();
    exec(QStringLiteral("INSERT INTO PH_PI (DOCKEY, DOCNO, CODE) VALUES (%1, '%2', '%3')").arg(dockey).arg(number, holder));
    // This record has a key of its own. The document list is expected to show the PH_PI key kept
    // above, not this one.
    exec(QStringLiteral("INSERT INTO AP_PI (DOCKEY, DOCNO, CODE) VALUES (%1, '%2', '%3')").arg(key()).arg(number, holder));
    map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("Code"), QStringLiteral("SUPPLIER")}});
    load({QStringLiteral("DOCNO"), QStringLiteral("SUPPLIER")}, {{number, holder}, {number, other}});
    verify();
    EXPECT_EQ(status(0), lines({QStringLiteral("Duplicate Doc No")}));
    EXPECT_EQ(status(1), Ok);
    EXPECT_EQ(documents(), (QStringList {QStringLiteral("1|F|IM|%1|%2|%3|").arg(number, holder).arg(dockey),
                                         QStringLiteral("2|T|IM|%1|%2||").arg(number, other)}));
}

// The check is the reverse of the duplicate test: a number that exists is Ok and brings its AR_CN
// key into the document, and one that does not is refused with the number in the reason.
TEST_F(DocumentVerificationTest, AKnockOffNeedsItsCreditNoteToExist)
{
    setKind(QStringLiteral("AR_CN_KO"));
    const QString c = customer();
    const QString held = code(QStringLiteral("CN"));
    const QString missing = code(QStringLiteral("CN"));
    const int dockey = key();
    exec(QStringLiteral("INSERT INTO AR_CN (DOCKEY, DOCNO, CODE) VALUES (%1, '%2', '%3')").arg(dockey).arg(held, c));
    map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("Code"), QStringLiteral("CUSTOMER")}});
    load({QStringLiteral("DOCNO"), QStringLiteral("CUSTOMER")}, {{held, c}, {missing, c}});
    EXPECT_TRUE(verify());
    EXPECT_EQ(status(0), Ok);
    EXPECT_EQ(status(1), lines({QStringLiteral("Doc No Not Found - ") + missing}));
    EXPECT_EQ(documents(), (QStringList {QStringLiteral("1|T|IM|%1|%2|%3|").arg(held, c).arg(dockey),
                                         QStringLiteral("2|F|IM|%1|%2||").arg(missing, c)}));
}

// Five rows make two documents, as the company plays no part in grouping. The first three share a
// number under two customers and a blank, and the document keeps the code of its first row. The
// last two form the second, whose code stays empty although its later row names a company.
TEST_F(DocumentVerificationTest, StockTransfersAreDocumentsByNumberAlone)
{
    setKind(QStringLiteral("ST_XF"));
    const QString first = customer();
    const QString second = customer();
    const QString number = code(QStringLiteral("XF"));
    const QString other = code(QStringLiteral("XF"));
    map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("Code"), QStringLiteral("CUSTOMER")}});
    load({QStringLiteral("DOCNO"), QStringLiteral("CUSTOMER")},
         {{number, first}, {number, second}, {number, QString()}, {other, QString()}, {other, QStringLiteral("NOBODY")}});
    verify();
    EXPECT_EQ(documents(), (QStringList {QStringLiteral("1|T|IM|%1|%2||").arg(number, first),
                                         QStringLiteral("2|F|IM|%1|||").arg(other)}));
    // A document without a company has an empty code, not Null, as a null text written to the
    // field leaves it.
    EXPECT_FALSE(cdsDocNo.physicalIsNull(1, cdsDocNo.fieldIndex(QStringLiteral("Code"))));
    // A blank company is no fault for a transfer, but one that is given must exist. It is checked
    // beyond the document's first row, so the last row is refused and turns its whole document to
    // F.
    EXPECT_EQ(status(2), Ok);
    EXPECT_EQ(status(3), Ok);
    EXPECT_EQ(status(4), lines({QStringLiteral("Invalid Company Code")}));
}

// For this kind the code takes the place of the document number, so the list shows it in both the
// number and the company position, with no key. Replacement works as for documents: the held code
// keeps its reason but is accepted as RR.
TEST_F(DocumentVerificationTest, NewCustomersAreDuplicatesOfTheirCodeOnly)
{
    setKind(QStringLiteral("AR_CUSTOMER"));
    const QString held = customer();
    const QString fresh = code(QStringLiteral("C"));
    // Another customer whose tax number is the new code does not make the new code taken.
    customer(QStringLiteral(", GSTNO"), QStringLiteral(", '%1'").arg(fresh));
    map(cdsTarget, {{QStringLiteral("Code"), QStringLiteral("CODE")},
                    {QStringLiteral("ControlAccount"), QStringLiteral("ACC")},
                    {QStringLiteral("CREDITTERM"), QStringLiteral("TERMS")}});
    load({QStringLiteral("CODE"), QStringLiteral("ACC"), QStringLiteral("TERMS")},
         {{held, QStringLiteral("300-000")},
          {fresh, QStringLiteral("300-000"), QStringLiteral("30 Days")},
          {code(QStringLiteral("C")), QStringLiteral("400-000"), QStringLiteral("NOTERMS")}});
    switches.autoReplace = true;
    // The run still reports a refusal because of the third row; the replaced customer in the first
    // would not cause one.
    EXPECT_TRUE(verify());
    EXPECT_EQ(status(0), lines({QStringLiteral("Duplicate Company Code")}));
    EXPECT_EQ(cell(0, QStringLiteral("Checked")), QStringLiteral("T"));
    EXPECT_EQ(status(1), Ok);
    EXPECT_EQ(status(2), lines({QStringLiteral("Invalid Terms Code"), QStringLiteral("Invalid Control Account Code")}));
    EXPECT_EQ(documents().value(0), QStringLiteral("1|T|RR|%1|%1||").arg(held));
    // The new code is written to the lookup column although Kestrix holds no such customer yet.
    EXPECT_EQ(cell(1, QStringLiteral("_CoCode")), fresh);
}

// A method that is refused does not displace an earlier valid one. The rows name 310-000, 320-000
// and the unknown 999-999, and the document ends with 320-000. The third row alone has the reason,
// yet the document as a whole is F.
TEST_F(DocumentVerificationTest, PaymentsTakeTheMethodTheirLastRowNames)
{
    setKind(QStringLiteral("AR_PM"));
    const QString c = customer();
    const QString number = code(QStringLiteral("OR"));
    map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")},
                    {QStringLiteral("Code"), QStringLiteral("CUSTOMER")},
                    {QStringLiteral("PAYMENTMETHOD"), QStringLiteral("METHOD")}});
    load({QStringLiteral("DOCNO"), QStringLiteral("CUSTOMER"), QStringLiteral("METHOD")},
         {{number, c, QStringLiteral("310-000")}, {number, c, QStringLiteral("320-000")}, {number, c, QStringLiteral("999-999")}});
    verify();
    EXPECT_EQ(status(0), Ok);
    EXPECT_EQ(status(2), lines({QStringLiteral("Invalid Payment Method")}));
    EXPECT_EQ(documents(), QStringList {QStringLiteral("1|F|IM|%1|%2||320-000").arg(number, c)});
}

// What Save would refuse is refused at verification, with Save's reason in the row's Status: a
// date that does not exist, a number with letters (header or line, the default of a blank cell
// too), and a payment or refund below nought. A refusal of a document's header values is read
// from its first row, as posting reads them.
TEST_F(DocumentVerificationTest, ValuesSaveWouldRefuseAreRefusedWithSavesReason)
{
    const QString c = customer();
    struct Case
    {
        const char *kind;
        const char *date;
        const char *amount; // the payment's amount, or the invoice line's
        const char *defaultRate; // the header's CurrencyRate default
        QString status;
    };
    // The amounts step around nought: -0.01 is refused and 0 is accepted. The first AR_IV case
    // pairs an impossible date with a line amount of -5 and expects only the date's reason, since
    // the sign is checked for payments and refunds and not for invoice lines. 29 February 2024 is
    // a real date, so the last case fails on its amount alone.
    const Case cases[] = {
        {"AR_PM", "2024-12-31", "600", "1", Ok},
        {"AR_PM", "2024-13-45", "600", "1", lines({QStringLiteral("'2024-13-45' is not a valid date for field DocDate")})},
        {"AR_PM", "31/12/2024", "-0.01", "1", lines({QStringLiteral("Negative Document Amount - -0.01")})},
        {"AR_PM", "31/12/2024", "0", "1", Ok},
        {"AR_CF", "31/12/2024", "-5", "1", lines({QStringLiteral("Negative Document Amount - -5")})},
        {"AR_PM", "31/12/2024", "600", "one", lines({QStringLiteral("'one' is not a valid number for field CurrencyRate")})},
        {"AR_IV", "2024-02-30", "-5", "1", lines({QStringLiteral("'2024-02-30' is not a valid date for field DocDate")})},
        {"AR_IV", "2024-02-29", "5x", "1", lines({QStringLiteral("'5x' is not a valid number for field Amount")})},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(test.kind), QLatin1String(test.date), QLatin1String(test.amount),
                                                       QLatin1String(test.defaultRate)).toStdString());
        // Payments and refunds take the amount column as the header's DocAmt, the invoice as the
        // Amount of its line. This flag decides which of the two mappings below receives it.
        const bool payment = QLatin1String(test.kind) != QLatin1String("AR_IV");
        setKind(QLatin1String(test.kind));
        // The cases share the fixture's tables, so these are emptied first to keep mappings and
        // documents of the previous case out of this one.
        cdsTarget.clear();
        cdsTarget2.clear();
        cdsDocNo.clear();
        Mapping header {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("Code"), QStringLiteral("CUSTOMER")},
                        {QStringLiteral("DocDate"), QStringLiteral("DATE")}};
        if (payment)
            header.append({QStringLiteral("DocAmt"), QStringLiteral("AMOUNT")});
        // CurrencyRate has no source column here, so its value comes from the default. That is how
        // "one" reaches the number check.
        map(cdsTarget, header, {{QStringLiteral("CurrencyRate"), QLatin1String(test.defaultRate)}});
        map(cdsTarget2, payment ? Mapping {} : Mapping {{QStringLiteral("Amount"), QStringLiteral("AMOUNT")}});
        // A new number for each case keeps its two rows in a document of their own.
        const QString number = code(QStringLiteral("VD"));
        // The document's second row repeats the header values, which only its first row gives.
        load({QStringLiteral("DOCNO"), QStringLiteral("CUSTOMER"), QStringLiteral("DATE"), QStringLiteral("AMOUNT")},
             {{number, c, QLatin1String(test.date), QLatin1String(test.amount)}, {number, c, QStringLiteral("1/1/2025"), QStringLiteral("1")}});
        // The second row is Ok in each case, so the result of the run depends on the first row
        // alone.
        EXPECT_EQ(verify(), test.status != Ok);
        EXPECT_EQ(status(0), test.status);
        EXPECT_EQ(status(1), Ok);
        EXPECT_EQ(cell(0, QStringLiteral("Checked")), test.status == Ok ? QStringLiteral("T") : QStringLiteral("F"));
    }
}

// The existing voucher is looked up in GL_CB and not in a table named after the kind. No company
// is mapped, so that position in the document list stays empty.
TEST_F(DocumentVerificationTest, CashBookVouchersAreFoundInTheCashBook)
{
    setKind(QStringLiteral("GL_PV"));
    const QString held = code(QStringLiteral("PV"));
    const int dockey = key();
    exec(QStringLiteral("INSERT INTO GL_CB (DOCKEY, DOCNO, DOCTYPE) VALUES (%1, '%2', 'PV')").arg(dockey).arg(held));
    map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("PaymentMethod"), QStringLiteral("METHOD")}});
    const QString fresh = code(QStringLiteral("PV"));
    load({QStringLiteral("DOCNO"), QStringLiteral("METHOD")},
         {{held, QStringLiteral("310-000")}, {fresh, QStringLiteral("NOMETHOD")}, {fresh, QString()}});
    verify();
    EXPECT_EQ(status(0), lines({QStringLiteral("Duplicate Doc No")}));
    EXPECT_EQ(status(1), lines({QStringLiteral("Invalid Payment Method")}));
    EXPECT_EQ(status(2), Ok);
    // The duplicate still takes its valid method, 310-000. The second document has none: its first
    // row names an unknown method and its second leaves it blank, which is no fault in itself.
    EXPECT_EQ(documents(), (QStringList {QStringLiteral("1|F|IM|%1||%2|310-000").arg(held).arg(dockey),
                                         QStringLiteral("2|F|IM|%1|||").arg(fresh)}));
}

// The key of an existing document is looked for only in a table the kind names plainly, however
// many documents ask.
TEST_F(DocumentVerificationTest, AKindThatNamesNoTableFindsNoDocumentKey)
{
    load({QStringLiteral("DOCNO")}, {{code(QStringLiteral("IV"))}});
    // One kind is empty and the other has a space in it; neither can stand as a table name in a
    // statement.
    for (const QString &kind : {QString(), QStringLiteral("SL IV")}) {
        SCOPED_TRACE(kind.toStdString());
        setKind(kind);
        DocumentVerifier verifier(host.services(), *lookups, {cdsData, cdsTarget, cdsTarget2, cdsDocNo}, switches);
        // The second number shows that the refusal is repeated for the next document. A first
        // failure remembered as "no key" would let it through silently.
        for (const QString &number : {QStringLiteral("IV-1"), QStringLiteral("IV-2")}) {
            try {
                verifier.FindExistingDocKey(number, QString());
                ADD_FAILURE() << "a key was looked for";
            } catch (const AppError &e) {
                EXPECT_TRUE(e.message().startsWith(QLatin1String("Invalid name in statement"))) << e.message().toStdString();
            }
        }
    }
}

// Lookup columns must not carry values over, or a row could be taken to have an item or source it
// no longer names. The planted 42 and OLD stand for such leftovers.
TEST_F(DocumentVerificationTest, ARunClearsTheLookupColumnsAnEarlierRunWrote)
{
    const QString c = customer();
    const QString id = item(QStringLiteral("PCS"));
    invoices({{code(QStringLiteral("IV")), c}});
    cdsData.setCell(0, cdsData.fieldIndex(QStringLiteral("_FromDocKey")), 42);
    cdsData.setCell(0, cdsData.fieldIndex(QStringLiteral("_ItemCode")), QStringLiteral("OLD"));
    // The invoice rows have no item column, so the agent column supplies the item code. It is
    // still mapped as the agent too, which is why this test reads only the lookup columns and not
    // Status.
    map(cdsTarget2, {{QStringLiteral("ItemCode"), QStringLiteral("AGENT")}});
    cdsData.setCell(0, cdsData.fieldIndex(QStringLiteral("AGENT")), id);
    verify();
    EXPECT_EQ(cell(0, QStringLiteral("_ItemCode")), id);
    // The rows give no unit; PCS comes from the item that was found.
    EXPECT_EQ(cell(0, QStringLiteral("_UOM")), QStringLiteral("PCS"));
    EXPECT_TRUE(cdsData.physicalIsNull(0, cdsData.fieldIndex(QStringLiteral("_FromDocKey"))));
    // With no line mapping left nothing names an item, so the second run has to empty what the
    // first one wrote.
    map(cdsTarget2, {});
    verify();
    EXPECT_EQ(cell(0, QStringLiteral("_ItemCode")), QString());
    EXPECT_EQ(cell(0, QStringLiteral("_UOM")), QString());
}

// One verifier object runs twice while the rows change in between. Anything it remembers about
// number, company or grouping from the first run would show in the second.
TEST_F(DocumentVerificationTest, TheSameVerifierRunAgainReadsTheRowsAsTheyStandThen)
{
    const QString c = customer();
    const QString first = code(QStringLiteral("IV"));
    const QString second = code(QStringLiteral("IV"));
    const QString unknown = code(QStringLiteral("C"));
    invoices({{first, c}, {first, c}});
    map(cdsTarget2, {});
    // VerifyV1 is called directly here, so the document list needs its columns before the run.
    DocumentList::define(cdsDocNo);
    DocumentVerifier verifier(host.services(), *lookups, {cdsData, cdsTarget, cdsTarget2, cdsDocNo}, switches);
    verifier.VerifyV1();
    ASSERT_EQ(status(1), Ok);
    for (int row = 0; row < 2; ++row) {
        cdsData.setCell(row, cdsData.fieldIndex(QStringLiteral("DOCNO")), second);
        cdsData.setCell(row, cdsData.fieldIndex(QStringLiteral("CUSTOMER")), unknown);
    }
    verifier.VerifyV1();
    // The company's fault appears on the second row as well, although that row does not open the
    // document.
    EXPECT_EQ(status(1), lines({QStringLiteral("Invalid Company Code")}));
    const QStringList documents = this->documents();
    // The list is built anew in each run: one document with the new number, not the old one beside
    // it. Asserting the size first keeps the index below within range.
    ASSERT_EQ(documents.size(), 1);
    EXPECT_TRUE(documents[0].contains(QLatin1Char('|') + second + QLatin1Char('|'))) << qPrintable(documents[0]);
}

// The unit column serves both as a source for another field and as a column the run writes. The
// order of checks within a row therefore decides what that field reads: blank for Tax, PCS for
// Location.
TEST_F(DocumentVerificationTest, AColumnTheRunWritesIsReadAsEachRowLeavesIt)
{
    // A row's tax is checked before its item, so it reads the unit column emptied, whatever an
    // earlier run wrote there; its location after, so it reads the unit just found.
    const struct
    {
        const char *target;
        QString status;
    } cases[] = {{"Tax", Ok}, {"Location", lines({QStringLiteral("Invalid Stock Location")})}};
    for (const auto &[target, expected] : cases) {
        SCOPED_TRACE(target);
        const QString c = customer();
        const QString id = item(QStringLiteral("PCS"));
        const QString number = code(QStringLiteral("IV"));
        invoices({{number, c, id}, {number, c, id}});
        // This mapping leaves out the agent, so the item code held in the AGENT column is not
        // checked as an agent as well.
        map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("Code"), QStringLiteral("CUSTOMER")}});
        map(cdsTarget2, {{QStringLiteral("ItemCode"), QStringLiteral("AGENT")}, {QLatin1String(target), QStringLiteral("_UOM")}});
        // In the second run the column already holds PCS from the first, and within a run row 1
        // follows a row that has just written it. Neither may change the expected status.
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            verify();
            EXPECT_EQ(status(0), expected);
            EXPECT_EQ(status(1), expected);
            EXPECT_EQ(cell(1, QStringLiteral("_UOM")), QStringLiteral("PCS"));
        }
    }
}

// FROMDOCTYPE is mapped to the AREA column, which these rows leave blank, so no row has a whole
// source and NOQTY is never looked for.
TEST_F(DocumentVerificationTest, AColumnIsLookedForOnlyWhenARowNeedsIt)
{
    // The quantity of a transfer is read only beside a whole source: a mapping naming a column
    // the rows lack fails no row without one.
    const QString c = customer();
    const QString id = item(QStringLiteral("PCS"));
    const QString number = code(QStringLiteral("IV"));
    invoices({{number, c, id}, {number, c, id}});
    map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("Code"), QStringLiteral("CUSTOMER")}});
    map(cdsTarget2, {{QStringLiteral("ItemCode"), QStringLiteral("AGENT")}, {QStringLiteral("FROMDOCTYPE"), QStringLiteral("AREA")},
                     {QStringLiteral("Qty"), QStringLiteral("NOQTY")}});
    EXPECT_NO_THROW(verify());
    EXPECT_EQ(status(0), Ok);
    EXPECT_EQ(status(1), Ok);
    EXPECT_EQ(cell(1, QStringLiteral("_ItemCode")), id);
}

// An unattended run logs the number and reason of a refused row. The key statement is in the log
// too, so the key is looked for even when the document's company is invalid.
TEST_F(DocumentVerificationTest, AnUnattendedRunLogsEachRefusedRowAndTheKeyLookups)
{
    const QString c = customer();
    const QString number = code(QStringLiteral("IV"));
    invoices({{number, QStringLiteral("NOBODY")}});
    switches.automatic = true;
    // The log may hold entries from the set-up, so only those after this mark are read.
    const int mark = host.log.size();
    verify();
    const QStringList log = logSince(mark);
    EXPECT_TRUE(log.contains(QStringLiteral("Verify - DocNo : %1 - Error - Invalid Company Code").arg(number))) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("SELECT Dockey FROM SL_IV WHERE DocNo='%1'").arg(number)));
    EXPECT_EQ(log.last(), QStringLiteral("Verify Done..."));
}

// A failing statement leaves the run as an exception, not as a row's reason. Both documents are
// already listed by then, the closing log entry is missing, and the list is in Seq order in spite
// of the early end.
TEST_F(DocumentVerificationTest, ARefusedStatementEndsTheRunWithTheDocumentsSoFar)
{
    setKind(QStringLiteral("AR_PM"));
    const QString c = customer();
    map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("Code"), QStringLiteral("CUSTOMER")}});
    map(cdsTarget2, {{QStringLiteral("DOCNO"), QStringLiteral("KODOC")}, {QStringLiteral("DOCTYPE"), QStringLiteral("KOTYPE")}});
    load({QStringLiteral("DOCNO"), QStringLiteral("CUSTOMER"), QStringLiteral("KODOC"), QStringLiteral("KOTYPE")},
         {{code(QStringLiteral("OR")), c}, {QString(40000, QLatin1Char('N')), c}});
    const int mark = host.log.size();
    EXPECT_THROW(verify(), AppError); // Kestrix takes no text literal that long
    EXPECT_EQ(cdsDocNo.recordCount(), 2);
    EXPECT_FALSE(logSince(mark).contains(QStringLiteral("Verify Done...")));
    EXPECT_EQ(cdsDocNo.indexFieldNames(), QStringLiteral("Seq"));
}

// The file has 300 rows: 30 documents of 10 lines, with 5 customers and 7 items repeated among
// them. The number of statements must follow the kinds of lookup and not the rows, documents or
// distinct codes.
TEST_F(DocumentVerificationTest, KestrixIsAskedOncePerDistinctCodeNumberAndItem)
{
    QStringList customers;
    QStringList items;
    for (int i = 0; i < 5; ++i)
        customers << customer();
    for (int i = 0; i < 7; ++i)
        items << item(QStringLiteral("PCS"));
    QList<QStringList> rows;
    const QString prefix = code(QStringLiteral("N"));
    for (int document = 0; document < 30; ++document) {
        for (int line = 0; line < 10; ++line)
            rows << QStringList {QStringLiteral("%1-%2").arg(prefix).arg(document), customers[document % 5],
                                 QStringLiteral("500-000"), QStringLiteral("SR"), items[(document + line) % 7],
                                 QStringLiteral("PCS"), QStringLiteral("----")};
    }
    setKind(QStringLiteral("SL_IV"));
    map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("Code"), QStringLiteral("CUSTOMER")}});
    map(cdsTarget2, {{QStringLiteral("Account"), QStringLiteral("ACC")}, {QStringLiteral("Tax"), QStringLiteral("TAX")},
                     {QStringLiteral("ItemCode"), QStringLiteral("ITEM")}, {QStringLiteral("UOM"), QStringLiteral("UNIT")},
                     {QStringLiteral("Location"), QStringLiteral("LOC")}});
    load({QStringLiteral("DOCNO"), QStringLiteral("CUSTOMER"), QStringLiteral("ACC"), QStringLiteral("TAX"),
          QStringLiteral("ITEM"), QStringLiteral("UNIT"), QStringLiteral("LOC")},
         rows);
    // verifyCounted does not define the document list, so it is done before the call.
    DocumentList::define(cdsDocNo);

    CountingServer counting(host.server());
    // No row may be refused, so the counts below are those of a file in which each code is found.
    EXPECT_FALSE(verifyCounted(counting)) << status(0).toStdString();
    // Customers, items with their unit, document numbers and keys, accounts, taxes and locations
    // are each asked in one set, not a row or a document at a time.
    EXPECT_EQ(counting.count(QStringLiteral("FROM AR_CUSTOMER WHERE Code IN (")), 1);
    EXPECT_EQ(counting.count(QStringLiteral("FROM ST_ITEM_UOM WHERE CODE IN (")), 1);
    EXPECT_EQ(counting.count(QStringLiteral("FROM SL_IV WHERE DocNo IN (")), 1);
    EXPECT_EQ(counting.count(QStringLiteral("FROM GL_ACC A")), 1);
    EXPECT_LE(counting.count(QStringLiteral("AR_IV")), 1);
    EXPECT_LE(counting.count(QStringLiteral("FROM TAX")), 1);
    // Both spellings of the table are added up, so together they may account for one statement at
    // most.
    EXPECT_LE(counting.count(QStringLiteral("ST_Location")) + counting.count(QStringLiteral("ST_LOCATION")), 1);
    // The total also catches statements the patterns above do not name. On failure the message
    // shows the first 3000 characters of what was sent.
    EXPECT_EQ(counting.statements.size(), 7) << counting.statements.join('\n').left(3000).toStdString();
}

// Two units in one file still cost a single statement, and each item must be matched with its own
// unit there. Asking for both items under PCS would miss the BOX item and send a further statement
// to ST_ITEM.
TEST_F(DocumentVerificationTest, ItemsUnderDifferentUnitsAreAskedInSetsWithTheirOwnUnits)
{
    // Each item has only the unit its rows give: asked with another unit, it would be looked for
    // among the items' texts as well.
    const QString pieces = item(QStringLiteral("PCS"));
    const QString boxes = item(QStringLiteral("BOX"));
    const QString number = code(QStringLiteral("IV"));
    const QString c = customer();
    setKind(QStringLiteral("SL_IV"));
    map(cdsTarget, {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("Code"), QStringLiteral("CUSTOMER")}});
    map(cdsTarget2, {{QStringLiteral("ItemCode"), QStringLiteral("ITEM")}, {QStringLiteral("UOM"), QStringLiteral("UNIT")}});
    load({QStringLiteral("DOCNO"), QStringLiteral("CUSTOMER"), QStringLiteral("ITEM"), QStringLiteral("UNIT")},
         {{number, c, pieces, QStringLiteral("PCS")}, {number, c, boxes, QStringLiteral("BOX")}, {number, c, pieces, QStringLiteral("PCS")}});
    DocumentList::define(cdsDocNo);

    CountingServer counting(host.server());
    verifyCounted(counting);

    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(status(row), Ok) << row;
    // The middle row shows that the units are not mixed up: it gets BOX although the rows around
    // it have PCS.
    EXPECT_EQ(cell(1, QStringLiteral("_UOM")), QStringLiteral("BOX"));
    EXPECT_EQ(counting.count(QStringLiteral("FROM ST_ITEM_UOM WHERE CODE IN (")), 1);
    // The space after the name matters: without it the pattern would also match the statement on
    // ST_ITEM_UOM counted above.
    EXPECT_EQ(counting.count(QStringLiteral("FROM ST_ITEM ")), 0) << counting.statements.join('\n').toStdString();
}

} // namespace
