/*
 * Runs one file layout through mapping, loading, verifying and posting for thirty document kinds,
 * then reads the stored documents back with SQL. Each entry of the case table says how a kind maps
 * the shared columns, which table holds its documents and what the lines should add up to. The
 * order matters: mapKind, load and verify prepare the fixture's state, and post() then works on
 * that state. The document list is emptied after each kind, as all kinds run inside one test.
 */
#include "DocumentPostingFixture.h"
#include "DocumentPosting.h"

namespace {

// The rows given to load() list their eleven cells in exactly this order, and the mappings below
// name their source columns from this list. A column added here needs a cell in each of the four
// rows.
const QStringList kColumns {QStringLiteral("DOCNO"), QStringLiteral("DOCDATE"), QStringLiteral("CODE"),    QStringLiteral("PM"),
                            QStringLiteral("ITEM"),  QStringLiteral("QTY"),     QStringLiteral("PRICE"),   QStringLiteral("ACCOUNT"),
                            QStringLiteral("AMOUNT"), QStringLiteral("DR"),     QStringLiteral("CR")};

class DocumentPostingTest : public DocumentPostingFixture
{
protected:
    // Builds a new poster for each call from the fixture's current kind, tables and switches. The
    // kind is dereferenced, so it must have been mapped before.
    DocumentPostOutcome post()
    {
        DocumentPosting poster(host.services(), host.server(), *kind, tables(), switches);
        return poster.PostToAcc();
    }
    // Count of lines and the sum of one line column of the document with that number.
    QString lines(const QString &mainTable, const QString &docNo, const QString &column)
    {
        // %2 is used twice, for the main table and for its detail table with DTL added. The answer
        // is one text such as "2/150": two lines whose column adds up to 150. COALESCE turns the
        // Null sum of a document without lines into 0, giving "0/0".
        const QStringList answer = host.sql(QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(CAST(SUM(D.%1) AS INTEGER), 0) FROM %2DTL D "
                                                           "JOIN %2 M ON M.DOCKEY = D.DOCKEY WHERE M.DOCNO = '%3'")
                                                .arg(column, mainTable, docNo));
        // With no answer row, value(0) yields an empty string, so the comparison in the test fails
        // instead of an index going out of range.
        return answer.value(0);
    }
};

// Every kind that posts through PostToAcc: a file of two documents of two lines each is verified
// and posted, and each document reads back with its lines and its header's company.
TEST_F(DocumentPostingTest, EveryKindPostsTwoDocumentsWithTheirLines)
{
    // None marks kinds whose header has no company: their company cell stays empty and the CODE
    // check is skipped.
    enum Company { None, Customer, Supplier };
    // In each pair the target field comes first and the file column second.
    const Mapping dated {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("DocDate"), QStringLiteral("DOCDATE")}};
    const Mapping withCode = dated + Mapping {{QStringLiteral("Code"), QStringLiteral("CODE")}};
    const Mapping amounts {{QStringLiteral("Amount"), QStringLiteral("AMOUNT")}};
    const Mapping items {{QStringLiteral("ItemCode"), QStringLiteral("ITEM")}, {QStringLiteral("Qty"), QStringLiteral("QTY")}};
    const Mapping priced = items + Mapping {{QStringLiteral("UnitPrice"), QStringLiteral("PRICE")}};
    const Mapping cashBook {{QStringLiteral("Code"), QStringLiteral("ACCOUNT")}, {QStringLiteral("Amount"), QStringLiteral("AMOUNT")}};
    // One file column may feed two targets: DR fills both LocalDR and DR, and CR fills both
    // LocalCR and CR.
    const Mapping journal {{QStringLiteral("Code"), QStringLiteral("ACCOUNT")}, {QStringLiteral("LocalDR"), QStringLiteral("DR")},
                           {QStringLiteral("LocalCR"), QStringLiteral("CR")},   {QStringLiteral("DR"), QStringLiteral("DR")},
                           {QStringLiteral("CR"), QStringLiteral("CR")}};
    // The header takes its item from ITEM, the same column the lines map, so one cell serves both
    // levels.
    const Mapping assembly = dated + Mapping {{QStringLiteral("ItemCode"), QStringLiteral("ITEM")}};
    const Mapping jobOrder = withCode + Mapping {{QStringLiteral("ItemCode"), QStringLiteral("ITEM")}};
    const Mapping payBy = dated + Mapping {{QStringLiteral("PaymentMethod"), QStringLiteral("PM")}};
    const Mapping cash = withCode + Mapping {{QStringLiteral("PaymentMethod"), QStringLiteral("PM")}};
    // Per document: lines and the sum of the column read back (QTY 2+3 and 1+6, AMOUNT 100+50
    // and 30+40, LOCALDR 100 and 70).
    const struct
    {
        const char *kind;
        // Differs from the kind for GL_PV and GL_OR, which are both stored in GL_CB.
        const char *table;
        Company company;
        Mapping header;
        Mapping lines;
        const char *column;
        // Expected text from lines() for document A, as count/sum; the next field holds the same
        // for document B.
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
    // The master records are made once and shared by all kinds; only the document numbers are made
    // inside the loop.
    const QString customerCode = customer();
    const QString supplierCode = supplier();
    const QString firstItem = item();
    const QString secondItem = item();
    for (const auto &c : cases) {
        // Names the kind in any failure message, since all cases share the same assertions.
        SCOPED_TRACE(c.kind);
        const QString bizType = QString::fromLatin1(c.kind);
        mapKind(bizType, c.header, c.lines);
        const QString company = c.company == Customer ? customerCode : c.company == Supplier ? supplierCode : QString();
        // Only the cash book and journal kinds map ACCOUNT, so this choice has no effect on the
        // others.
        const QString account = bizType == QLatin1String("GL_OR") ? QStringLiteral("500-000") : QStringLiteral("900-000");
        // Numbers are made per kind because GL_PV and GL_OR share GL_CB and lines() finds a
        // document by its number alone.
        const QString a = code(QStringLiteral("A")), b = code(QStringLiteral("B"));
        const QString date = QStringLiteral("15/03/2026");
        const QString pm = QStringLiteral("310-000");
        // Header cells are repeated on each row, and rows with the same DOCNO make one document.
        // Debit and credit balance within each document, 100 against 100 and 70 against 70, so the
        // same rows also serve the journal.
        load(kColumns, {{a, date, company, pm, firstItem, QStringLiteral("2"), QStringLiteral("10"), account, QStringLiteral("100"),
                         QStringLiteral("100"), QStringLiteral("0")},
                        {a, date, company, pm, secondItem, QStringLiteral("3"), QStringLiteral("10"), account, QStringLiteral("50"),
                         QStringLiteral("0"), QStringLiteral("100")},
                        {b, date, company, pm, firstItem, QStringLiteral("1"), QStringLiteral("10"), account, QStringLiteral("30"),
                         QStringLiteral("70"), QStringLiteral("0")},
                        {b, date, company, pm, secondItem, QStringLiteral("6"), QStringLiteral("10"), account, QStringLiteral("40"),
                         QStringLiteral("0"), QStringLiteral("70")}});
        verify();
        // One status per file row, hence four. A failure here ends the whole test, so the kinds
        // after it do not run.
        ASSERT_EQ(rowStatuses(), QStringLiteral("Ok|Ok|Ok|Ok"));

        const DocumentPostOutcome outcome = post();

        // One status per document here, so two for the four rows.
        EXPECT_EQ(statuses(), QStringList({QStringLiteral("Ok"), QStringLiteral("Ok")}));
        EXPECT_EQ(outcome.posted, 2);
        EXPECT_EQ(outcome.closingMessage().text, QStringLiteral("Record(s) successfully posted to database"));
        const QString table = QString::fromLatin1(c.table);
        EXPECT_EQ(lines(table, a, QLatin1String(c.column)), c.first);
        EXPECT_EQ(lines(table, b, QLatin1String(c.column)), c.second);
        if (c.company != None) {
            EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT CODE FROM %1 WHERE DOCNO = '%2'").arg(table, b)), company);
        }
        // The payment method is read back for cash book kinds only, although SL_CS and PH_CP map
        // one too.
        if (c.table == QLatin1String("GL_CB")) {
            EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT PAYMENTMETHOD FROM GL_CB WHERE DOCNO = '%1'").arg(a)), pm);
        }
        // The next kind must start without this kind's two documents in the list.
        cdsDocNo.clear();
    }
}

} // namespace
