/*
 * Runs import actions against a shared engine company and checks what its database then holds,
 * from tax and journal amounts to knock-offs, serial numbers, refused saves and existence checks.
 * The usual path is that newPacket lets a callback fill a business object and yields bytes,
 * PacketEdit::change alters those bytes where a test needs rows or values the callback did not
 * set, and an action's Insert or Edit posts them. The outcome is read back with saved, outstanding
 * or a direct query. Documents stay in the company between tests, so numbers come from uniqueCode.
 * Edit replaces a stored document, so a test inserts first and usually derives the replacement
 * from savedPacket.
 */
#include "EngineCompany.h"
#include "PacketEdit.h"

#include "TCustomImportAction.h"
#include "TImportActionManager.h"

#include "AppError.h"
#include "MemTable.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// GoogleTest builds a new fixture object for each test, so owner is fresh every time while the
// company reference leads to the same instance. What one test posts is therefore visible to the
// next, which is why counts are compared with a value taken beforehand instead of a fixed number.
class DocumentActions : public ::testing::Test
{
protected:
    EngineCompany &company = EngineCompany::instance();
    // Passed to each action as it is created. As a fixture member it outlives the local action
    // pointers in a test body.
    QObject owner;

    // A null result becomes an AppError naming the object, so callers can chain Insert or Edit
    // onto the call without a check. Tests that need one action across several calls keep the
    // pointer, as the ones with a local named posting do.
    TCustomImportAction *action(const char *bizObject)
    {
        TCustomImportAction *made = ImportActionManager().CreateImportAction(&owner, &company.server(), QLatin1String(bizObject));
        if (!made)
            throw AppError(QStringLiteral("no action for %1").arg(QLatin1String(bizObject)));
        return made;
    }

    // Values go in as text, dates and amounts included, and the field does the conversion. The row
    // must already be open for writing: line rows get there through Append or Edit, while the main
    // row is written without either and so has to arrive open from newPacket.
    static void set(KxDataSet &dataSet, const char *field, const QString &text)
    {
        dataSet.FindField(QLatin1String(field)).SetAsString(text);
    }

    // The lookup is repeated on each call, so no reference is held between steps. The names differ
    // by side: lines are cdsDocDetail on the business object but sdsDocDetail inside a packet, so
    // code working on a MemTable needs the other spelling.
    static KxDataSet &main(KxBizObject &object) { return object.DataSets().Find(QStringLiteral("MainDataSet")); }
    static KxDataSet &lines(KxBizObject &object) { return object.DataSets().Find(QStringLiteral("cdsDocDetail")); }

    // An empty party leaves CODE unset instead of writing an empty text. The GL and ST documents
    // here use that, because they are made without a customer.
    void header(KxBizObject &object, const QString &docNo, const QString &party)
    {
        set(main(object), "DOCNO", docNo);
        set(main(object), "DOCDATE", QStringLiteral("2024-03-01"));
        if (!party.isEmpty())
            set(main(object), "CODE", party);
    }

    // An account line of a customer or supplier document.
    void accountLine(KxBizObject &object, const QString &amount)
    {
        // Append opens a new row and Post completes it; the fields have to be set between the two.
        // The account is the company's own, so callers vary nothing but the amount.
        lines(object).Append();
        set(lines(object), "ACCOUNT", company.account());
        set(lines(object), "DESCRIPTION", QStringLiteral("line"));
        set(lines(object), "AMOUNT", amount);
        lines(object).Post();
    }

    // A customer invoice of the given amount, posted through the engine.
    QString postInvoice(double amount)
    {
        const QString docNo = company.uniqueCode(QStringLiteral("IV"));
        // QString::number keeps six significant digits by default, so 100 travels as "100", but an
        // amount such as 1234567 would turn into "1.23457e+06". The invoices posted here are small
        // whole numbers.
        action("AR_IV")->Insert(company.newPacket(QStringLiteral("AR_IV"), [&](KxBizObject &object) {
            header(object, docNo, company.customer());
            accountLine(object, QString::number(amount));
        }));
        // The number is the handle for everything that follows: knock-off rows name the invoice by
        // it, and outstanding and savedPacket look it up.
        return docNo;
    }

    // What is still unpaid on an invoice, read from the table and not from a packet, so it shows
    // the effect other documents had on it. An invoice of 50 with 30 knocked off gives 20.
    double outstanding(const QString &docNo)
    {
        return company.query(QStringLiteral("SELECT OUTSTANDING FROM AR_IV WHERE DOCNO = '%1'").arg(docNo))
            ->value(QStringLiteral("OUTSTANDING"))
            .toDouble();
    }

    // Reads the stored document back as a table the caller owns. References obtained from detail()
    // belong to that table, so the returned pointer has to be kept in a variable while its rows
    // are in use.
    std::unique_ptr<MemTable> saved(const char *bizObject, const QString &docNo)
    {
        return readPacket(company.savedPacket(QLatin1String(bizObject), QStringLiteral("DocNo"), docNo));
    }
};

// The tax fields of a line go in after the amounts, with the line still exclusive, so Kestrix keeps
// the packet's amount and tax and does not recalculate them when the inclusive flag arrives.
TEST_F(DocumentActions, TaxInclusiveAndExclusiveLinesLandAsThePacketSays)
{
    struct Case
    {
        const char *bizObject;
        const char *itemField; // what a line names
    };
    // The item field decides the shape of the line: ITEMCODE brings an item with a quantity and a
    // unit, while ACCOUNT and CODE both name the company's account and need neither.
    for (const Case &c : {Case{"SL_IV", "ITEMCODE"}, Case{"AR_IV", "ACCOUNT"}, Case{"GL_OR", "CODE"}}) {
        SCOPED_TRACE(c.bizObject);
        const QString docNo = company.uniqueCode(QStringLiteral("TX"));
        const QString name = QLatin1String(c.bizObject);
        const QByteArray packet = company.newPacket(name, [&](KxBizObject &object) {
            header(object, docNo, name.startsWith(QLatin1String("GL")) ? QString() : company.customer());
            // The inclusive line is appended first, and the checks rely on that order: row 0 must
            // come back with the flag at 1 and row 1 with 0.
            for (const char *inclusive : {"1", "0"}) {
                lines(object).Append();
                const bool isItem = QLatin1String(c.itemField) == QLatin1String("ITEMCODE");
                set(lines(object), c.itemField, isItem ? company.item() : company.account());
                if (isItem) {
                    set(lines(object), "QTY", QStringLiteral("1"));
                    set(lines(object), "UOM", QStringLiteral("UNIT"));
                }
                set(lines(object), "TAX", company.taxCode());
                set(lines(object), "AMOUNT", QStringLiteral("106"));
                // The first Post completes the line with its tax code and amount of 106 before the
                // flag exists on it. Setting the inclusive flag in the same pass would put it in
                // while the amount is still being entered.
                lines(object).Post();
                // A tax amount of the packet's own, which Kestrix would not work out itself.
                lines(object).Edit();
                set(lines(object), "TAXINCLUSIVE", QLatin1String(inclusive));
                set(lines(object), "TAXAMT", QStringLiteral("6.5"));
                lines(object).Post();
            }
        });
        action(c.bizObject)->Insert(packet);

        auto record = saved(c.bizObject, docNo);
        // An empty record has no values worth comparing, so the test stops here. A failed ASSERT
        // leaves the whole test function, which also skips the remaining cases.
        ASSERT_FALSE(record->isEmpty());
        MemTable &rows = record->detail(QStringLiteral("sdsDocDetail"));
        ASSERT_EQ(rows.recordCount(), 2);
        int row = 0;
        for (rows.first(); !rows.eof(); rows.next(), ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(rows.asString(QStringLiteral("TAX")), company.taxCode());
            EXPECT_EQ(rows.value(QStringLiteral("TAXINCLUSIVE")).toInt(), row == 0 ? 1 : 0);
            EXPECT_DOUBLE_EQ(rows.value(QStringLiteral("AMOUNT")).toDouble(), 106.0);
            EXPECT_DOUBLE_EQ(rows.value(QStringLiteral("TAXAMT")).toDouble(), 6.5);
        }
        // The inclusive line counts its amount once, the exclusive one its amount and its tax.
        EXPECT_DOUBLE_EQ(record->value(QStringLiteral("DOCAMT")).toDouble(), 106.0 + 106.0 + 6.5);
    }
}

// One debit and one credit of 250.5 keep the journal balanced. The packet is built without setting
// LOCALDR or LOCALCR, so the local figures expected below have to follow from DR and CR, while
// LOCALTAXAMT is expected to survive as given.
TEST_F(DocumentActions, JournalLinesGetTheirDebitsAndCreditsAlsoInLocalCurrency)
{
    const QString docNo = company.uniqueCode(QStringLiteral("JE"));
    const QByteArray packet = company.newPacket(QStringLiteral("GL_JE"), [&](KxBizObject &object) {
        header(object, docNo, QString());
        // The loop value is itself the field name, so each line fills one side and leaves the
        // other alone. DR comes first, which makes the first row the debit line when the packet is
        // edited and when the result is read.
        for (const char *side : {"DR", "CR"}) {
            lines(object).Append();
            set(lines(object), "CODE", company.account());
            set(lines(object), side, QStringLiteral("250.5"));
            set(lines(object), "LOCALTAXAMT", QStringLiteral("3"));
            set(lines(object), "TAXINCLUSIVE", QStringLiteral("0"));
            lines(object).Post();
        }
    });
    // A local amount in the packet that disagrees with the debit: the line's own debit wins.
    const QByteArray disagreeing = PacketEdit::change(packet, [](MemTable &master) {
        MemTable &rows = master.detail(QStringLiteral("sdsDocDetail"));
        rows.first();
        // Only the debit line is made to disagree: 1 in local currency against a debit of 250.5.
        // If the packet's figure were taken over, the LOCALDR check below would see 1.
        PacketEdit::set(rows, QStringLiteral("LOCALDR"), 1.0);
    });
    action("GL_JE")->Insert(disagreeing);

    auto record = saved("GL_JE", docNo);
    MemTable &rows = record->detail(QStringLiteral("sdsDocDetail"));
    ASSERT_EQ(rows.recordCount(), 2);
    rows.first();
    EXPECT_DOUBLE_EQ(rows.value(QStringLiteral("DR")).toDouble(), 250.5);
    EXPECT_DOUBLE_EQ(rows.value(QStringLiteral("LOCALDR")).toDouble(), 250.5);
    // The side a line does not use must be stored as zero and not pick up the other side's amount.
    // The credit line gets the mirrored check on LOCALDR.
    EXPECT_DOUBLE_EQ(rows.value(QStringLiteral("CR")).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(rows.value(QStringLiteral("LOCALTAXAMT")).toDouble(), 3.0);
    rows.next();
    EXPECT_DOUBLE_EQ(rows.value(QStringLiteral("CR")).toDouble(), 250.5);
    EXPECT_DOUBLE_EQ(rows.value(QStringLiteral("LOCALCR")).toDouble(), 250.5);
    EXPECT_DOUBLE_EQ(rows.value(QStringLiteral("LOCALDR")).toDouble(), 0.0);
}

// The packet's knock-off rows name documents; Kestrix offers the customer's open documents.
TEST_F(DocumentActions, PaymentKnocksOffTheNamedDocuments)
{
    // The invoices come to 150 and the payment to 130, so the first can be settled in full with
    // 100 and the second in part with 30.
    const QString first = postInvoice(100);
    const QString second = postInvoice(50);
    const QString docNo = company.uniqueCode(QStringLiteral("PM"));
    QByteArray packet = company.newPacket(QStringLiteral("AR_PM"), [&](KxBizObject &object) {
        header(object, docNo, company.customer());
        set(main(object), "DOCAMT", QStringLiteral("130"));
    });
    packet = PacketEdit::change(packet, [&](MemTable &master) {
        MemTable &rows = master.detail(QStringLiteral("sdsKnockOff"));
        // Clears whatever knock-off rows the new packet already carries, so the three appended
        // below are the complete list.
        rows.emptyDataSet();
        PacketEdit::appendRow(rows, {{"DOCTYPE", "IV"}, {"DOCNO", first}, {"KOAMT", 100.0}, {"KNOCKOFF", "T"}});
        // No invoice has this number. Its 10 is not part of the payment's 130, so the other two
        // rows still add up once this one is dropped.
        PacketEdit::appendRow(rows, {{"DOCTYPE", "IV"}, {"DOCNO", "NO-SUCH-IV"}, {"KOAMT", 10.0}, {"KNOCKOFF", "T"}});
        PacketEdit::appendRow(rows, {{"DOCTYPE", "IV"}, {"DOCNO", second}, {"KOAMT", 30.0}, {"KNOCKOFF", "T"},
                                     {"GAINLOSSPOSTDATE", QDate(2024, 3, 5)}});
    });
    action("AR_PM")->Insert(packet);

    // 100 - 100 leaves 0 on the first invoice and 50 - 30 leaves 20 on the second.
    EXPECT_DOUBLE_EQ(outstanding(first), 0.0);
    EXPECT_DOUBLE_EQ(outstanding(second), 20.0);
    // Sorting by DOCNO puts the first invoice ahead of the second as long as uniqueCode hands out
    // numbers that rise in text order. The checks read the first row without calling first(), so
    // they also count on the result opening there.
    auto knockOffs = company.query(QStringLiteral("SELECT k.DOCNO, k.KOAMT, k.GAINLOSSPOSTDATE FROM AR_KNOCKOFF k JOIN AR_PM p "
                                                  "ON p.DOCKEY = k.FROMDOCKEY AND k.FROMDOCTYPE = 'PM' WHERE p.DOCNO = '%1' ORDER BY k.DOCNO")
                                       .arg(docNo));
    ASSERT_EQ(knockOffs->recordCount(), 2) << "the row naming no open document is left out";
    EXPECT_EQ(knockOffs->asString(QStringLiteral("DOCNO")), first);
    knockOffs->next();
    EXPECT_EQ(knockOffs->asString(QStringLiteral("DOCNO")), second);
    EXPECT_EQ(knockOffs->value(QStringLiteral("GAINLOSSPOSTDATE")).toDate(), QDate(2024, 3, 5));

    // Replacing the payment: a changed amount, and an empty amount that takes the knock-off back.
    QByteArray changed = PacketEdit::change(company.savedPacket(QStringLiteral("AR_PM"), QStringLiteral("DocNo"), docNo),
                                            [&](MemTable &master) {
        MemTable &rows = master.detail(QStringLiteral("sdsKnockOff"));
        rows.emptyDataSet();
        // The amount is the new total for the invoice, not a difference to the 100 knocked off
        // before.
        PacketEdit::appendRow(rows, {{"DOCTYPE", "IV"}, {"DOCNO", first}, {"KOAMT", 60.0}, {"KNOCKOFF", "T"}});
        PacketEdit::appendRow(rows, {{"DOCTYPE", "IV"}, {"DOCNO", second}, {"KOAMT", QString()}, {"KNOCKOFF", "T"}});
    });
    action("AR_PM")->Edit(changed);
    // The earlier knock-offs are undone before the new ones count: the first invoice goes from 0
    // to 100 - 60 = 40, and the second returns from 20 to its full 50.
    EXPECT_DOUBLE_EQ(outstanding(first), 40.0);
    EXPECT_DOUBLE_EQ(outstanding(second), 50.0);
}

// Every master row of a packet becomes a document of its own, with the lines nested under it.
TEST_F(DocumentActions, InsertWritesEveryDocumentWithItsOwnLines)
{
    const QString first = company.uniqueCode(QStringLiteral("MD"));
    const QString second = company.uniqueCode(QStringLiteral("MD"));
    QByteArray packet = company.newPacket(QStringLiteral("AR_IV"), [&](KxBizObject &object) {
        header(object, first, company.customer());
        accountLine(object, QStringLiteral("11"));
    });
    packet = PacketEdit::change(packet, [&](MemTable &master) {
        PacketEdit::appendRow(master, {{"DOCNO", second}, {"DOCDATE", QDate(2024, 3, 2)}, {"CODE", company.customer()}});
        // Taken after the second master row is appended, because detail() then addresses the lines
        // of that current row. The two lines added here make 22 + 33 = 55 for the second document,
        // while the first keeps its single line of 11.
        MemTable &rows = master.detail(QStringLiteral("sdsDocDetail"));
        PacketEdit::appendRow(rows, {{"ACCOUNT", company.account()}, {"AMOUNT", 22.0}});
        PacketEdit::appendRow(rows, {{"ACCOUNT", company.account()}, {"AMOUNT", 33.0}});
    });
    action("AR_IV")->Insert(packet);

    auto one = saved("AR_IV", first);
    auto two = saved("AR_IV", second);
    EXPECT_EQ(one->detail(QStringLiteral("sdsDocDetail")).recordCount(), 1);
    EXPECT_DOUBLE_EQ(one->value(QStringLiteral("DOCAMT")).toDouble(), 11.0);
    EXPECT_EQ(two->detail(QStringLiteral("sdsDocDetail")).recordCount(), 2);
    EXPECT_DOUBLE_EQ(two->value(QStringLiteral("DOCAMT")).toDouble(), 55.0);
}

// Replacing a payment keeps the customer it was made for, whatever code the packet names.
TEST_F(DocumentActions, ReplacingAPaymentNeverChangesItsCustomer)
{
    const QString other = company.uniqueCode(QStringLiteral("CX"));
    // The other customer really exists, so a CODE that stays unchanged cannot be explained by the
    // engine rejecting an unknown code.
    action("AR_CUSTOMER")->Insert(company.newPacket(QStringLiteral("AR_CUSTOMER"), [&](KxBizObject &object) {
        set(main(object), "CODE", other);
        set(main(object), "COMPANYNAME", QStringLiteral("Other Party"));
    }));
    const QString docNo = company.uniqueCode(QStringLiteral("PM"));
    action("AR_PM")->Insert(company.newPacket(QStringLiteral("AR_PM"), [&](KxBizObject &object) {
        header(object, docNo, company.customer());
        set(main(object), "DOCAMT", QStringLiteral("15"));
    }));
    action("AR_PM")->Edit(PacketEdit::change(company.savedPacket(QStringLiteral("AR_PM"), QStringLiteral("DocNo"), docNo),
                                             [&](MemTable &master) {
        PacketEdit::set(master, QStringLiteral("CODE"), other);
        // A marker that the replacement took place. Without it, an Edit that did nothing would
        // also leave the customer unchanged and pass.
        PacketEdit::set(master, QStringLiteral("DESCRIPTION"), QStringLiteral("replaced"));
        master.detail(QStringLiteral("sdsKnockOff")).emptyDataSet();
    }));
    auto record = saved("AR_PM", docNo);
    EXPECT_EQ(record->asString(QStringLiteral("DESCRIPTION")), QStringLiteral("replaced"));
    EXPECT_EQ(record->asString(QStringLiteral("CODE")), company.customer());
}

// A credit note has both account lines and knock-off rows, so one packet exercises the two
// together: 30 credited against an invoice of 80 must leave 50, on insert and again after the note
// is replaced.
TEST_F(DocumentActions, CreditNoteWritesItsLinesAndKnocksOff)
{
    const QString invoice = postInvoice(80);
    const QString docNo = company.uniqueCode(QStringLiteral("CN"));
    QByteArray packet = company.newPacket(QStringLiteral("AR_CN"), [&](KxBizObject &object) {
        header(object, docNo, company.customer());
        accountLine(object, QStringLiteral("30"));
    });
    packet = PacketEdit::change(packet, [&](MemTable &master) {
        MemTable &rows = master.detail(QStringLiteral("sdsKnockOff"));
        rows.emptyDataSet();
        PacketEdit::appendRow(rows, {{"DOCTYPE", "IV"}, {"DOCNO", invoice}, {"KOAMT", 30.0}, {"KNOCKOFF", "T"}});
    });
    action("AR_CN")->Insert(packet);

    EXPECT_DOUBLE_EQ(outstanding(invoice), 50.0);
    auto record = saved("AR_CN", docNo);
    EXPECT_EQ(record->detail(QStringLiteral("sdsDocDetail")).recordCount(), 1);
    EXPECT_DOUBLE_EQ(record->value(QStringLiteral("DOCAMT")).toDouble(), 30.0);

    // Replacing it rebuilds its lines instead of adding the packet's lines to the old ones.
    action("AR_CN")->Edit(PacketEdit::change(company.savedPacket(QStringLiteral("AR_CN"), QStringLiteral("DocNo"), docNo),
                                             [&](MemTable &master) {
        MemTable &rows = master.detail(QStringLiteral("sdsKnockOff"));
        rows.emptyDataSet();
        PacketEdit::appendRow(rows, {{"DOCTYPE", "IV"}, {"DOCNO", invoice}, {"KOAMT", 30.0}, {"KNOCKOFF", "T"}});
    }));
    record = saved("AR_CN", docNo);
    // Lines added on top of the old ones would show here as two lines and a DOCAMT of 60.
    EXPECT_EQ(record->detail(QStringLiteral("sdsDocDetail")).recordCount(), 1);
    EXPECT_DOUBLE_EQ(record->value(QStringLiteral("DOCAMT")).toDouble(), 30.0);
    // The same 30 must not be deducted twice; that would leave 80 - 60 = 20.
    EXPECT_DOUBLE_EQ(outstanding(invoice), 50.0);
}

// Each of two lines gets a quantity of 2 and two serial numbers prefixed with the line's
// description, so a number stored under the wrong line is recognisable by its text alone.
TEST_F(DocumentActions, SerialNumbersFollowTheirLine)
{
    const QString docNo = company.uniqueCode(QStringLiteral("SN"));
    const QByteArray packet = company.newPacket(QStringLiteral("SL_IV"), [&](KxBizObject &object) {
        header(object, docNo, company.customer());
        // On the object the serial numbers form a data set beside the lines, not a field of them.
        // A serial row is tied to the line that is current when it is appended, hence the order
        // below: post the line, then add its serials before the next line.
        KxDataSet &serials = object.DataSets().Find(QStringLiteral("cdsSerialNumber"));
        for (const char *description : {"first", "second"}) {
            lines(object).Append();
            set(lines(object), "ITEMCODE", company.item());
            set(lines(object), "DESCRIPTION", QLatin1String(description));
            set(lines(object), "QTY", QStringLiteral("2"));
            set(lines(object), "UOM", QStringLiteral("UNIT"));
            lines(object).Post();
            for (const char *suffix : {"-A", "-B"}) {
                serials.Append();
                set(serials, "SERIALNUMBER", QLatin1String(description) + QLatin1String(suffix));
                serials.Post();
            }
        }
    });
    // Walks from serial to line to document through the stored keys and picks the line by its
    // description, since line keys are not known to the test. Sorting makes the list comparable
    // whatever order the rows were written in.
    const auto serialsOf = [&](const QString &description) {
        auto rows = company.query(QStringLiteral("SELECT s.SERIALNUMBER FROM ST_SNTRANS s JOIN SL_IVDTL l ON l.DTLKEY = s.DTLKEY "
                                                 "JOIN SL_IV d ON d.DOCKEY = l.DOCKEY WHERE d.DOCNO = '%1' AND l.DESCRIPTION = '%2' "
                                                 "ORDER BY s.SERIALNUMBER")
                                      .arg(docNo, description));
        QStringList found;
        for (rows->first(); !rows->eof(); rows->next())
            found << rows->asString(QStringLiteral("SERIALNUMBER"));
        return found;
    };
    action("SL_IV")->Insert(packet);
    EXPECT_EQ(serialsOf(QStringLiteral("first")), QStringList({"first-A", "first-B"}));
    EXPECT_EQ(serialsOf(QStringLiteral("second")), QStringList({"second-A", "second-B"}));

    // The document is replaced by its own unchanged packet. The serials must end up under the same
    // lines as before, neither lost, doubled nor moved to the other line.
    action("SL_IV")->Edit(company.savedPacket(QStringLiteral("SL_IV"), QStringLiteral("DocNo"), docNo));
    EXPECT_EQ(serialsOf(QStringLiteral("first")), QStringList({"first-A", "first-B"}));
    EXPECT_EQ(serialsOf(QStringLiteral("second")), QStringList({"second-A", "second-B"}));
}

// Fields an exclude list names keep what Kestrix gives them, whatever the packet holds.
TEST_F(DocumentActions, ExcludedFieldsAreNeverWritten)
{
    struct Case
    {
        const char *bizObject;
        const char *field;
        QVariant packetValue;
    };
    // Each value is one the engine would not arrive at for these bare documents, so finding it in
    // the stored record means the packet's field was written.
    const Case cases[] = {
        {"AR_IV", "PAYMENTAMT", 77.0},
        {"AR_IV", "GLTRANSID", 4711},
        {"SL_SO", "D_AMOUNT", 55.0},
        {"SL_SO", "D_DOCNO", "DEP-1"},
        {"AR_PM", "BANKACC", "9999"},
        {"AR_PM", "BOUNCEDDATE", QDate(2024, 1, 2)},
        {"GL_JE", "GLTRANSID", 4711},
        {"ST_RC", "GLTRANSID", 4711},
    };
    for (const Case &c : cases) {
        // Insert and Edit are both tried for each field, with a new document number each time so
        // that the runs do not meet.
        for (const bool editing : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1.%2 %3").arg(QLatin1String(c.bizObject), QLatin1String(c.field),
                                                      editing ? QStringLiteral("edit") : QStringLiteral("insert"))
                             .toStdString());
            const QString name = QLatin1String(c.bizObject);
            const QString docNo = company.uniqueCode(QStringLiteral("EX"));
            QByteArray packet = company.newPacket(name, [&](KxBizObject &object) {
                // Customer and sales documents need a party; the GL and ST ones in the table are
                // built without one.
                const bool hasParty = name.startsWith(QLatin1String("AR")) || name.startsWith(QLatin1String("SL"));
                header(object, docNo, hasParty ? company.customer() : QString());
            });
            TCustomImportAction *posting = action(c.bizObject);
            if (editing) {
                posting->Insert(packet);
                // For an edit the plain document is stored first and its saved packet becomes the
                // base, so the field changed next is the one difference from what the database
                // holds.
                packet = company.savedPacket(name, QStringLiteral("DocNo"), docNo);
            }
            // The value is placed in the finished packet instead of being set on the object, so it
            // reaches the action exactly as listed in the case.
            packet = PacketEdit::change(packet, [&](MemTable &master) {
                PacketEdit::set(master, QLatin1String(c.field), c.packetValue);
            });
            if (editing)
                posting->Edit(packet);
            else
                posting->Insert(packet);
            auto record = saved(c.bizObject, docNo);
            // Needed for the check after it: a field read from an empty record would also differ
            // from the packet's value and the case would pass without a document.
            ASSERT_FALSE(record->isEmpty());
            // States what the field must not be, leaving open which value the engine itself gives
            // it.
            EXPECT_NE(record->value(QLatin1String(c.field)), c.packetValue);
        }
    }
}

// The customer code does not exist, so the engine has to refuse the save. The error must carry
// that code in its message, and neither the packet view nor the table may show the document
// afterwards.
TEST_F(DocumentActions, RefusedSaveReachesTheCallerAndLeavesNothing)
{
    const QString docNo = company.uniqueCode(QStringLiteral("RF"));
    const QByteArray packet = company.newPacket(QStringLiteral("AR_IV"), [&](KxBizObject &object) {
        header(object, docNo, QStringLiteral("NO-SUCH"));
        accountLine(object, QStringLiteral("10"));
    });
    try {
        action("AR_IV")->Insert(packet);
        // Reached when Insert returns normally. FAIL leaves the test, so the checks after the
        // catch run on a refused save.
        FAIL() << "the refusal was swallowed";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("NO-SUCH"))) << error.message().toStdString();
    }
    EXPECT_TRUE(company.savedPacket(QStringLiteral("AR_IV"), QStringLiteral("DocNo"), docNo).isEmpty());
    EXPECT_EQ(company.query(QStringLiteral("SELECT DOCKEY FROM AR_IV WHERE DOCNO = '%1'").arg(docNo))->recordCount(), 0);
}

// Replacing a document Kestrix does not hold fails, and the record the action had open stays as it was.
TEST_F(DocumentActions, ReplacingAnUnknownDocumentFailsAndTouchesNoOtherRecord)
{
    const QString kept = postInvoice(25);
    TCustomImportAction *posting = action("AR_IV");
    // Gives the action a record to have open: the kept invoice, replaced by itself. The failing
    // Edit below goes through this same action.
    posting->Edit(company.savedPacket(QStringLiteral("AR_IV"), QStringLiteral("DocNo"), kept));

    // Differs from the kept invoice in number and description alone. If the action fell back on
    // its open record, or matched on something other than the number, the new description would
    // land on the kept invoice.
    const QByteArray unknown = PacketEdit::change(company.savedPacket(QStringLiteral("AR_IV"), QStringLiteral("DocNo"), kept),
                                                  [](MemTable &master) {
        PacketEdit::set(master, QStringLiteral("DOCNO"), QStringLiteral("NOT-THERE"));
        PacketEdit::set(master, QStringLiteral("DESCRIPTION"), QStringLiteral("overwritten"));
    });
    try {
        posting->Edit(unknown);
        FAIL() << "an unknown document was replaced";
    } catch (const AppError &error) {
        // The message has to say both what went wrong and which number was asked for.
        EXPECT_TRUE(error.message().contains(QStringLiteral("not found"))) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("NOT-THERE"))) << error.message().toStdString();
    }
    EXPECT_NE(saved("AR_IV", kept)->asString(QStringLiteral("DESCRIPTION")), QStringLiteral("overwritten"));
    EXPECT_TRUE(company.savedPacket(QStringLiteral("AR_IV"), QStringLiteral("DocNo"), QStringLiteral("NOT-THERE")).isEmpty());
}

TEST_F(DocumentActions, EmptyPacketWritesNothing)
{
    // Built as a normal packet and then stripped of its master row, so the structure is intact and
    // there is simply no document in it.
    const QByteArray empty = PacketEdit::change(company.newPacket(QStringLiteral("AR_IV"), [](KxBizObject &) {}),
                                                [](MemTable &master) { master.emptyDataSet(); });
    // Counted beforehand because the shared company already holds invoices from other tests.
    const int before = company.query(QStringLiteral("SELECT COUNT(*) AS N FROM AR_IV"))->value(QStringLiteral("N")).toInt();
    TCustomImportAction *posting = action("AR_IV");
    EXPECT_FALSE(posting->Verify(empty));
    posting->Insert(empty);
    posting->Edit(empty);
    // With no row to process, none of the three calls may leave a record open in the action's
    // business object.
    EXPECT_EQ(posting->BizObject().State(), KxBizObject::Closed);
    EXPECT_EQ(company.query(QStringLiteral("SELECT COUNT(*) AS N FROM AR_IV"))->value(QStringLiteral("N")).toInt(), before);
}

// Verify answers whether the document named by the packet's first row is already stored. A stored
// number gives true; an unknown number and a null one give false, without an exception.
TEST_F(DocumentActions, VerifyAsksKestrixForTheFirstRowsKey)
{
    const QString invoice = postInvoice(10);
    const QByteArray packet = company.savedPacket(QStringLiteral("AR_IV"), QStringLiteral("DocNo"), invoice);
    TCustomImportAction *posting = action("AR_IV");
    EXPECT_TRUE(posting->Verify(packet));
    // Returns a changed copy, so each question starts from the same saved invoice and differs in
    // the number alone.
    const auto withDocNo = [&](const QVariant &docNo) {
        return PacketEdit::change(packet, [&](MemTable &master) { PacketEdit::set(master, QStringLiteral("DOCNO"), docNo); });
    };
    // No such invoice exists, and the quote must not break the lookup: the expected answer is a
    // plain false.
    EXPECT_FALSE(posting->Verify(withDocNo(QStringLiteral("O'NEIL-1"))));
    EXPECT_FALSE(posting->Verify(withDocNo(QVariant())));

    // A quote in the number is part of the number, not of the statement.
    const QString quoted = QStringLiteral("Q'%1").arg(company.uniqueCode(QString()));
    // Inserting the saved packet under a new number creates a second invoice. The action asked
    // afterwards is a different pointer from the one that inserted, so the answer has to come from
    // the stored data.
    action("AR_IV")->Insert(withDocNo(quoted));
    EXPECT_TRUE(posting->Verify(withDocNo(quoted)));
}

// The number itself contains a quote, so the positive check also covers its handling in the
// lookup. The two negative checks then change one key field each.
TEST_F(DocumentActions, VerifyGLCBLooksForTheNumberAndTypeInTheCashBook)
{
    const QString docNo = company.uniqueCode(QStringLiteral("O'R"));
    action("GL_OR")->Insert(company.newPacket(QStringLiteral("GL_OR"), [&](KxBizObject &object) {
        header(object, docNo, QString());
        lines(object).Append();
        set(lines(object), "CODE", company.account());
        set(lines(object), "AMOUNT", QStringLiteral("12"));
        lines(object).Post();
    }));
    const QByteArray packet = company.savedPacket(QStringLiteral("GL_OR"), QStringLiteral("DocNo"), docNo);
    TCustomImportAction *posting = action("GL_OR");
    EXPECT_TRUE(posting->VerifyGLCB(packet));
    // Same number, different type: a match on the number alone is not enough.
    EXPECT_FALSE(posting->VerifyGLCB(PacketEdit::change(packet, [](MemTable &master) {
        PacketEdit::set(master, QStringLiteral("DOCTYPE"), QStringLiteral("PV"));
    })));
    // A number made of blanks counts as no match, even though the type is still that of the stored
    // document.
    EXPECT_FALSE(posting->VerifyGLCB(PacketEdit::change(packet, [](MemTable &master) {
        PacketEdit::set(master, QStringLiteral("DOCNO"), QStringLiteral("   "));
    })));
}

} // namespace
