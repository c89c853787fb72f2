#include "KnockOffFixture.h"
#include "KnockOffPoster.h"
#include "KnockOffRows.h"
#include "KxBizObject.h"

namespace {

// A knock-off file: one row per open document, the credit note's own columns repeated on each.
const QStringList kColumns {QStringLiteral("DOCNO"), QStringLiteral("DOCDATE"), QStringLiteral("CODE"), QStringLiteral("UNAPPLIED"),
                            QStringLiteral("KOTYPE"), QStringLiteral("KONO"),   QStringLiteral("KOAMT")};

class KnockOffPostingTest : public KnockOffFixture
{
protected:
    // The ledger a test runs in: customers' credit notes against invoices, or suppliers'.
    struct Ledger
    {
        QString kind, creditNotes, invoices, openType;
    };
    static Ledger customers() { return {QStringLiteral("AR_CN_KO"), QStringLiteral("AR_CN"), QStringLiteral("AR_IV"), QStringLiteral("IV")}; }

    // A company with two invoices of 200 and a credit note (of 100 unless given), all saved in
    // Kestrix.
    void openDocuments(const Ledger &ledger, const QString &creditNoteAmount = QStringLiteral("100"))
    {
        in = ledger;
        company = ledger.kind.startsWith(QLatin1String("AR")) ? customer() : supplier();
        invoices = {code(QStringLiteral("IV")), code(QStringLiteral("IV"))};
        saveDocument(ledger.invoices, company, invoices[0], QStringLiteral("01/03/2026"), QStringLiteral("200"));
        saveDocument(ledger.invoices, company, invoices[1], QStringLiteral("02/03/2026"), QStringLiteral("200"));
        creditNote = code(QStringLiteral("CN"));
        saveDocument(ledger.creditNotes, company, creditNote, QStringLiteral("05/03/2026"), creditNoteAmount);
    }
    // Maps the file onto the kind (the type column and the unapplied amount as asked) and verifies.
    void knockOffs(const QList<QStringList> &rows, const Mapping &header = {}, const Mapping &lineDefaults = {}, bool withAmount = true)
    {
        cdsDocNo.clear();
        Mapping lines {{QStringLiteral("DocType"), QStringLiteral("KOTYPE")}, {QStringLiteral("DocNo"), QStringLiteral("KONO")}};
        if (withAmount)
            lines << qMakePair(QStringLiteral("KOAmt"), QStringLiteral("KOAMT"));
        mapKind(in.kind,
                Mapping {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("DocDate"), QStringLiteral("DOCDATE")},
                         {QStringLiteral("Code"), QStringLiteral("CODE")}}
                    + header,
                lines, lineDefaults);
        load(kColumns, rows);
        verify();
    }
    QStringList row(const QString &invoice, const QString &amount, const QString &type = {}, const QString &docNo = {})
    {
        return {docNo.isEmpty() ? creditNote : docNo, QStringLiteral("05/03/2026"), company, QStringLiteral("30"), type, invoice, amount};
    }
    DocumentPostOutcome post()
    {
        KnockOffPoster poster(host.services(), host.server(), *kind, tables(), switches);
        return poster.PostToAccCNKO();
    }
    QString unapplied()
    {
        return host.sqlValue(QStringLiteral("SELECT CAST(UNAPPLIEDAMT AS INTEGER) FROM %1 WHERE DOCNO = '%2'").arg(in.creditNotes, creditNote));
    }

    Ledger in;
    QString company, creditNote;
    QStringList invoices;
};

// Each row sets its amount against the open document it names, of the mapped type or, where the
// type cell is blank, the default's; the credit note itself is opened, not created.
TEST_F(KnockOffPostingTest, ACreditNoteIsKnockedOffAgainstTheDocumentsItsRowsName)
{
    const Ledger ledgers[] = {customers(), {QStringLiteral("AP_SC_KO"), QStringLiteral("AP_SC"), QStringLiteral("AP_PI"), QStringLiteral("PI")}};
    for (const Ledger &ledger : ledgers) {
        SCOPED_TRACE(ledger.kind.toStdString());
        openDocuments(ledger);
        const QString key = host.sqlValue(QStringLiteral("SELECT DOCKEY FROM %1 WHERE DOCNO = '%2'").arg(ledger.creditNotes, creditNote));
        knockOffs({row(invoices[0], QStringLiteral("60"), ledger.openType), row(invoices[1], QStringLiteral("40"))}, {},
                  {{QStringLiteral("DocType"), ledger.openType}});
        ASSERT_EQ(rowStatuses(), QStringLiteral("Ok|Ok"));
        switches.automatic = true;
        const int mark = host.log.size();
        const DocumentPostOutcome outcome = post();
        switches.automatic = false;

        EXPECT_EQ(outcome.posted, 1);
        EXPECT_EQ(knockedOff(ledger.creditNotes, creditNote), QStringList({invoices[0] + QStringLiteral(" 60"), invoices[1] + QStringLiteral(" 40")}));
        EXPECT_EQ(QStringList({outstanding(invoices[0], ledger.invoices), outstanding(invoices[1], ledger.invoices)}),
                  QStringList({QStringLiteral("140"), QStringLiteral("160")}));
        EXPECT_EQ(host.sql(QStringLiteral("SELECT DOCKEY FROM %1 WHERE DOCNO = '%2'").arg(ledger.creditNotes, creditNote)), QStringList {key});
        EXPECT_EQ(unapplied(), QStringLiteral("0"));
        const QStringList log = logSince(mark);
        EXPECT_EQ(log.value(0), QStringLiteral("Function : PostToAccCNKO..."));
        EXPECT_TRUE(log.contains(QStringLiteral("Post %1 - DocNo : %2 - Ok").arg(ledger.kind, creditNote))) << log.join(QLatin1Char('\n')).toStdString();
    }
}

// Posting a credit note again sets the amounts the file gives now: a row of 0, or of an amount
// unmapped and so its default "0", is marked knocked off but sets nothing against its document,
// and what it knocked off before is given back.
TEST_F(KnockOffPostingTest, AZeroAmountKnocksNothingOff)
{
    openDocuments(customers());
    knockOffs({row(invoices[0], QStringLiteral("60"), QStringLiteral("IV")), row(invoices[1], QStringLiteral("40"), QStringLiteral("IV"))});
    ASSERT_EQ(post().posted, 1);

    knockOffs({row(invoices[0], QStringLiteral("0"), QStringLiteral("IV")), row(invoices[1], QStringLiteral("40"), QStringLiteral("IV"))});
    EXPECT_EQ(post().posted, 1);
    EXPECT_EQ(knockedOff(in.creditNotes, creditNote), QStringList {invoices[1] + QStringLiteral(" 40")});
    EXPECT_EQ(outstanding(invoices[0]), QStringLiteral("200"));

    // Two rows naming the same document: the second amount stands; a document the file does not
    // name keeps what was knocked off it.
    knockOffs({row(invoices[0], QStringLiteral("30"), QStringLiteral("IV")), row(invoices[0], QStringLiteral("50"), QStringLiteral("IV"))});
    EXPECT_EQ(post().posted, 1);
    EXPECT_EQ(knockedOff(in.creditNotes, creditNote), QStringList({invoices[0] + QStringLiteral(" 50"), invoices[1] + QStringLiteral(" 40")}));

    knockOffs({row(invoices[1], QStringLiteral("40"), QStringLiteral("IV"))}, {}, {}, false);
    EXPECT_EQ(post().posted, 1);
    EXPECT_EQ(knockedOff(in.creditNotes, creditNote), QStringList {invoices[0] + QStringLiteral(" 50")});
    EXPECT_EQ(QStringList({outstanding(invoices[0]), outstanding(invoices[1])}), QStringList({QStringLiteral("150"), QStringLiteral("200")}));
}

// A credit note marks every knock-off row it sets KnockOff "T", whatever the amount; a payment
// marks only those with an amount above 0.
TEST_F(KnockOffPostingTest, ACreditNoteMarksEveryRowItSetsWhateverTheAmount)
{
    openDocuments(customers());
    std::shared_ptr<KxBizObject> note = host.server().BizObjects().Find(QStringLiteral("AR_CN"));
    note->Params().Find(QStringLiteral("Dockey")).SetAsString(
        host.sqlValue(QStringLiteral("SELECT DOCKEY FROM AR_CN WHERE DOCNO = '%1'").arg(creditNote)));
    note->Open();
    note->Edit();
    KxDataSet &rows = note->DataSets().Find(QStringLiteral("cdsKnockOff"));
    const struct
    {
        KnockOffRows::Mark mark;
        double amount;
        const char *knockOff;
    } cases[] = {
        {KnockOffRows::Mark::Always, 0, "T"},
        {KnockOffRows::Mark::Always, 10, "T"},
        {KnockOffRows::Mark::AboveZero, 0, "F"},
        {KnockOffRows::Mark::AboveZero, 10, "T"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.amount);
        rows.First();
        KnockOffRows::set(rows, test.amount, test.mark);
        EXPECT_EQ(rows.FindField(QStringLiteral("KnockOff")).AsString(), QLatin1String(test.knockOff));
        EXPECT_EQ(rows.FindField(QStringLiteral("KOAmt")).AsFloat(), test.amount);
    }
    note->Close();
}

// UNAPPLIEDAMT is written only when mapped or given a default: the cell, else the default.
TEST_F(KnockOffPostingTest, TheUnappliedAmountComesFromTheCellOrTheDefault)
{
    const struct
    {
        const char *name;
        bool mapped;
        const char *cell;
        const char *preset;
        const char *unapplied;
    } cases[] = {
        {"unmapped, no default: as Kestrix works it out", false, "30", "", "90"},
        {"mapped cell", true, "30", "", "30"},
        {"mapped empty cell: the default", true, "", "25", "25"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        openDocuments(customers());
        QStringList only = row(invoices[0], QStringLiteral("10"), QStringLiteral("IV"));
        only[3] = QLatin1String(test.cell);
        knockOffs({only}, test.mapped ? Mapping {{QStringLiteral("UNAPPLIEDAMT"), QStringLiteral("UNAPPLIED")}} : Mapping {});
        setMapping(cdsTarget, {{QStringLiteral("UNAPPLIEDAMT"), QLatin1String(test.preset)}}, QStringLiteral("DefaultValue"));
        EXPECT_EQ(post().posted, 1);
        EXPECT_EQ(unapplied(), QLatin1String(test.unapplied));
        EXPECT_EQ(knockedOff(in.creditNotes, creditNote), QStringList {invoices[0] + QStringLiteral(" 10")});
    }
}

// A credit note Kestrix lacks knocks nothing off: its document fails with a log line, nothing is
// opened for it, and the file's other credit notes are posted. Whether verification found it
// missing, or it went between verification and posting.
TEST_F(KnockOffPostingTest, AMissingCreditNoteFailsAndTheRunGoesOn)
{
    openDocuments(customers());
    const QString missing = code(QStringLiteral("CN")), deleted = code(QStringLiteral("CN")), keyless = code(QStringLiteral("CN"));
    saveDocument(QStringLiteral("AR_CN"), company, deleted, QStringLiteral("05/03/2026"), QStringLiteral("50"));
    saveDocument(QStringLiteral("AR_CN"), company, keyless, QStringLiteral("05/03/2026"), QStringLiteral("50"));
    knockOffs({row(invoices[0], QStringLiteral("10"), QStringLiteral("IV"), missing), row(invoices[0], QStringLiteral("10"), QStringLiteral("IV"), deleted),
               row(invoices[0], QStringLiteral("10"), QStringLiteral("IV"), keyless), row(invoices[1], QStringLiteral("20"), QStringLiteral("IV"))});
    ASSERT_TRUE(status(0).contains(QLatin1String("Doc No Not Found"))) << status(0).toStdString();
    exec(QStringLiteral("DELETE FROM AR_CN WHERE DOCNO = '%1'").arg(deleted));
    ASSERT_TRUE(cdsDocNo.locate(QStringLiteral("DocNo"), keyless));
    cdsDocNo.edit();
    cdsDocNo.setValue(QStringLiteral("DocKey"), QVariant());
    cdsDocNo.post();
    switches.automatic = true;
    const int mark = host.log.size();
    const DocumentPostOutcome outcome = post();

    EXPECT_EQ(statuses(), QStringList({QStringLiteral("Fail"), QStringLiteral("Fail"), QStringLiteral("Fail"), QStringLiteral("Ok")}));
    EXPECT_EQ(outcome.posted, 1);
    const QStringList log = logSince(mark);
    EXPECT_TRUE(log.contains(QStringLiteral("Post AR_CN_KO - DocNo : %1 - Fail").arg(missing)));
    EXPECT_EQ(log.filter(QStringLiteral("Error Post : Message AR_CN_KO - DocNo : %1 - ").arg(deleted)).size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Error Post : Message AR_CN_KO - DocNo : %1 - The document to knock off from is not in Kestrix").arg(keyless)))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(knockedOff(QStringLiteral("AR_CN"), keyless), QStringList());
    EXPECT_EQ(knockedOff(QStringLiteral("AR_CN"), creditNote), QStringList {invoices[1] + QStringLiteral(" 20")});
    EXPECT_EQ(outstanding(invoices[0]), QStringLiteral("200"));
}

// Kestrix refuses a credit note knocking off more than its own amount or than a document has
// outstanding: nothing of it is saved and its rows say why.
TEST_F(KnockOffPostingTest, KnockingOffTooMuchIsRefusedOnTheRows)
{
    const struct
    {
        const char *name;
        const char *amount; // of the credit note
        const char *first, *second;
        const char *says;
    } cases[] = {
        {"more than outstanding", "500", "0", "250", "more than its outstanding amount"},
        {"more than the credit note", "100", "80", "80", "more than the document amount"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        openDocuments(customers(), QLatin1String(test.amount));
        knockOffs({row(invoices[0], QLatin1String(test.first), QStringLiteral("IV")), row(invoices[1], QLatin1String(test.second), QStringLiteral("IV"))});
        const DocumentPostOutcome outcome = post();
        EXPECT_EQ(outcome.posted, 0);
        EXPECT_FALSE(outcome.canMove());
        for (int r = 0; r < 2; ++r)
            EXPECT_TRUE(status(r).contains(QLatin1String(test.says))) << status(r).toStdString();
        EXPECT_EQ(knockedOff(QStringLiteral("AR_CN"), creditNote), QStringList());
        EXPECT_EQ(QStringList({outstanding(invoices[0]), outstanding(invoices[1])}), QStringList({QStringLiteral("200"), QStringLiteral("200")}));
    }
}

// A row naming a document with nothing outstanding sets nothing: the credit note is knocked off
// against the others, and the row is logged by name and counted.
TEST_F(KnockOffPostingTest, ARowWhoseDocumentHasNothingLeftIsLoggedAndCounted)
{
    openDocuments(customers());
    exec(QStringLiteral("UPDATE AR_IV SET PAYMENTAMT = DOCAMT, OUTSTANDING = 0 WHERE DOCNO = '%1'").arg(invoices[0]));
    knockOffs({row(invoices[0], QStringLiteral("50"), QStringLiteral("IV")), row(invoices[1], QStringLiteral("30"), QStringLiteral("IV"))});
    const int mark = host.log.size();
    const DocumentPostOutcome outcome = post();
    EXPECT_EQ(outcome.posted, 1) << rowStatuses().toStdString();
    EXPECT_EQ(knockedOff(in.creditNotes, creditNote), QStringList {invoices[1] + QStringLiteral(" 30")});
    EXPECT_EQ(logSince(mark).filter(QStringLiteral("not knocked off")),
              QStringList {QStringLiteral("DocNo : %1 - IV %2 has nothing outstanding for %3: 50 not knocked off").arg(creditNote, invoices[0], company)});
    EXPECT_EQ(outcome.notKnockedOff, 1);
}

} // namespace
