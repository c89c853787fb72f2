/*
 * Drives Kestrix business objects against a test company and checks what Save accepts, refuses and
 * leaves in the tables. A typical test builds a record through Postings or newDocument, spoils or
 * overdraws one thing, expects an AppError whose text names the culprit, then counts rows by SQL
 * to show that nothing was stored. Many go on to correct the same record, or run a case exactly on
 * the limit, so that the rule is shown from both sides. Parameterised suites keep their cases in
 * tables of plain structs, where an empty message often marks a case that must be accepted.
 * Records get unique codes, so queries by document number see only the test's own rows.
 */
#include "KxTestHelpers.h"
#include "Postings.h"
#include "TestCompany.h"

#include "AppError.h"

#include <gtest/gtest.h>

#include <functional>

using namespace KxTest;

namespace {

// Shared base of the plain and the parameterised tests below. GoogleTest builds a new fixture for
// each test, so the server handle and the cached item code last for one test only.
class SaveValidation : public ::testing::Test
{
protected:
    // The company is reached through a shared accessor while the server handle is owned by this
    // fixture. Tests should therefore look up their own codes and not count whole tables of
    // documents.
    void SetUp() override { server = TestCompany::shared().server(); }

    // Runs call, which must fail with a message holding every fragment; returns the message.
    static QString refusal(const std::function<void()> &call, const QStringList &fragments)
    {
        // Only AppError is caught. Another exception type leaves this function and fails the test
        // through GoogleTest, so a crash of a different kind cannot pass for a refusal.
        try {
            call();
        } catch (const AppError &error) {
            // EXPECT and not ASSERT, so one run reports all the missing fragments. The comparison
            // is case-sensitive, which is why callers pass column names in capitals.
            for (const QString &fragment : fragments)
                EXPECT_TRUE(error.message().contains(fragment)) << "no '" << fragment.toStdString() << "' in: " << error.message().toStdString();
            return error.message();
        }
        // Reached only when call returned normally. The failure is not fatal and the caller goes
        // on with an empty message, so later checks in that test may fail as a consequence of this
        // one.
        ADD_FAILURE() << "not refused";
        return {};
    }

    // For SELECT COUNT(*) statements: the single value comes back as text or a variant and is
    // turned into an int here.
    int count(const QString &sql) { return scalar(*server, sql).toInt(); }

    // A new document of bizType for code with one item line; not saved.
    std::shared_ptr<KxBizObject> newDocument(const QString &bizType, const QString &code, const QString &docNo)
    {
        // The date is written day first, as in the rest of the tests. The code is a customer or a
        // supplier depending on bizType, and may be an unknown one when the test wants that
        // refused.
        auto biz = Postings::newRecord(*server, bizType, docNo, QStringLiteral("15/01/2025"), code);
        // A reference into the object's own data sets, so it is good only while biz lives. Callers
        // fetch the data set again from the returned object.
        KxDataSet &lines = biz->DataSets().Find(QStringLiteral("cdsDocDetail"));
        // Append opens a new row, the sets fill it and Post closes it. Tests that change the line
        // afterwards must call Edit or set on it again, and then Post.
        lines.Append();
        set(lines, QStringLiteral("ItemCode"), item());
        set(lines, QStringLiteral("Qty"), QStringLiteral("1"));
        set(lines, QStringLiteral("UOM"), QStringLiteral("UNIT"));
        set(lines, QStringLiteral("Amount"), QStringLiteral("10"));
        lines.Post();
        return biz;
    }

    QString item()
    {
        // Made on first use and kept, so several documents in one test share one item. A test that
        // never asks for an item creates none.
        if (m_item.isEmpty())
            m_item = Postings::item(*server);
        return m_item;
    }

    // Business objects are made from this handle. Tests hold them in local variables, which are
    // destroyed before the fixture and so before the server.
    std::unique_ptr<StandInServer> server;

private:
    // Empty until item() is first called; read it through item() and not directly.
    QString m_item;
};

// --- Values a column cannot hold --------------------------------------------------------------

struct BadValue
{
    // Becomes the test's name suffix, so it must be unique in the list and made of letters, digits
    // or underscores.
    const char *name;
    const char *dataSet; // "MainDataSet" or "cdsDocDetail"
    // Written in mixed case here; the test turns it to capitals before looking for it in the
    // message.
    const char *field;
    const char *text;
    // A fragment of the reason or of the place, such as "too long" or "cdsDocDetail row 1".
    const char *message; // besides the field and the value
};

class BadValues : public SaveValidation, public ::testing::WithParamInterface<BadValue>
{
};

// The write takes the text and reads it back; Save refuses the record naming field and value, and
// leaves it open and unsaved: put right, the same record saves.
TEST_P(BadValues, AreKeptAtTheWriteAndRefusedAtSave)
{
    const BadValue c = GetParam();
    const QString customer = Postings::customer(*server);
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("BV-"));
    auto biz = newDocument(QStringLiteral("SL_IV"), customer, docNo);
    KxDataSet &dataSet = biz->DataSets().Find(QLatin1String(c.dataSet));
    // Puts the cursor on the last row: the single record of the main set, or the one item line
    // that newDocument appended.
    dataSet.Last();
    KxField &field = dataSet.FindField(QLatin1String(c.field));
    // Taken before the spoiling, so that the repair further down restores exactly what the record
    // held.
    const QVariant good = field.Value();
    dataSet.Edit();
    EXPECT_NO_THROW(field.SetAsString(QLatin1String(c.text)));
    // Checked twice, before and after Post, because posting the row must neither convert nor drop
    // the bad text. For DocDate, "31/02/2025" has to come back as written, not as an empty or
    // shifted date.
    EXPECT_EQ(field.AsString(), QLatin1String(c.text));
    dataSet.Post();
    EXPECT_EQ(field.Value().toString(), QLatin1String(c.text));

    refusal([&] { biz->Save(); }, {QString::fromLatin1(c.field).toUpper(), QLatin1String(c.text), QLatin1String(c.message)});
    // Still Insert means the refused Save did not turn the record into a saved one, so the next
    // Save must insert it and not update a row that does not exist.
    EXPECT_EQ(biz->State(), KxBizObject::Insert);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SL_IV WHERE DOCNO='%1'").arg(docNo)), 0);

    // field still refers to the same column of the same object, so the repair goes through the
    // path the bad value took. No new record is made: the point is that this one is still usable.
    dataSet.Edit();
    field.SetValue(good);
    dataSet.Post();
    EXPECT_EQ(field.Value(), good);
    biz->Save();
    // Exactly 1 shows both that the corrected record was stored and that the refused attempt left
    // no second copy under the number.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SL_IV WHERE DOCNO='%1'").arg(docNo)), 1);
}

// Each case breaks one conversion: a day that February lacks, an eleven-letter agent code, a word
// as quantity, a comma as decimal sign, and a fraction in a whole-number column. The row number in
// "cdsDocDetail row 1" counts from 1.
INSTANTIATE_TEST_SUITE_P(
    Written, BadValues,
    ::testing::Values(BadValue{"DateThatIsNoDate", "MainDataSet", "DocDate", "31/02/2025", "date"},
                      BadValue{"TextTooLong", "MainDataSet", "Agent", "ABCDEFGHIJK", "too long"},
                      BadValue{"NumberThatIsText", "cdsDocDetail", "Qty", "two", "cdsDocDetail row 1"},
                      BadValue{"NumberWithComma", "cdsDocDetail", "Amount", "1,5", "number"},
                      BadValue{"FractionInAWholeNumber", "cdsDocDetail", "TaxInclusive", "1.5", "integer"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SaveValidation, TooLongTextAndHugeValuesAreQuotedShort)
{
    // A real customer is used so that the long agent text is the fault Save has to report.
    const QString customer = Postings::customer(*server);
    auto biz = newDocument(QStringLiteral("SL_IV"), customer, TestCompany::uniqueCode(QStringLiteral("BV-")));
    KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
    // 1 << 20 is 1048576 characters. The same figure is looked for in the message below, so the
    // two must change together.
    const QString huge(1 << 20, QLatin1Char('x'));
    set(main, QStringLiteral("Agent"), huge);
    // The write keeps the full text; shortening is allowed only in the message, never in the
    // stored value.
    EXPECT_EQ(get(main, QStringLiteral("Agent")).size(), huge.size());
    const QString message = refusal([&] { biz->Save(); }, {QStringLiteral("AGENT"), QStringLiteral("1048576")});
    // The message gives the length and at most a short piece of the text. Quoting the value whole
    // would make it over a million characters long.
    EXPECT_LT(message.size(), 500);

    // Read as a number, a refused text raises as any text does.
    set(main, QStringLiteral("DocAmt"), QStringLiteral("lots"));
    // Keeping bad text at the write must not turn it into a silent 0 when it is read as a number.
    // The same holds for the date below, this time written through SetValue.
    EXPECT_THROW(main.FindField(QStringLiteral("DocAmt")).AsFloat(), AppError);
    main.FindField(QStringLiteral("DocDate")).SetValue(QStringLiteral("someday"));
    EXPECT_THROW(main.FindField(QStringLiteral("DocDate")).AsDateTime(), AppError);
}

// A number of blanks, a missing date or one no ISO text can hold, and a value a nested row cannot
// hold are refused, and nothing is written.
TEST_F(SaveValidation, BlankNumbersAndDatesAndNestedRowsAreRefused)
{
    // One way to spoil a sound document, with the fragments that its refusal must hold. The
    // function gets the whole object because a case may need several data sets.
    struct Spoil
    {
        const char *name;
        std::function<void(KxBizObject &)> spoil;
        QStringList fragments;
    };
    // The return type is spelled out because a lambda without it would deduce a value and return a
    // copy of the data set; edits would then miss the record.
    const auto mainSet = [](KxBizObject &biz) -> KxDataSet & { return biz.DataSets().Find(QStringLiteral("MainDataSet")); };
    // The three main-set cases end in "cannot be empty": blanks count as no number, and a date in
    // the year 10000 counts as no date, since ISO text has four digits for the year.
    const Spoil cases[] = {
        {"BlankNumber", [&](KxBizObject &biz) { set(mainSet(biz), QStringLiteral("DocNo"), QStringLiteral("   ")); }, {"DOCNO cannot be empty"}},
        {"NoDate", [&](KxBizObject &biz) { set(mainSet(biz), QStringLiteral("DocDate"), QString()); }, {"DOCDATE cannot be empty"}},
        {"DateBeyondTheYear9999",
         [&](KxBizObject &biz) { mainSet(biz).FindField(QStringLiteral("DocDate")).SetAsDateTime(QDateTime(QDate(10000, 1, 1), QTime(0, 0))); },
         {"DOCDATE cannot be empty"}},
        {"SerialNumberTooLong",
         [](KxBizObject &biz) {
             // The serial number hangs below an item line, so the line is made current and opened
             // first. Then the nested row is posted before the line that owns it.
             KxDataSet &lines = biz.DataSets().Find(QStringLiteral("cdsDocDetail"));
             KxDataSet &serials = biz.DataSets().Find(QStringLiteral("cdsSerialNumber"));
             lines.Last();
             lines.Edit();
             serials.Append();
             set(serials, QStringLiteral("SerialNumber"), QString(60, QLatin1Char('S')));
             // Posting accepts the 60 characters, in keeping with the rule that a bad value is
             // refused at Save and not at the write.
             serials.Post();
             lines.Post();
         },
         {"cdsSerialNumber row 1", "SERIALNUMBER", "too long"}},
    };
    const QString customer = Postings::customer(*server);
    for (const Spoil &c : cases) {
        SCOPED_TRACE(c.name);
        const QString docNo = TestCompany::uniqueCode(QStringLiteral("BL-"));
        // A fresh document for each case, so one spoiled value cannot be the reason for the
        // refusal of the next.
        auto biz = newDocument(QStringLiteral("SL_IV"), customer, docNo);
        c.spoil(*biz);
        refusal([&] { biz->Save(); }, c.fragments);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SL_IV WHERE DOCNO='%1'").arg(docNo)), 0);
        biz->Close();
    }
}

// --- Numbers drawn by "<<New>>" ------------------------------------------------------------------

TEST_F(SaveValidation, RefusedNewRecordKeepsTheMarkerAndTheNumberIsDrawnAgain)
{
    const QString customer = Postings::customer(*server);
    // Draws one number through a normal save to learn where the sequence stands. The final check
    // compares against it, so no other SL_DN may be saved in between.
    const QString first = Postings::document(*server, QStringLiteral("SL_DN"), customer, {{item(), 1, 10}}, QStringLiteral("<<New>>"));
    ASSERT_TRUE(first.startsWith(QLatin1String("DN-"))) << first.toStdString();
    // Drops the three characters of "DN-" and reads the rest as a number, so leading zeros do not
    // matter: "DN-00012" would give 12.
    const int number = first.mid(3).toInt();

    // Refused after the number was drawn (an unknown customer) and before (a refused value).
    auto biz = newDocument(QStringLiteral("SL_DN"), QStringLiteral("NOBODY"), QStringLiteral("<<New>>"));
    // This reference stays in use through both refusals and the final save, because all three
    // attempts are made on one object.
    KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
    refusal([&] { biz->Save(); }, {QStringLiteral("NOBODY")});
    // Save replaces the marker with a drawn number, so a refusal has to put the marker back.
    // Otherwise the next attempt would keep a number that was never stored.
    EXPECT_EQ(get(main, QStringLiteral("DocNo")), QStringLiteral("<<New>>"));
    set(main, QStringLiteral("Code"), customer);
    set(main, QStringLiteral("DocDate"), QStringLiteral("not a date"));
    // The customer is now valid, so this refusal comes from the date alone.
    refusal([&] { biz->Save(); }, {QStringLiteral("DOCDATE")});
    EXPECT_EQ(get(main, QStringLiteral("DocNo")), QStringLiteral("<<New>>"));

    set(main, QStringLiteral("DocDate"), QStringLiteral("16/01/2025"));
    biz->Save();
    // One more than the first document, although three saves were tried: the two refused ones used
    // up no number and left no gap.
    EXPECT_EQ(get(main, QStringLiteral("DocNo")).mid(3).toInt(), number + 1);
}

struct Marker
{
    // The test's name suffix; text itself cannot serve, as GoogleTest names may not hold angle
    // brackets or blanks.
    const char *name;
    const char *text;
};

class Markers : public SaveValidation, public ::testing::WithParamInterface<Marker>
{
};

// The marker in any letter case numbers a new record; on a saved record it is no code to store.
TEST_P(Markers, NumberANewRecordAndAreRefusedOnASavedOne)
{
    const QString customer = Postings::customer(*server);
    // The marker goes in as the document number just as a user would type it, including the blanks
    // around it in one case.
    auto biz = newDocument(QStringLiteral("SL_SO"), customer, QLatin1String(GetParam().text));
    KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
    biz->Save();
    const QString docNo = get(main, QStringLiteral("DocNo"));
    // The prefix shows that a number was drawn and that the text was not stored as it stood.
    EXPECT_TRUE(docNo.startsWith(QLatin1String("SO-"))) << docNo.toStdString();

    // The object is now on a saved record, where the same text would overwrite a real number. Save
    // has to refuse it there instead of drawing a second number.
    biz->Edit();
    set(main, QStringLiteral("DocNo"), QLatin1String(GetParam().text));
    refusal([&] { biz->Save(); }, {QStringLiteral("DOCNO")});
    // Looks at the whole table and not at one number, as a stored marker would no longer be found
    // under docNo.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SL_SO WHERE UPPER(DOCNO) LIKE '<<%'")), 0);
}

// Letter case and surrounding blanks vary while the word stays the same, so a plain comparison
// with "<<New>>" would pass only the first case.
INSTANTIATE_TEST_SUITE_P(Cases, Markers,
                         ::testing::Values(Marker{"AsWritten", "<<New>>"}, Marker{"Upper", "<<NEW>>"}, Marker{"Lower", "<<new>>"},
                                           Marker{"WithBlanks", " <<nEw>> "}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- What a ledger cannot hold ----------------------------------------------------------------

// A payment or credit note settles no more than its own amount.
TEST_F(SaveValidation, KnockOffsAreLimitedToTheDocumentAmount)
{
    // The customer's open documents decide which knock-off rows a payment offers, so the invoices
    // made here control the rows the test meets.
    const QString customer = Postings::customer(*server);
    const QString invoice = Postings::document(*server, QStringLiteral("SL_IV"), customer, {{item(), 1, 90}});
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("PM-"));
    auto pm = Postings::newRecord(*server, QStringLiteral("AR_PM"), docNo, QStringLiteral("20/01/2025"), customer);
    KxDataSet &main = Postings::mainSet(*pm);
    set(main, QStringLiteral("PaymentMethod"), QStringLiteral("320-000"));
    set(main, QStringLiteral("DocAmt"), QStringLiteral("10"));
    KxDataSet &ko = pm->DataSets().Find(QStringLiteral("cdsKnockOff"));
    // The row for the open invoice is already there, and the test edits it instead of appending.
    // The check is fatal because Edit below works on whatever row is current.
    ASSERT_EQ(ko.RecordCount(), 1);
    ko.Edit();
    // Amount first, then the tick, and both in one edit, so the row is posted as a complete
    // knock-off of 90 against a payment of 10.
    ko.FindField(QStringLiteral("KOAmt")).SetValue(90.0);
    ko.FindField(QStringLiteral("KnockOff")).SetAsString(QStringLiteral("T"));
    ko.Post();
    // Both sums must appear with two decimals: what the rows settle and what the document is
    // worth.
    refusal([&] { pm->Save(); }, {QStringLiteral("90.00"), QStringLiteral("10.00")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AR_PM WHERE DOCNO='%1'").arg(docNo)), 0);
    // The invoice still owes its full 90, so the refused payment was not partly applied.
    EXPECT_DOUBLE_EQ(scalar(*server, QStringLiteral("SELECT OUTSTANDING FROM AR_IV WHERE DOCNO='%1'").arg(invoice)).toDouble(), 90);

    // A knock-off that is not ticked does not count; the whole amount does.
    ko.Edit();
    // Unticked while DocAmt is raised from 10 to 90, then ticked again. The row keeps its KOAmt of
    // 90 throughout.
    ko.FindField(QStringLiteral("KnockOff")).SetAsString(QStringLiteral("F"));
    ko.Post();
    set(main, QStringLiteral("DocAmt"), QStringLiteral("90"));
    ko.Edit();
    ko.FindField(QStringLiteral("KnockOff")).SetAsString(QStringLiteral("T"));
    ko.Post();
    // 90 settled from 90 is allowed, since the limit includes the full amount. Afterwards the
    // invoice owes 0 and the payment has 90 - 90 = 0 left to apply.
    pm->Save();
    EXPECT_DOUBLE_EQ(scalar(*server, QStringLiteral("SELECT OUTSTANDING FROM AR_IV WHERE DOCNO='%1'").arg(invoice)).toDouble(), 0);
    EXPECT_DOUBLE_EQ(scalar(*server, QStringLiteral("SELECT UNAPPLIEDAMT FROM AR_PM WHERE DOCNO='%1'").arg(docNo)).toDouble(), 0);

    // A credit note of 50 on an invoice of 90 settles no more than 50.
    const QString second = Postings::document(*server, QStringLiteral("SL_IV"), customer, {{item(), 1, 90}});
    const QString cn = Postings::document(*server, QStringLiteral("SL_CN"), customer, {{item(), 1, 50}});
    // The credit note is already saved, so its knock-offs are edited through an object of their
    // own. The key is set as a parameter before Open, which loads that record, and only then does
    // Edit follow.
    auto note = server->BizObjects().Find(QStringLiteral("AR_CN_KO"));
    note->Params().Find(QStringLiteral("Dockey")).SetAsString(note->FindKeyByRef(QStringLiteral("DocNo"), cn).toString());
    note->Open();
    note->Edit();
    KxDataSet &noteKo = note->DataSets().Find(QStringLiteral("cdsKnockOff"));
    // Locate on two fields takes one array with the values in the order of the field names:
    // DocType at 0, DocNo at 1.
    KxVariantArray key = server->CreateOleVariantArray(2);
    key.SetItem(0, QStringLiteral("IV"));
    key.SetItem(1, second);
    // Fatal if not found, because the edits below would otherwise land on another row. The first
    // invoice was settled above, so the second is the one to find.
    ASSERT_TRUE(noteKo.Locate(QStringLiteral("DocType;DocNo"), key.AsOleVariant(), false, false));
    noteKo.Edit();
    noteKo.FindField(QStringLiteral("KOAmt")).SetValue(60.0);
    noteKo.FindField(QStringLiteral("KnockOff")).SetAsString(QStringLiteral("T"));
    noteKo.Post();
    // The row asks for 60 from a note of 50. It is within the invoice's 90, so only the note's own
    // amount can stop it.
    refusal([&] { note->Save(); }, {QStringLiteral("60.00"), QStringLiteral("50.00")});
    EXPECT_DOUBLE_EQ(scalar(*server, QStringLiteral("SELECT OUTSTANDING FROM AR_IV WHERE DOCNO='%1'").arg(second)).toDouble(), 90);
}

// A knock-off row's type chooses no table: a type its record does not knock off is refused as
// such, before any statement names it.
TEST_F(SaveValidation, AKnockOffTypeTheRecordDoesNotKnockOffIsRefused)
{
    const QString customer = Postings::customer(*server);
    // Gives the customer one credit note of 50, which the new AR_CF record then offers as its
    // single knock-off row.
    const QString note = Postings::document(*server, QStringLiteral("SL_CN"), customer, {{item(), 1, 50}});
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("CF-"));
    auto cf = Postings::newRecord(*server, QStringLiteral("AR_CF"), docNo, QStringLiteral("20/01/2025"), customer);
    KxDataSet &main = Postings::mainSet(*cf);
    set(main, QStringLiteral("PaymentMethod"), QStringLiteral("320-000"));
    set(main, QStringLiteral("DocAmt"), QStringLiteral("30"));
    KxDataSet &ko = cf->DataSets().Find(QStringLiteral("cdsKnockOff"));
    ASSERT_EQ(ko.RecordCount(), 1);
    ko.Edit();
    // Overwrites the type that the row came with. The amount of 30 equals DocAmt and lies below
    // the note's 50, so the type is the only fault left.
    ko.FindField(QStringLiteral("DocType")).SetAsString(QStringLiteral("OR"));
    ko.FindField(QStringLiteral("KOAmt")).SetValue(30.0);
    ko.FindField(QStringLiteral("KnockOff")).SetAsString(QStringLiteral("T"));
    ko.Post();
    const QString message = refusal([&] { cf->Save(); }, {QStringLiteral("'OR'"), QStringLiteral("AR_CF")});
    // "AR_OR" would be the table name made by joining the prefix and the written type. Its absence
    // shows that the refusal came before such a name was built.
    EXPECT_FALSE(message.contains(QStringLiteral("AR_OR"))) << message.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AR_CF WHERE DOCNO='%1'").arg(docNo)), 0);
    // The note keeps its full 50, so nothing was taken from it before the refusal.
    EXPECT_DOUBLE_EQ(scalar(*server, QStringLiteral("SELECT UNAPPLIEDAMT FROM AR_CN WHERE DOCNO='%1'").arg(note)).toDouble(), 50);
}

// A payment of a negative amount is refused for being negative, knock-offs or not.
TEST_F(SaveValidation, ANegativePaymentIsRefusedAsNegative)
{
    const QString customer = Postings::customer(*server);
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("PM-"));
    auto pm = Postings::newRecord(*server, QStringLiteral("AR_PM"), docNo, QStringLiteral("20/01/2025"), customer);
    KxDataSet &main = Postings::mainSet(*pm);
    set(main, QStringLiteral("PaymentMethod"), QStringLiteral("320-000"));
    set(main, QStringLiteral("DocAmt"), QStringLiteral("-5"));
    const QString message = refusal([&] { pm->Save(); }, {QStringLiteral("AR_PM"), QStringLiteral("-5.00"), QStringLiteral("negative")});
    // With no knock-offs the settled sum is 0, and 0 is more than -5, so the knock-off limit would
    // be broken too. The negative amount must be reported first, or the user reads a misleading
    // reason.
    EXPECT_FALSE(message.contains(QStringLiteral("knock-off"))) << message.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AR_PM WHERE DOCNO='%1'").arg(docNo)), 0);
}

// --- Money without its customer or supplier --------------------------------------------------

struct Nameless
{
    // Serves three times: as the object to create, as the table to count in, and as the test's
    // name.
    const char *bizType;
    // Deposit-like records take their sum in PaymentAmount, payments in DocAmt.
    const char *amountField;
};

// GoogleTest finds this by the argument's namespace and uses it to print the parameter; without it
// the struct would be shown as raw bytes.
void PrintTo(const Nameless &c, std::ostream *os)
{
    *os << c.bizType;
}

class NamelessMoney : public SaveValidation, public ::testing::WithParamInterface<Nameless>
{
};

// Money received from or paid to nobody is refused at Save, and nothing of it is stored: neither
// the record nor its cash-book row.
TEST_P(NamelessMoney, IsRefusedAtSave)
{
    const Nameless c = GetParam();
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("NL-"));
    // No party is passed here. The code is then written as two blanks, so a test for an empty
    // string alone would let it through.
    auto record = Postings::newRecord(*server, QLatin1String(c.bizType), docNo, QStringLiteral("20/01/2025"));
    KxDataSet &main = Postings::mainSet(*record);
    set(main, QStringLiteral("Code"), QStringLiteral("  "));
    set(main, QStringLiteral("PaymentMethod"), QStringLiteral("320-000"));
    set(main, QLatin1String(c.amountField), QStringLiteral("100"));
    refusal([&] { record->Save(); }, {QLatin1String(c.bizType), QStringLiteral("CODE cannot be empty")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE DOCNO='%2'").arg(QLatin1String(c.bizType), docNo)), 0);
    // The cash-book row carries the record's own number, so the same docNo finds it. It must be
    // absent too, as money booked without its record would unbalance the books.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GL_CB WHERE DOCNO='%1'").arg(docNo)), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NamelessMoney,
                         ::testing::Values(Nameless {"AR_DP", "PaymentAmount"}, Nameless {"AP_SI", "PaymentAmount"},
                                           Nameless {"AR_PM", "DocAmt"}, Nameless {"AP_SP", "DocAmt"}),
                         [](const auto &info) { return std::string(info.param.bizType); });

// A stock item lists each unit once: a unit named twice is refused in plain words, naming the unit
// and the item, and nothing of the item is stored.
TEST_F(SaveValidation, AUnitNamedTwiceForOneItemIsRefusedPlainly)
{
    auto biz = server->BizObjects().Find(QStringLiteral("ST_ITEM"));
    biz->New();
    const QString code = TestCompany::uniqueCode(QStringLiteral("IT"));
    set(Postings::mainSet(*biz), QStringLiteral("Code"), code);
    // Holds the item's units. The loop below appends two rows named BOX with different rates, so
    // only the name is repeated.
    KxDataSet &units = biz->DataSets().Find(QStringLiteral("cdsUOM"));
    for (const char *rate : {"12", "6"}) {
        units.Append();
        set(units, QStringLiteral("UOM"), QStringLiteral("BOX"));
        set(units, QStringLiteral("Rate"), QLatin1String(rate));
        set(units, QStringLiteral("IsBase"), QStringLiteral("0"));
        units.Post();
    }
    // The whole sentence is expected, with the unit and the item code in it, because the user has
    // to find the row to change.
    const QString message = refusal([&] { biz->Save(); }, {QStringLiteral("UOM BOX appears twice for item ") + code});
    // A message with "constraint" in it would be the database's own error passed on, which means
    // the duplicate was found only by the failing insert.
    EXPECT_FALSE(message.contains(QStringLiteral("constraint"), Qt::CaseInsensitive)) << message.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ST_ITEM WHERE CODE='%1'").arg(code)), 0);

    set(units, QStringLiteral("UOM"), QStringLiteral("CTN"));
    // The cursor is still on the second BOX row, so that one becomes CTN with rate 6 and BOX keeps
    // rate 12.
    units.Post();
    biz->Save();
    // Two rows were appended here, BOX and CTN. The third is one the item gets without the test
    // adding it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_UOM WHERE CODE='%1'").arg(code)), 3);
}

// One draw on a deposit: which object makes it, how much it takes, and the fragment expected when
// it is too much.
struct DepositDraw
{
    const char *name;
    const char *bizType;
    // A refund names its sum PaymentAmount and a forfeit names it Amount.
    const char *column; // the amount the line takes from the deposit
    const char *amount;
    const char *message; // empty: accepted
};

class DepositDraws : public SaveValidation, public ::testing::WithParamInterface<DepositDraw>
{
};

// Each case starts from a deposit of 100 with 30 already refunded: 70 is left.
TEST_P(DepositDraws, TakeNoMoreThanIsLeft)
{
    const DepositDraw c = GetParam();
    // The prefix chooses between customer and supplier, and with it the party, the deposit's type
    // and its refund type.
    const bool customerSide = QLatin1String(c.bizType).startsWith(QLatin1String("AR_"));
    const QString party = customerSide ? Postings::customer(*server) : Postings::supplier(*server);
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("DP-"));
    auto dp = Postings::newRecord(*server, customerSide ? QStringLiteral("AR_DP") : QStringLiteral("AP_SI"), docNo, QStringLiteral("01/03/2025"), party);
    KxDataSet &head = Postings::mainSet(*dp);
    set(head, QStringLiteral("PaymentMethod"), QStringLiteral("320-000"));
    set(head, QStringLiteral("PaymentAmount"), QStringLiteral("100"));
    dp->Save();
    // Kept as text because it goes both into the draw's DocKey field and into the SQL below.
    const QString key = dp->FindKeyByRef(QStringLiteral("DocNo"), docNo).toString();
    const QString depositTable = customerSide ? QStringLiteral("AR_DP") : QStringLiteral("AP_SI");
    // Creates, fills and saves a separate record that points at the deposit by DocKey. Errors from
    // Save pass through, so the same lambda serves accepted and refused draws.
    const auto draw = [&](const QString &bizType, const QString &column, const QString &amount) {
        auto line = server->BizObjects().Find(bizType);
        line->New();
        KxDataSet &row = line->DataSets().Find(QStringLiteral("MainDataSet"));
        set(row, QStringLiteral("DocKey"), key);
        set(row, QStringLiteral("DocDate"), QStringLiteral("02/03/2025"));
        set(row, column, amount);
        line->Save();
    };
    // The first draw goes through the lambda as well, so a fault in setting up a draw shows here
    // and is not mistaken for a refusal: 100 - 30 = 70.
    draw(customerSide ? QStringLiteral("AR_DPDTL_REFUND") : QStringLiteral("AP_SIDTL_REFUND"), QStringLiteral("PaymentAmount"), QStringLiteral("30"));

    // An empty string starts with the terminating zero, so this is false for the accepted cases.
    if (*c.message) {
        refusal([&] { draw(QLatin1String(c.bizType), QLatin1String(c.column), QLatin1String(c.amount)); },
                {QLatin1String(c.message), QStringLiteral("70.00"), docNo});
        // Still 70: the refused draw took nothing from the deposit.
        EXPECT_DOUBLE_EQ(scalar(*server, QStringLiteral("SELECT UNAPPLIEDAMT FROM %1 WHERE DOCKEY=%2").arg(depositTable, key)).toDouble(), 70);
    } else {
        draw(QLatin1String(c.bizType), QLatin1String(c.column), QLatin1String(c.amount));
        // Expects 0, so an accepted case has to take exactly the 70 that is left. A case with a
        // smaller amount would need its own expected remainder.
        EXPECT_DOUBLE_EQ(scalar(*server, QStringLiteral("SELECT UNAPPLIEDAMT FROM %1 WHERE DOCKEY=%2").arg(depositTable, key)).toDouble(), 0);
    }
}

// 70.01 is one cent over and 70 is exactly the rest, which pins the limit to the cent. Refunds and
// forfeits draw on the same remainder.
INSTANTIATE_TEST_SUITE_P(
    Deposits, DepositDraws,
    ::testing::Values(DepositDraw{"RefundAboveWhatIsLeft", "AR_DPDTL_REFUND", "PaymentAmount", "500", "500.00"},
                      DepositDraw{"ForfeitAboveWhatIsLeft", "AR_DPDTL_FORFEIT", "Amount", "70.01", "70.01"},
                      DepositDraw{"SupplierRefundAboveWhatIsLeft", "AP_SIDTL_REFUND", "PaymentAmount", "80", "80.00"},
                      DepositDraw{"RefundOfAllThatIsLeft", "AR_DPDTL_REFUND", "PaymentAmount", "70", ""},
                      DepositDraw{"SupplierForfeitOfAllThatIsLeft", "AP_SIDTL_FORFEIT", "Amount", "70", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// The deposit window writes 0 into the amounts Kestrix works out itself.
TEST_F(SaveValidation, DepositAmountsAreWorkedOutWhateverWasWritten)
{
    const QString customer = Postings::customer(*server);
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("DP-"));
    auto dp = Postings::newRecord(*server, QStringLiteral("AR_DP"), docNo, QStringLiteral("01/03/2025"), customer);
    KxDataSet &head = Postings::mainSet(*dp);
    set(head, QStringLiteral("PaymentMethod"), QStringLiteral("320-000"));
    set(head, QStringLiteral("PaymentAmount"), QStringLiteral("100"));
    set(head, QStringLiteral("DocAmt"), QStringLiteral("0"));
    set(head, QStringLiteral("UnappliedAmt"), QStringLiteral("0"));
    dp->Save();
    const QString key = dp->FindKeyByRef(QStringLiteral("DocNo"), docNo).toString();
    // Runs the query anew at each call, so it can be compared after each save. Whole numbers
    // joined as "amount/left" avoid differences in how decimals are printed.
    const auto amounts = [&] {
        return scalar(*server, QStringLiteral("SELECT CAST(DOCAMT AS INTEGER) || '/' || CAST(UNAPPLIEDAMT AS INTEGER) FROM AR_DP WHERE DOCKEY=%1").arg(key));
    };
    // The zeros written into DocAmt and UnappliedAmt were replaced: the deposit is worth its
    // payment of 100, and all of it is still free.
    EXPECT_EQ(amounts(), QStringLiteral("100/100"));

    auto refund = server->BizObjects().Find(QStringLiteral("AR_DPDTL_REFUND"));
    refund->New();
    KxDataSet &row = refund->DataSets().Find(QStringLiteral("MainDataSet"));
    set(row, QStringLiteral("DocKey"), key);
    set(row, QStringLiteral("DocDate"), QStringLiteral("02/03/2025"));
    set(row, QStringLiteral("PaymentAmount"), QStringLiteral("30"));
    refund->Save();
    EXPECT_EQ(amounts(), QStringLiteral("100/70"));

    // Replaced as the window replaces it, the deposit keeps what its refund took.
    dp->Edit();
    set(head, QStringLiteral("PaymentAmount"), QStringLiteral("120"));
    set(head, QStringLiteral("UnappliedAmt"), QStringLiteral("0"));
    dp->Save();
    // 120 - 30 = 90. The written 0 is ignored again, and the earlier refund still counts although
    // the deposit object was opened before it was saved.
    EXPECT_EQ(amounts(), QStringLiteral("120/90"));
}

struct JournalCase
{
    const char *name;
    // Naming the columns in the case lets one test check both the document amounts and the local
    // ones.
    const char *columns[2];     // debit and credit columns written
    const char *amounts[2][2];  // per line: debit, credit
    // Two fragments, the debit and the credit total. Only the first decides whether the case is
    // expected to fail, so a refused case must fill it.
    const char *message[2];     // empty: accepted
};

class Journals : public SaveValidation, public ::testing::WithParamInterface<JournalCase>
{
};

TEST_P(Journals, DebitsEqualCredits)
{
    // Two lines on two different accounts, each with one side at 0, so the totals of the journal
    // are simply the two amounts given.
    const JournalCase c = GetParam();
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("JE-"));
    auto je = Postings::newRecord(*server, QStringLiteral("GL_JE"), docNo, QStringLiteral("10/06/2025"));
    KxDataSet &entries = je->DataSets().Find(QStringLiteral("cdsDocDetail"));
    const char *accounts[2] = {"900-000", "320-000"};
    for (int line = 0; line < 2; ++line) {
        entries.Append();
        set(entries, QStringLiteral("Code"), QLatin1String(accounts[line]));
        set(entries, QLatin1String(c.columns[0]), QLatin1String(c.amounts[line][0]));
        set(entries, QLatin1String(c.columns[1]), QLatin1String(c.amounts[line][1]));
        entries.Post();
    }
    // On refusal both totals must be named and no journal may exist; otherwise exactly one must be
    // stored.
    if (*c.message[0]) {
        refusal([&] { je->Save(); }, {QLatin1String(c.message[0]), QLatin1String(c.message[1])});
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GL_JE WHERE DOCNO='%1'").arg(docNo)), 0);
    } else {
        je->Save();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GL_JE WHERE DOCNO='%1'").arg(docNo)), 1);
    }
}

// The cases differ by a whole sum, by one cent, and in the local columns only. The last one shows
// that debits and credits are also compared there: 5.00 against 7.00.
INSTANTIATE_TEST_SUITE_P(
    Entries, Journals,
    ::testing::Values(JournalCase{"Balanced", {"DR", "CR"}, {{"10", "0"}, {"0", "10"}}, {"", ""}},
                      JournalCase{"MoreCredit", {"DR", "CR"}, {{"10", "0"}, {"0", "20"}}, {"10.00", "20.00"}},
                      JournalCase{"CentsApart", {"DR", "CR"}, {{"10.01", "0"}, {"0", "10"}}, {"10.01", "10.00"}},
                      JournalCase{"LocalAmountsApart", {"LocalDR", "LocalCR"}, {{"5", "0"}, {"0", "7"}}, {"5.00", "7.00"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The source line: an order of 10, 4 of which an earlier invoice took: 6 are left.
TEST_F(SaveValidation, TransfersTakeNoMoreThanTheSourceLineHasLeft)
{
    const QString customer = Postings::customer(*server);
    const QString order = Postings::document(*server, QStringLiteral("SL_DO"), customer, {{item(), 10, 100}});
    // The transfer needs the keys of the source document and of its line, while Postings::document
    // returns only the number; the join finds both.
    auto lines = query(*server, QStringLiteral("SELECT d.DOCKEY, d.DTLKEY FROM SL_DODTL d JOIN SL_DO h ON h.DOCKEY=d.DOCKEY WHERE h.DOCNO='%1'").arg(order));
    const QString dockey = lines->asString(QStringLiteral("DOCKEY"));
    const QString dtlkey = lines->asString(QStringLiteral("DTLKEY"));
    // Each call makes a new invoice whose line points back at the source line through the three
    // From fields. A refusal leaves the lambda as an exception before the number is returned.
    const auto transfer = [&](const QString &qty, const QString &fromDtl) {
        const QString docNo = TestCompany::uniqueCode(QStringLiteral("XF-"));
        auto iv = newDocument(QStringLiteral("SL_IV"), customer, docNo);
        KxDataSet &detail = iv->DataSets().Find(QStringLiteral("cdsDocDetail"));
        // newDocument has already posted this line, so it is opened again; the quantity of 1 it
        // came with is replaced.
        detail.Edit();
        set(detail, QStringLiteral("Qty"), qty);
        set(detail, QStringLiteral("FromDocType"), QStringLiteral("DO"));
        set(detail, QStringLiteral("FromDocKey"), dockey);
        set(detail, QStringLiteral("FromDtlKey"), fromDtl);
        detail.Post();
        iv->Save();
        return docNo;
    };
    // Takes 4 of the 10, so the cases below compete for the remaining 6.
    transfer(QStringLiteral("4"), dtlkey);

    struct Case
    {
        const char *qty;
        QString fromDtl;
        QStringList message; // empty: accepted
    };
    // The accepted case stands last because it uses up the 6; placed earlier, it would change what
    // the others are measured against. A line key that does not exist is refused by name instead
    // of being treated as having nothing left.
    const Case cases[] = {{"50", dtlkey, {QStringLiteral("50"), QStringLiteral("6"), order}},
                          {"6.5", dtlkey, {QStringLiteral("6.5"), QStringLiteral("6")}},
                          {"1", QStringLiteral("987654"), {QStringLiteral("FROMDTLKEY"), QStringLiteral("987654")}},
                          {"6", dtlkey, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.qty);
        if (c.message.isEmpty())
            EXPECT_NO_THROW(transfer(QLatin1String(c.qty), c.fromDtl));
        else
            refusal([&] { transfer(QLatin1String(c.qty), c.fromDtl); }, c.message);
    }
    // 4 + 6 = 10, the full source quantity. The refused transfers of 50, 6.5 and 1 added nothing
    // to the transfer records.
    EXPECT_DOUBLE_EQ(scalar(*server, QStringLiteral("SELECT SUM(QTY) FROM ST_XTRANS WHERE FROMDTLKEY=%1 AND FROMDOCTYPE='DO'").arg(dtlkey)).toDouble(), 10);
}

// --- Summary rows --------------------------------------------------------------------------------

TEST_F(SaveValidation, DocumentAndSummaryRowShareOneNumber)
{
    const QString customer = Postings::customer(*server);
    // An invoice entered in the receivable ledger itself.
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("AR-"));
    // This row sits in AR_IV without a sales document behind it, and so takes the number that the
    // two documents below try to use.
    auto ar = Postings::newRecord(*server, QStringLiteral("AR_IV"), docNo, QStringLiteral("15/01/2025"), customer);
    KxDataSet &arLines = ar->DataSets().Find(QStringLiteral("cdsDocDetail"));
    arLines.Append();
    set(arLines, QStringLiteral("Account"), QStringLiteral("500-000"));
    set(arLines, QStringLiteral("Amount"), QStringLiteral("25"));
    arLines.Post();
    ar->Save();

    for (const char *bizType : {"SL_IV", "SL_CS"}) {
        SCOPED_TRACE(bizType);
        auto iv = newDocument(QLatin1String(bizType), customer, docNo);
        if (QLatin1String(bizType) == QLatin1String("SL_CS"))
            set(iv->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("PaymentMethod"), QStringLiteral("320-000"));
        // The message must name AR_IV, because the clash is not in the document's own table, where
        // the number is still free.
        refusal([&] { iv->Save(); }, {docNo, QStringLiteral("AR_IV")});
    }
    // Still the one row entered by hand: the refused saves neither added a second nor replaced it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AR_IV WHERE DOCNO='%1'").arg(docNo)), 1);

    // A cash sale cannot take an invoice's number either: both keep their summary rows in AR_IV.
    const QString invoice = Postings::document(*server, QStringLiteral("SL_IV"), customer, {{item(), 1, 10}});
    auto cs = newDocument(QStringLiteral("SL_CS"), customer, invoice);
    set(cs->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("PaymentMethod"), QStringLiteral("320-000"));
    refusal([&] { cs->Save(); }, {invoice});

    // Saving the invoice again over its own summary row is no duplicate.
    auto iv = server->BizObjects().Find(QStringLiteral("SL_IV"));
    // The key goes into the parameter before Open. The description is then changed so that the
    // second Save has something to write.
    iv->Params().Find(QStringLiteral("DocKey")).SetValue(iv->FindKeyByRef(QStringLiteral("DocNo"), invoice));
    iv->Open();
    iv->Edit();
    set(iv->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("Description"), QStringLiteral("Again"));
    // The check for duplicates must leave out the record's own summary row, or no saved invoice
    // could be changed again.
    EXPECT_NO_THROW(iv->Save());
}

TEST_F(SaveValidation, SummaryRowIsDeletedOnlyWithItsDocument)
{
    const QString customer = Postings::customer(*server);
    const QString supplier = Postings::supplier(*server);
    struct Case
    {
        const char *document;
        // 'C' for a customer document, 'S' for a supplier one; only the first character is looked
        // at.
        const char *code;
        const char *summary;
    };
    for (const Case &c : {Case{"SL_IV", "C", "AR_IV"}, Case{"SL_CN", "C", "AR_CN"}, Case{"PH_PI", "S", "AP_PI"}}) {
        SCOPED_TRACE(c.document);
        const QString docNo = Postings::document(*server, QLatin1String(c.document), *c.code == 'C' ? customer : supplier, {{item(), 1, 10}});
        auto summary = server->BizObjects().Find(QLatin1String(c.summary));
        // The document and its summary row share one key. The key found here by number on the
        // summary is used below to open the document as well.
        const QVariant key = summary->FindKeyByRef(QStringLiteral("DocNo"), docNo);
        summary->Params().Find(QStringLiteral("DocKey")).SetValue(key);
        summary->Open();
        // Deleting the summary alone would leave a document without its ledger entry. The message
        // names the document and its type, to show where the deletion has to be made.
        refusal([&] { summary->Delete(); }, {docNo, QLatin1String(c.document)});
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE DOCKEY=%2").arg(QLatin1String(c.summary), key.toString())), 1);

        auto document = server->BizObjects().Find(QLatin1String(c.document));
        document->Params().Find(QStringLiteral("DocKey")).SetValue(key);
        document->Open();
        document->Delete();
        // Deleting the document takes the summary row with it, so the same key finds nothing any
        // more.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE DOCKEY=%2").arg(QLatin1String(c.summary), key.toString())), 0);
    }
}

// --- Codes that must be known ------------------------------------------------------------------

struct AccountCase
{
    const char *name;
    const char *accType;
    const char *specialAccType;
    const char *message;  // empty: accepted
    // Left null in the refused cases, so it may be read only after an accepted save.
    const char *stored[2]; // ACCTYPE and SPECIALACCTYPE as stored when accepted
};

class Accounts : public SaveValidation, public ::testing::WithParamInterface<AccountCase>
{
};

TEST_P(Accounts, TypesComeFromKestrixLists)
{
    const AccountCase c = GetParam();
    auto acc = server->BizObjects().Find(QStringLiteral("GL_ACC"));
    acc->New();
    // All cases go through the same steps and differ only in the two type fields, so a refusal can
    // be traced to one of them.
    KxDataSet &main = acc->DataSets().Find(QStringLiteral("MainDataSet"));
    main.FindField(QStringLiteral("DocKey")).SetValue(-1);
    const QString code = TestCompany::uniqueCode(QStringLiteral("9"));
    set(main, QStringLiteral("Code"), code);
    set(main, QStringLiteral("Description"), QStringLiteral("Account"));
    set(main, QStringLiteral("AccType"), QLatin1String(c.accType));
    // The parent is looked up by its code because its key is given by the database. It is the same
    // for all cases, whatever their account type.
    main.FindField(QStringLiteral("Parent")).SetValue(scalar(*server, QStringLiteral("SELECT Dockey FROM GL_ACC WHERE CODE='_CA_'")));
    set(main, QStringLiteral("SpecialAccType"), QLatin1String(c.specialAccType));
    if (*c.message) {
        refusal([&] { acc->Save(); }, {QLatin1String(c.message)});
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GL_ACC WHERE CODE='%1'").arg(code)), 0);
        // Ends the refused cases here, before the stored values are read.
        return;
    }
    acc->Save();
    auto row = query(*server, QStringLiteral("SELECT ACCTYPE, SPECIALACCTYPE FROM GL_ACC WHERE CODE='%1'").arg(code));
    // The stored form counts, not the typed one: "ca" and "bs" must end up as "CA" and "BS".
    EXPECT_EQ(row->asString(QStringLiteral("ACCTYPE")), QLatin1String(c.stored[0]));
    EXPECT_EQ(row->asString(QStringLiteral("SPECIALACCTYPE")), QLatin1String(c.stored[1]));
}

// One blank and two blanks are both accepted as a special type and stored unchanged, while an
// empty account type is refused. Unknown codes must be quoted in the message with their column.
INSTANTIATE_TEST_SUITE_P(
    GeneralLedger, Accounts,
    ::testing::Values(AccountCase{"Plain", "CA", " ", "", {"CA", " "}},
                      AccountCase{"LowerCase", "ca", "bs", "", {"CA", "BS"}},
                      AccountCase{"TwoBlanks", "EP", "  ", "", {"EP", "  "}},
                      AccountCase{"UnknownType", "ZZ", " ", "ACCTYPE 'ZZ'", {}},
                      AccountCase{"NoType", "", " ", "ACCTYPE", {}},
                      AccountCase{"UnknownSpecialType", "CA", "QQ", "SPECIALACCTYPE 'QQ'", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SaveValidation, ShipperMustExist)
{
    const QString customer = Postings::customer(*server);
    // "----" is a code that the company already holds, so it must pass the same lookup that stops
    // NOSHIP.
    for (const auto &[shipper, known] : {std::pair{"NOSHIP", false}, std::pair{"----", true}}) {
        SCOPED_TRACE(shipper);
        const QString docNo = TestCompany::uniqueCode(QStringLiteral("SH-"));
        auto iv = newDocument(QStringLiteral("SL_IV"), customer, docNo);
        set(iv->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("Shipper"), QLatin1String(shipper));
        if (known)
            EXPECT_NO_THROW(iv->Save());
        else
            refusal([&] { iv->Save(); }, {QStringLiteral("SHIPPER"), QLatin1String(shipper)});
        // One query covers both outcomes: the known shipper's invoice is stored once, the other
        // not at all.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SL_IV WHERE DOCNO='%1'").arg(docNo)), known ? 1 : 0);
    }
}

// Objects of different kinds made and dropped in turns on one connection: each Save looks up the
// references of its own data sets, whatever objects came and went before it.
TEST_F(SaveValidation, ReferencesFollowEachObjectsOwnDataSetsWhenKindsTakeTurns)
{
    const QString customer = Postings::customer(*server);
    const QString supplier = Postings::supplier(*server);
    // Objects are released at the end of each turn, so later ones may be made where earlier ones
    // stood. Going round four times gives data kept from a dropped object the chance to be wrongly
    // used for a new one.
    for (int round = 0; round < 4; ++round) {
        for (const auto &[bizType, party] : {std::pair{"SL_IV", customer}, std::pair{"SL_DO", customer}, std::pair{"PH_PI", supplier},
                                            std::pair{"AR_CN", customer}}) {
            SCOPED_TRACE(QStringLiteral("%1, round %2").arg(QLatin1String(bizType)).arg(round).toStdString());
            const QString docNo = TestCompany::uniqueCode(QStringLiteral("TT-"));
            if (QLatin1String(bizType) == QLatin1String("AR_CN")) {
                // AR_CN lines name an account and not an item, so newDocument does not fit and the
                // check for an unknown item is left out.
                auto cn = Postings::newRecord(*server, QLatin1String(bizType), docNo, QStringLiteral("15/01/2025"), customer);
                KxDataSet &lines = cn->DataSets().Find(QStringLiteral("cdsDocDetail"));
                lines.Append();
                set(lines, QStringLiteral("Account"), QStringLiteral("500-000"));
                set(lines, QStringLiteral("Amount"), QStringLiteral("5"));
                lines.Post();
                EXPECT_NO_THROW(cn->Save());
                continue;
            }
            auto good = newDocument(QLatin1String(bizType), party, docNo);
            EXPECT_NO_THROW(good->Save());
            // The added B gives a number of its own, so the bad document cannot be refused as a
            // duplicate of the good one just saved.
            auto bad = newDocument(QLatin1String(bizType), party, docNo + QLatin1Char('B'));
            KxDataSet &lines = bad->DataSets().Find(QStringLiteral("cdsDocDetail"));
            // The first line is sound and the second names an unknown item, so the lookup has to
            // go through all lines and not stop after the first.
            lines.Append();
            set(lines, QStringLiteral("ItemCode"), QStringLiteral("NO-SUCH-ITEM"));
            set(lines, QStringLiteral("Qty"), QStringLiteral("1"));
            lines.Post();
            // The text names the field, the value and the table searched. A lookup meant for
            // another kind of object would miss the fault or name something else.
            refusal([&] { bad->Save(); }, {QStringLiteral("ITEMCODE: 'NO-SUCH-ITEM' does not exist (ST_ITEM)")});
        }
    }
}

// --- What a new company holds ------------------------------------------------------------------

TEST_F(SaveValidation, NewCompanyHoldsTheDefaultStockGroupAndStockValueRecord)
{
    // The group must exist before the item below can refer to it; saving that item then proves
    // that the reference is accepted.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ST_GROUP WHERE CODE='DEFAULT'")), 1);
    auto stockItem = server->BizObjects().Find(QStringLiteral("ST_ITEM"));
    stockItem->New();
    KxDataSet &main = stockItem->DataSets().Find(QStringLiteral("MainDataSet"));
    const QString code = TestCompany::uniqueCode(QStringLiteral("SG"));
    set(main, QStringLiteral("Code"), code);
    set(main, QStringLiteral("StockGroup"), QStringLiteral("DEFAULT"));
    EXPECT_NO_THROW(stockItem->Save());

    // The stock accounts carry their special types, and the stock-value record names them.
    auto accounts = query(*server, QStringLiteral("SELECT CODE || '/' || ACCTYPE || '/' || SPECIALACCTYPE AS ACCOUNT FROM GL_ACC "
                                                  "WHERE CODE IN ('330-000', '620-000', '630-000') ORDER BY CODE"));
    QStringList found;
    // The query sorts by code, so the rows can be compared with a fixed list in order.
    for (accounts->first(); !accounts->eof(); accounts->next())
        found << accounts->asString(QStringLiteral("ACCOUNT"));
    EXPECT_EQ(found, (QStringList{"330-000/CA/BS", "620-000/CO/OS", "630-000/CO/CS"}));
    const QString key = scalar(*server, QStringLiteral("SELECT Dockey FROM GL_STOCK  WHERE OPENINGSTOCK='620-000'"));
    // Fatal when empty, since the key is put into the SQL below and used to open the record.
    ASSERT_FALSE(key.isEmpty());
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT CLOSINGSTOCK || '/' || BALANCESTOCK FROM GL_STOCK WHERE DOCKEY=%1").arg(key)),
              QStringLiteral("630-000/330-000"));

    // The stock-value journal fills it as the import does.
    auto stock = server->BizObjects().Find(QStringLiteral("GL_STOCK"));
    stock->Params().Find(QStringLiteral("DocKey")).SetAsString(key);
    stock->Open();
    stock->Edit();
    KxDataSet &detail = stock->DataSets().Find(QStringLiteral("cdsDocDetail"));
    // Adds one month's value under the existing record, identified by project, year and month.
    detail.Append();
    set(detail, QStringLiteral("Project"), QStringLiteral("----"));
    set(detail, QStringLiteral("SYear"), QStringLiteral("2025"));
    set(detail, QStringLiteral("SMonth"), QStringLiteral("1"));
    set(detail, QStringLiteral("Amount"), QStringLiteral("1234.5"));
    detail.Post();
    stock->Save();
    // Read back by key, year and month, so the check meets the new row and shows that the half was
    // not rounded away.
    EXPECT_DOUBLE_EQ(scalar(*server, QStringLiteral("SELECT AMOUNT FROM GL_STOCKDTL WHERE DOCKEY=%1 AND SYEAR=2025 AND SMONTH=1").arg(key)).toDouble(),
                     1234.5);
}

} // namespace
