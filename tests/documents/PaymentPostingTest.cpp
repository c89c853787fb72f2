#include "KnockOffFixture.h"
#include "PaymentPoster.h"

namespace {

// A payment file: one row per knock-off, the payment's own columns repeated on each.
const QStringList kColumns {QStringLiteral("DOCNO"), QStringLiteral("DOCDATE"), QStringLiteral("CODE"), QStringLiteral("PM"),
                            QStringLiteral("AMT"),   QStringLiteral("KONO"),    QStringLiteral("KOAMT")};

class PaymentPostingTest : public KnockOffFixture
{
protected:
    void SetUp() override
    {
        KnockOffFixture::SetUp();
        c = customer();
        for (int n = 0; n < 3; ++n) {
            invoices << code(QStringLiteral("IV"));
            saveDocument(QStringLiteral("AR_IV"), c, invoices.last(), QStringLiteral("0%1/03/2026").arg(n + 1), QStringLiteral("200"));
        }
    }
    // Maps a customer payment file (the header's DocAmt unless left out) and verifies it.
    void payments(const QList<QStringList> &rows, const Mapping &lines = {}, const Mapping &lineDefaults = {}, bool withAmount = true)
    {
        cdsDocNo.clear();
        Mapping header {{QStringLiteral("DocNo"), QStringLiteral("DOCNO")}, {QStringLiteral("DocDate"), QStringLiteral("DOCDATE")},
                        {QStringLiteral("Code"), QStringLiteral("CODE")}, {QStringLiteral("PaymentMethod"), QStringLiteral("PM")}};
        if (withAmount)
            header << qMakePair(QStringLiteral("DocAmt"), QStringLiteral("AMT"));
        mapKind(paymentKind, header, lines, lineDefaults);
        load(kColumns, rows);
        verify();
    }
    QStringList row(const QString &docNo, const QString &amount, const QString &koNo = {}, const QString &koAmount = {})
    {
        return {docNo, QStringLiteral("15/03/2026"), c, QStringLiteral("320-000"), amount, koNo, koAmount};
    }
    DocumentPostOutcome post()
    {
        PaymentPoster poster(host.services(), host.server(), *kind, tables(), switches);
        return poster.PostToAccPM();
    }
    QString amountOf(const QString &payment)
    {
        return host.sqlValue(QStringLiteral("SELECT CAST(DOCAMT AS INTEGER) FROM AR_PM WHERE DOCNO = '%1'").arg(payment));
    }

    QString c;
    QStringList invoices;
    QString paymentKind = QStringLiteral("AR_PM"); // or a refund's, "AR_CF"
};

// The payment's amount goes over the open invoices in Kestrix's order, each taking what it has
// outstanding; a second payment sees only what the first left.
TEST_F(PaymentPostingTest, AutomaticKnockOffSpreadsThePaymentAndASecondPaymentSeesWhatIsLeft)
{
    switches.autoKnockOff = true;
    const QString first = code(QStringLiteral("PM")), second = code(QStringLiteral("PM"));
    payments({row(first, QStringLiteral("500"))});
    ASSERT_EQ(rowStatuses(), QStringLiteral("Ok"));
    const int mark = host.log.size();
    EXPECT_EQ(post().posted, 1);

    EXPECT_EQ(statuses(), QStringList {QStringLiteral("Ok")});
    EXPECT_EQ(amountOf(first), QStringLiteral("500"));
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT PAYMENTMETHOD FROM AR_PM WHERE DOCNO = '%1'").arg(first)), QStringLiteral("320-000"));
    EXPECT_EQ(knockedOff(QStringLiteral("AR_PM"), first),
              QStringList({invoices[0] + QStringLiteral(" 200"), invoices[1] + QStringLiteral(" 200"), invoices[2] + QStringLiteral(" 100")}));
    EXPECT_EQ(QStringList({outstanding(invoices[0]), outstanding(invoices[1]), outstanding(invoices[2])}),
              QStringList({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("100")}));
    EXPECT_EQ(logSince(mark).mid(0, 5), QStringList({QStringLiteral("Function : PostToAccPM...- Auto KnockOff"), QStringLiteral("Orig 500"),
                                                     QStringLiteral("300"), QStringLiteral("100"), QStringLiteral("0")}));

    payments({row(second, QStringLiteral("150.5"))});
    const int again = host.log.size();
    EXPECT_EQ(post().posted, 1);
    EXPECT_EQ(knockedOff(QStringLiteral("AR_PM"), second), QStringList {invoices[2] + QStringLiteral(" 100")});
    EXPECT_EQ(outstanding(invoices[2]), QStringLiteral("0"));
    EXPECT_EQ(logSince(again).mid(1, 2), QStringList({QStringLiteral("Orig 150.5"), QStringLiteral("50.5")}));
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT CAST(UNAPPLIEDAMT * 10 AS INTEGER) FROM AR_PM WHERE DOCNO = '%1'").arg(second)), QStringLiteral("505"));
}

// A payment whose amount gives nothing to spread knocks nothing off, and the file's other payments
// still knock off theirs. A cell that is no number is no amount Kestrix takes for the payment
// either: verification refuses that payment alone, and it is not posted.
TEST_F(PaymentPostingTest, AutomaticKnockOffWithoutAnAmountToSpreadKnocksNothingOff)
{
    switches.autoKnockOff = true;
    const struct
    {
        const char *name;
        const char *amount;
        bool mapped;
        const char *saved; // the payment's Status
    } cases[] = {
        {"empty cell", "", true, "Ok"}, {"zero", "0", true, "Ok"}, {"DocAmt unmapped", "50", false, "Ok"}, {"no number", "abc", true, "Fail"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        const QString bare = code(QStringLiteral("PM")), paying = code(QStringLiteral("PM"));
        const QString before = outstanding(invoices[0]);
        payments({row(bare, QLatin1String(test.amount)), row(paying, QStringLiteral("1"))}, {}, {}, test.mapped);
        const DocumentPostOutcome outcome = post();

        EXPECT_EQ(statuses(), QStringList({QLatin1String(test.saved), QStringLiteral("Ok")})) << rowStatuses().toStdString();
        const bool saved = QLatin1String(test.saved) == QLatin1String("Ok");
        EXPECT_EQ(outcome.posted, saved ? 2 : 1);
        EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AR_PM WHERE DOCNO = '%1'").arg(bare)), saved ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(knockedOff(QStringLiteral("AR_PM"), bare), QStringList());
        // Without DocAmt mapped, the second payment has no amount either.
        const QStringList paid = test.mapped ? QStringList {invoices[0] + QStringLiteral(" 1")} : QStringList();
        EXPECT_EQ(knockedOff(QStringLiteral("AR_PM"), paying), paid);
        EXPECT_EQ(outstanding(invoices[0]).toInt(), before.toInt() - (test.mapped ? 1 : 0));
        if (QLatin1String(test.amount) == QLatin1String("abc")) {
            EXPECT_EQ(status(0), QStringLiteral("'abc' is not a valid number for field DOCAMT\r\n"));
        }
    }
}

// By rows, each row names the invoice and the amount set against it; the type comes from the
// default when unmapped, a row without a number is passed over, and 0 knocks nothing off.
TEST_F(PaymentPostingTest, KnockOffByRowsSetsEachRowsAmountAgainstTheInvoiceItNames)
{
    const QString payment = code(QStringLiteral("PM"));
    payments({row(payment, QStringLiteral("100"), invoices[1], QStringLiteral("60")),
              row(payment, QStringLiteral("100"), QString(), QStringLiteral("10")),
              row(payment, QStringLiteral("100"), invoices[0], QStringLiteral("0")),
              row(payment, QStringLiteral("100"), invoices[2], QStringLiteral("40"))},
             {{QStringLiteral("DocNo"), QStringLiteral("KONO")}, {QStringLiteral("KOAmt"), QStringLiteral("KOAMT")}},
             {{QStringLiteral("DocType"), QStringLiteral("IV")}});
    const int mark = host.log.size();
    EXPECT_EQ(post().posted, 1) << rowStatuses().toStdString() << logSince(mark).join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(logSince(mark).value(0), QStringLiteral("Function : PostToAccPM..."));
    EXPECT_EQ(knockedOff(QStringLiteral("AR_PM"), payment), QStringList({invoices[1] + QStringLiteral(" 60"), invoices[2] + QStringLiteral(" 40")}));
    EXPECT_EQ(QStringList({outstanding(invoices[0]), outstanding(invoices[1]), outstanding(invoices[2])}),
              QStringList({QStringLiteral("200"), QStringLiteral("140"), QStringLiteral("160")}));
}

// KOAmt unmapped takes its default, "0": the rows find their invoices and knock nothing off.
TEST_F(PaymentPostingTest, KnockOffByRowsWithTheAmountUnmappedKnocksNothingOff)
{
    const QString payment = code(QStringLiteral("PM"));
    payments({row(payment, QStringLiteral("100"), invoices[0], QStringLiteral("60"))}, {{QStringLiteral("DocNo"), QStringLiteral("KONO")}},
             {{QStringLiteral("DocType"), QStringLiteral("IV")}});
    ASSERT_EQ(cdsTarget2.locate(QStringLiteral("TargetField"), QStringLiteral("KOAMT"), MemTable::CaseInsensitive), true);
    ASSERT_EQ(cdsTarget2.asString(QStringLiteral("DefaultValue")), QStringLiteral("0"));
    EXPECT_EQ(post().posted, 1);
    EXPECT_EQ(knockedOff(QStringLiteral("AR_PM"), payment), QStringList());
    EXPECT_EQ(outstanding(invoices[0]), QStringLiteral("200"));
    EXPECT_EQ(amountOf(payment), QStringLiteral("100"));
}

// "RR" rewrites the payment Kestrix holds in one save (its old knock-offs given back to the
// invoices): same number and key, the company from the document list, the new knock-offs.
TEST_F(PaymentPostingTest, AReplacedPaymentIsRewrittenWithTheFilesKnockOffs)
{
    switches.autoKnockOff = true;
    const QString payment = code(QStringLiteral("PM"));
    payments({row(payment, QStringLiteral("300"))});
    ASSERT_EQ(post().posted, 1);
    const QString oldKey = host.sqlValue(QStringLiteral("SELECT DOCKEY FROM AR_PM WHERE DOCNO = '%1'").arg(payment));
    ASSERT_EQ(outstanding(invoices[1]), QStringLiteral("100"));

    switches.autoReplace = true;
    payments({row(payment, QStringLiteral("50"))});
    ASSERT_EQ(documents().value(0).section(QLatin1Char('|'), 2, 2), QStringLiteral("RR"));
    EXPECT_EQ(post().posted, 1);

    EXPECT_EQ(host.sql(QStringLiteral("SELECT CODE || ' ' || CAST(DOCAMT AS INTEGER) FROM AR_PM WHERE DOCNO = '%1'").arg(payment)),
              QStringList {c + QStringLiteral(" 50")});
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT DOCKEY FROM AR_PM WHERE DOCNO = '%1'").arg(payment)), oldKey);
    EXPECT_EQ(knockedOff(QStringLiteral("AR_PM"), payment), QStringList {invoices[0] + QStringLiteral(" 50")});
    EXPECT_EQ(QStringList({outstanding(invoices[0]), outstanding(invoices[1])}), QStringList({QStringLiteral("150"), QStringLiteral("200")}));

    // Without the key of the payment to replace, nothing is deleted and the document fails.
    payments({row(payment, QStringLiteral("70"))});
    cdsDocNo.first();
    cdsDocNo.edit();
    cdsDocNo.setValue(QStringLiteral("DocKey"), QVariant());
    cdsDocNo.post();
    EXPECT_EQ(post().posted, 0);
    EXPECT_EQ(status(0), QStringLiteral("The payment to replace is not in Kestrix"));
    EXPECT_EQ(amountOf(payment), QStringLiteral("50"));
    EXPECT_EQ(knockedOff(QStringLiteral("AR_PM"), payment), QStringList {invoices[0] + QStringLiteral(" 50")});
}

// A replacement Kestrix refuses leaves the old payment exactly as it was: its row, its cash-book
// row, its knock-offs and what the invoices have outstanding.
TEST_F(PaymentPostingTest, ARefusedReplacementLeavesTheOldPaymentAsItWas)
{
    switches.autoKnockOff = true;
    const QString payment = code(QStringLiteral("PM"));
    payments({row(payment, QStringLiteral("300"))});
    ASSERT_EQ(post().posted, 1);
    const auto held = [&] {
        return QStringList {host.sqlValue(QStringLiteral("SELECT DOCKEY || ' ' || CAST(DOCAMT AS INTEGER) || ' ' || CAST(UNAPPLIEDAMT AS INTEGER) "
                                                         "FROM AR_PM WHERE DOCNO = '%1'").arg(payment)),
                            host.sqlValue(QStringLiteral("SELECT COUNT(*) || ' ' || CAST(SUM(DOCAMT) AS INTEGER) FROM GL_CB WHERE DOCNO = '%1'").arg(payment)),
                            knockedOff(QStringLiteral("AR_PM"), payment).join(QLatin1Char(',')),
                            outstanding(invoices[0]) + QLatin1Char(' ') + outstanding(invoices[1]) + QLatin1Char(' ') + outstanding(invoices[2])};
    };
    const QStringList before = held();
    ASSERT_EQ(before.value(2), invoices[0] + QStringLiteral(" 200,") + invoices[1] + QStringLiteral(" 100"));
    ASSERT_EQ(before.value(1), QStringLiteral("1 300"));

    switches.autoKnockOff = false;
    switches.autoReplace = true;
    payments({row(payment, QStringLiteral("100"), invoices[2], QStringLiteral("500"))},
             {{QStringLiteral("DocNo"), QStringLiteral("KONO")}, {QStringLiteral("KOAmt"), QStringLiteral("KOAMT")}},
             {{QStringLiteral("DocType"), QStringLiteral("IV")}});
    ASSERT_EQ(documents().value(0).section(QLatin1Char('|'), 2, 2), QStringLiteral("RR"));
    EXPECT_EQ(post().posted, 0);
    EXPECT_EQ(held(), before);

    // The same file with an amount Kestrix takes replaces it.
    payments({row(payment, QStringLiteral("100"), invoices[2], QStringLiteral("100"))},
             {{QStringLiteral("DocNo"), QStringLiteral("KONO")}, {QStringLiteral("KOAmt"), QStringLiteral("KOAMT")}},
             {{QStringLiteral("DocType"), QStringLiteral("IV")}});
    EXPECT_EQ(post().posted, 1) << rowStatuses().toStdString();
    EXPECT_EQ(knockedOff(QStringLiteral("AR_PM"), payment), QStringList {invoices[2] + QStringLiteral(" 100")});
    EXPECT_EQ(held().value(3), QStringLiteral("200 200 100"));
    EXPECT_EQ(held().value(1), QStringLiteral("1 100"));
}

// An amount equal to the first document's outstanding amount settles it alone: the documents after
// it are passed over.
TEST_F(PaymentPostingTest, AutomaticKnockOffStopsWhenTheAmountIsUsedUp)
{
    switches.autoKnockOff = true;
    const QString payment = code(QStringLiteral("PM"));
    payments({row(payment, QStringLiteral("200"))});
    const int mark = host.log.size();
    EXPECT_EQ(post().posted, 1);
    EXPECT_EQ(knockedOff(QStringLiteral("AR_PM"), payment), QStringList {invoices[0] + QStringLiteral(" 200")});
    EXPECT_EQ(logSince(mark), QStringList({QStringLiteral("Function : PostToAccPM...- Auto KnockOff"), QStringLiteral("Orig 200"), QStringLiteral("0")}));
    EXPECT_EQ(QStringList({outstanding(invoices[1]), outstanding(invoices[2])}), QStringList({QStringLiteral("200"), QStringLiteral("200")}));
}

// Kestrix refuses a payment that knocks off more than it pays or than an invoice has outstanding:
// the payment is not saved, its rows say why, and the next payment of the file is posted.
TEST_F(PaymentPostingTest, APaymentKnockingOffTooMuchIsRefusedOnItsRowsAndTheNextFollows)
{
    const struct
    {
        const char *name;
        QList<QPair<int, const char *>> knockOffs; // invoice, amount
        const char *says;
    } cases[] = {
        {"more than outstanding", {{0, "250"}}, "more than its outstanding amount"},
        {"more than the payment", {{0, "200"}, {1, "200"}}, "more than the document amount"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        const QString refused = code(QStringLiteral("PM")), next = code(QStringLiteral("PM"));
        QList<QStringList> rows;
        for (const auto &[invoice, amount] : test.knockOffs)
            rows << row(refused, QStringLiteral("300"), invoices[invoice], QLatin1String(amount));
        rows << row(next, QStringLiteral("10"), invoices[2], QStringLiteral("10"));
        payments(rows, {{QStringLiteral("DocNo"), QStringLiteral("KONO")}, {QStringLiteral("KOAmt"), QStringLiteral("KOAMT")}},
                 {{QStringLiteral("DocType"), QStringLiteral("IV")}});
        // As in the window: the loaded rows follow the document list, which stands on another payment.
        DocumentList::link(cdsData, QStringLiteral("DOCNO;_CoCode"), cdsDocNo, QStringLiteral("DocNo;Code"));
        cdsDocNo.last();
        switches.automatic = true;
        const int mark = host.log.size();
        const DocumentPostOutcome outcome = post();
        switches.automatic = false;
        DocumentList::unlink(cdsData);

        EXPECT_EQ(statuses(), QStringList({QStringLiteral("Fail"), QStringLiteral("Ok")}));
        EXPECT_FALSE(outcome.canMove());
        EXPECT_TRUE(status(0).contains(QLatin1String(test.says))) << status(0).toStdString();
        EXPECT_EQ(status(rows.size() - 1), QStringLiteral("Ok"));
        EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AR_PM WHERE DOCNO = '%1'").arg(refused)), QStringLiteral("0"));
        EXPECT_EQ(QStringList({outstanding(invoices[0]), outstanding(invoices[1])}), QStringList({QStringLiteral("200"), QStringLiteral("200")}));
        EXPECT_EQ(knockedOff(QStringLiteral("AR_PM"), next), QStringList {invoices[2] + QStringLiteral(" 10")});
        EXPECT_TRUE(logSince(mark).filter(QStringLiteral("Error Post : Message AR_PM - DocNo : ") + refused).size() == 1);
        exec(QStringLiteral("DELETE FROM AR_KNOCKOFF WHERE DOCNO = '%1'").arg(invoices[2]));
        exec(QStringLiteral("UPDATE AR_IV SET PAYMENTAMT = 0, OUTSTANDING = DOCAMT WHERE DOCNO = '%1'").arg(invoices[2]));
    }
}

// A row naming a document that has nothing left to knock off sets nothing. A payment is still
// saved (the money was received) with its other rows, and each such row is logged by name and
// counted in the closing box; a refund would pay out against nothing, and is refused like one
// that draws too much, while the next refund of the file is posted.
TEST_F(PaymentPostingTest, ARowWhoseDocumentHasNothingLeftIsNamedOrRefused)
{
    const Mapping byRows {{QStringLiteral("DocNo"), QStringLiteral("KONO")}, {QStringLiteral("KOAmt"), QStringLiteral("KOAMT")}};
    const QString settled = code(QStringLiteral("PM")), payment = code(QStringLiteral("PM"));
    payments({row(settled, QStringLiteral("200"), invoices[0], QStringLiteral("200"))}, byRows, {{QStringLiteral("DocType"), QStringLiteral("IV")}});
    ASSERT_EQ(post().posted, 1);
    ASSERT_EQ(outstanding(invoices[0]), QStringLiteral("0"));

    payments({row(payment, QStringLiteral("1000"), invoices[0], QStringLiteral("90")), row(payment, QStringLiteral("1000"), invoices[1], QStringLiteral("50"))},
             byRows, {{QStringLiteral("DocType"), QStringLiteral("IV")}});
    int mark = host.log.size();
    DocumentPostOutcome outcome = post();
    EXPECT_EQ(outcome.posted, 1);
    EXPECT_TRUE(outcome.canMove());
    EXPECT_EQ(amountOf(payment), QStringLiteral("1000"));
    EXPECT_EQ(knockedOff(QStringLiteral("AR_PM"), payment), QStringList {invoices[1] + QStringLiteral(" 50")});
    EXPECT_EQ(logSince(mark).filter(QStringLiteral("not knocked off")),
              QStringList {QStringLiteral("DocNo : %1 - IV %2 has nothing outstanding for %3: 90 not knocked off").arg(payment, invoices[0], c)});
    EXPECT_EQ(outcome.notKnockedOff, 1);
    const MessageRequest box = outcome.closingMessage();
    EXPECT_EQ(box.kind, MessageRequest::Kind::Warning);
    EXPECT_TRUE(box.text.contains(QStringLiteral("1 knock-off row(s)"))) << box.text.toStdString();

    // Refunds: 30 on the settled payment, which has nothing unapplied, then 40 on the other.
    paymentKind = QStringLiteral("AR_CF");
    const QString against = code(QStringLiteral("CF")), next = code(QStringLiteral("CF"));
    payments({row(against, QStringLiteral("30"), settled, QStringLiteral("30")), row(next, QStringLiteral("40"), payment, QStringLiteral("40"))}, byRows,
             {{QStringLiteral("DocType"), QStringLiteral("PM")}});
    mark = host.log.size();
    outcome = post();
    EXPECT_EQ(statuses(), QStringList({QStringLiteral("Fail"), QStringLiteral("Ok")}));
    EXPECT_FALSE(outcome.canMove());
    EXPECT_EQ(outcome.notKnockedOff, 0);
    EXPECT_EQ(status(0), QStringLiteral("KOAmt: the knock-off of 30.00 on PM %1 is more than its outstanding amount 0.00").arg(settled));
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AR_CF WHERE DOCNO = '%1'").arg(against)), QStringLiteral("0"));
    EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT CAST(UNAPPLIEDAMT AS INTEGER) FROM AR_PM WHERE DOCNO = '%1'").arg(payment)), QStringLiteral("910"));
}

// The must-map marker is no amount: a knock-off amount whose default is the marker fails its
// payment before Kestrix sees it, and a non-number fails it likewise.
TEST_F(PaymentPostingTest, AKnockOffAmountThatIsNoAmountFailsThePayment)
{
    const struct
    {
        const char *name;
        const char *cell;
        bool mapped;
        QString says;
    } cases[] = {
        {"marker default", "", false, QStringLiteral("KOAmt - Mapping Field can't be empty")},
        {"no number", "ten", true, QStringLiteral("KOAmt: \"ten\" is no amount")},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        const QString payment = code(QStringLiteral("PM"));
        Mapping lines {{QStringLiteral("DocNo"), QStringLiteral("KONO")}};
        if (test.mapped)
            lines << qMakePair(QStringLiteral("KOAmt"), QStringLiteral("KOAMT"));
        payments({row(payment, QStringLiteral("100"), invoices[0], QLatin1String(test.cell))}, lines,
                 {{QStringLiteral("DocType"), QStringLiteral("IV")}, {QStringLiteral("KOAmt"), test.mapped ? QStringLiteral("0") : DocumentFieldRules::MustMapMarker}});
        EXPECT_EQ(post().posted, 0);
        EXPECT_EQ(statuses(), QStringList {QStringLiteral("Fail")});
        EXPECT_EQ(status(0), test.says);
        EXPECT_EQ(host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AR_PM WHERE DOCNO = '%1'").arg(payment)), QStringLiteral("0"));
    }
}

} // namespace
