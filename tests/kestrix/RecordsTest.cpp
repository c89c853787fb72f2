/*
 * Exercises business objects end to end: a test finds an object on the server, fills its data
 * sets, calls Save or Open, and then checks the outcome through the object or by plain SQL against
 * the tables. The usual order is New, or a key parameter followed by Open and Edit, then field
 * writes, Post for detail rows, Save and Close. The fixture hands each test its own server object,
 * but they all come from one shared test company. Records that are saved therefore take unique
 * codes or numbers, so that one test's rows do not disturb another's queries. Parameterised suites
 * cover text conversion, text storage and refused saves, with one table row per case.
 */
#include "KxTestHelpers.h"
#include "Postings.h"
#include "TestCompany.h"

#include "AppError.h"
#include "KxServerFactory.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace KxTest;

namespace {

// SetUp runs before each test, so a test starts with a server object of its own and drops it at
// the end. The company behind it is shared, which is why the tests count only rows under codes
// they created themselves.
class Records : public ::testing::Test
{
protected:
    void SetUp() override { server = TestCompany::shared().server(); }
    std::unique_ptr<StandInServer> server;
};

// The ProgId is matched in any letter case, and a name that is not the server's raises AppError
// instead of returning a null pointer.
TEST(Factory, CreatesTheServerByItsProgIdOnly)
{
    EXPECT_NE(KxServerFactory::create(QStringLiteral("Kestrix.BizApp")), nullptr);
    EXPECT_NE(KxServerFactory::create(QStringLiteral("KESTRIX.BIZAPP")), nullptr);
    EXPECT_THROW(KxServerFactory::create(QStringLiteral("Other.App")), AppError);
}

// Walks one agent through insert, reopen, edit and delete, checking State at the turning points: 0
// while nothing is open, 3 while a new record is being entered. Object, data set, field and
// parameter names are spelled differently on purpose, because lookups must ignore case.
TEST_F(Records, AgentLifeCycleWithNamesInAnyCase)
{
    const QString code = TestCompany::uniqueCode(QStringLiteral("AG"));
    auto agent = server->BizObjects().Find(QStringLiteral("agent"));
    EXPECT_EQ(agent->State(), 0);
    agent->New();
    EXPECT_EQ(agent->State(), 3);
    // This reference is taken once and used again after Close and Open, so the object must keep
    // the same data set alive and refill it rather than create a new one.
    KxDataSet &main = agent->DataSets().Find(QStringLiteral("MAINDATASET"));
    main.FindField(QStringLiteral("code")).SetAsString(code);
    main.FindField(QStringLiteral("Description")).SetAsString(QStringLiteral("First"));
    agent->Save();
    agent->Close();
    EXPECT_EQ(agent->State(), 0);

    // Open takes no argument; the record to load is chosen by the key parameter, which has to be
    // set first.
    agent->Params().Find(QStringLiteral("CODE")).SetAsString(code);
    agent->Open();
    EXPECT_EQ(get(main, QStringLiteral("DESCRIPTION")), QStringLiteral("First"));
    agent->Edit();
    main.FindField(QStringLiteral("Description")).SetAsString(QStringLiteral("Second"));
    agent->Save();
    agent->Close();
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT DESCRIPTION FROM AGENT WHERE CODE='%1'").arg(code)), QStringLiteral("Second"));

    // SetValue must select the record just as SetAsString did above, under yet another spelling of
    // the parameter's name.
    agent->Params().Find(QStringLiteral("Code")).SetValue(code);
    agent->Open();
    agent->Delete();
    // Delete closes the record by itself: the state is 0 again without a call to Close.
    EXPECT_EQ(agent->State(), 0);
    EXPECT_TRUE(query(*server, QStringLiteral("SELECT * FROM AGENT WHERE CODE='%1'").arg(code))->isEmpty());
}

// Objects, data sets and parameters are refused at the lookup itself, while a missing field is
// refused only when it is read or written.
TEST_F(Records, UnknownNamesRaiseAndMissingFieldsRaiseOnUse)
{
    EXPECT_THROW(server->BizObjects().Find(QStringLiteral("NO_SUCH_OBJECT")), AppError);
    auto biz = server->BizObjects().Find(QStringLiteral("sales.points.opf"));
    // Name gives the object's own spelling, not the one it was asked for.
    EXPECT_EQ(biz->Name(), QStringLiteral("Sales.Points.OPF"));
    EXPECT_NO_THROW(biz->DataSets().Find(QStringLiteral("MAIN")));
    EXPECT_THROW(biz->DataSets().Find(QStringLiteral("cdsNothing")), AppError);
    EXPECT_THROW(biz->Params().Find(QStringLiteral("Nothing")), AppError);
    biz->New();
    // FindField hands back a field object even for an unknown name, so callers can test Assigned
    // before use. Raising here would break code that probes for optional fields.
    KxField &missing = biz->DataSets().Find(QStringLiteral("Main")).FindField(QStringLiteral("NoSuchField"));
    EXPECT_FALSE(missing.Assigned());
    EXPECT_THROW(missing.SetAsString(QStringLiteral("x")), AppError);
    EXPECT_THROW(missing.AsString(), AppError);
    // Window BizTypes that reach the same object.
    EXPECT_EQ(server->BizObjects().Find(QStringLiteral("AR_CN_KO"))->Name(), QStringLiteral("AR_CN"));
    // Here only the letter case differs; the name that comes back is the upper-case one.
    EXPECT_EQ(server->BizObjects().Find(QStringLiteral("CompanyCategory"))->Name(), QStringLiteral("COMPANYCATEGORY"));
}

// Reads the field list by position, picks out the nested sets by their sds prefix and compares
// them as an ordered list, so a nested set that is added, dropped or moved fails the test.
TEST_F(Records, FieldsListColumnsThenNestedSetsWithTheirTypes)
{
    auto item = server->BizObjects().Find(QStringLiteral("ST_ITEM"));
    KxFields &fields = item->DataSets().Find(QStringLiteral("MainDataSet")).Fields();
    QStringList nested;
    for (int i = 0; i < fields.Count(); ++i) {
        if (fields.Items(i).FieldName().startsWith(QLatin1String("sds")))
            nested << fields.Items(i).FieldName();
    }
    EXPECT_EQ(nested, (QStringList{"sdsUOM", "sdsCustomerPrice", "sdsSupplierPrice", "sdsCategory", "sdsOpeningBalance",
                                   "sdsBOM", "sdsAltStockItem", "sdsCustomerItem", "sdsSupplierItem", "sdsBarcode"}));
    KxDataSet &main = item->DataSets().Find(QStringLiteral("MainDataSet"));
    EXPECT_EQ(main.FindField(QStringLiteral("Code")).DataType(), FieldType::String);
    EXPECT_EQ(main.FindField(QStringLiteral("Note")).DataType(), FieldType::Memo);
    EXPECT_EQ(main.FindField(QStringLiteral("DocKey")).DataType(), FieldType::Integer);
    // Valid positions run from 0 to Count() - 1, so Count() is the first one past the end and must
    // raise.
    EXPECT_THROW(fields.Items(fields.Count()), AppError);
}

// One conversion case: text is written to field on a new SL_IV record, and expected is what the
// field must read back. The name becomes part of the test's name, so it must be unique within the
// suite and hold only letters and digits.
struct Conversion
{
    const char *name;
    const char *field;
    const char *text;
    const char *expected; // nullptr: kept as written and refused by Save
};

class FieldConversion : public Records, public ::testing::WithParamInterface<Conversion>
{
};

// A case takes one of two paths. Text that converts is checked by reading the field back, and the
// test ends there without saving; text that does not convert must survive in the field and make
// Save fail.
TEST_P(FieldConversion, TextConvertsToTheColumnTypeOrIsRefusedAtSave)
{
    const Conversion c = GetParam();
    auto biz = server->BizObjects().Find(QStringLiteral("SL_IV"));
    biz->New();
    KxField &field = biz->DataSets().Find(QStringLiteral("MainDataSet")).FindField(QLatin1String(c.field));
    field.SetAsString(QLatin1String(c.text));
    // This tests the pointer, not the text: EmptyDateIsNull expects "", which is not nullptr, so
    // it takes the converting path and ends here.
    if (c.expected) {
        EXPECT_EQ(field.AsString(), QLatin1String(c.expected));
        return;
    }
    // A refused text raises nothing when it is set. Both the text and the variant view must still
    // show exactly what was written, so that the later refusal can quote it.
    EXPECT_EQ(field.AsString(), QLatin1String(c.text));
    EXPECT_EQ(field.Value().toString(), QLatin1String(c.text));
    try {
        biz->Save();
        // FAIL records the failure and returns from the test, so the checks below the try block
        // run only after Save has thrown.
        FAIL() << "Save took " << c.text;
    } catch (const AppError &error) {
        // The message must name the column in upper case, so a DocDate case looks for DOCDATE, and
        // it must quote the offending text as well.
        EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.field).toUpper())) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QLatin1String(c.text))) << error.message().toStdString();
    }
    // A refused Save leaves the record in insert state with its text intact, so the caller can
    // correct the field and save again.
    EXPECT_EQ(biz->State(), KxBizObject::Insert);
    EXPECT_EQ(field.AsString(), QLatin1String(c.text));
}

// Dates read back as dd/MM/yyyy with the time dropped: 2024-12-31T10:11:12.345 gives 31/12/2024.
// Slashed dates are read day first, and a date must exist in the calendar, so 29/02/2024 passes
// while 2023-02-29 is refused. Amounts round to two places, 10.005 becoming 10.01, and a thousands
// separator is refused. Agent takes ten characters but not the 28 of the marker text.
INSTANTIATE_TEST_SUITE_P(
    B17, FieldConversion,
    ::testing::Values(Conversion{"DayFirstDate", "DocDate", "31/12/2024", "31/12/2024"},
                      Conversion{"IsoDate", "DocDate", "2024-12-31", "31/12/2024"},
                      Conversion{"MarkerInDate", "DocDate", "Mapping Field can't be empty", nullptr},
                      Conversion{"ImpossibleDate", "DocDate", "31/02/2024", nullptr},
                      Conversion{"ShortDayAndMonth", "DocDate", "1/2/2024", "01/02/2024"},
                      Conversion{"DateWithTime", "DocDate", "31/12/2024 23:59:58", "31/12/2024"},
                      Conversion{"DateWithShortTime", "DocDate", "1/2/2024 7:05:00", "01/02/2024"},
                      Conversion{"IsoDateWithMilliseconds", "DocDate", "2024-12-31T10:11:12.345", "31/12/2024"},
                      Conversion{"DigitsOnlyDate", "DocDate", "20241231", "31/12/2024"},
                      Conversion{"MonthNameDate", "DocDate", "31 Dec 2024", "31/12/2024"},
                      Conversion{"ImpossibleMonth", "DocDate", "2024-13-01", nullptr},
                      Conversion{"ImpossibleIsoDay", "DocDate", "2023-02-29", nullptr},
                      Conversion{"LeapDay", "DocDate", "29/02/2024", "29/02/2024"},
                      Conversion{"LettersInDate", "DocDate", "1O/02/2024", nullptr},
                      Conversion{"TimeWithoutDate", "DocDate", "10:11:12", nullptr},
                      Conversion{"SignedNumber", "DocAmt", "-12.5", "-12.5"},
                      Conversion{"RoundedToScale", "DocAmt", "10.005", "10.01"},
                      Conversion{"ThousandsSeparator", "DocAmt", "1,000.00", nullptr},
                      Conversion{"MarkerInNumber", "CurrencyRate", "Mapping Field can't be empty", nullptr},
                      Conversion{"TextFits", "Agent", "ABCDEFGHIJ", "ABCDEFGHIJ"},
                      Conversion{"TextTooLong", "Agent", "Mapping Field can't be empty", nullptr},
                      Conversion{"EmptyDateIsNull", "DocDate", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// A new row's texts go to the database as the record keeps them, in UTF-8: each is stored
// whole, character for character, the empty text as empty rather than Null.
class StoredTexts : public Records, public ::testing::WithParamInterface<QString>
{
};

// Names come from the position of the value, so this list must stay in the same order as the
// values given to the suite below. A value added without a name makes at() throw when the tests
// are registered.
std::string storedTextName(const ::testing::TestParamInfo<QString> &info)
{
    const std::vector<std::string> names = {"Ascii", "Accents", "WideAndOutsideTheBasicPlane", "Empty", "FullColumnOfTwoByteCharacters"};
    return names.at(info.index);
}

TEST_P(StoredTexts, ANewRowStoresItsTextsAsWritten)
{
    const QString text = GetParam();
    const QString code = TestCompany::uniqueCode(QStringLiteral("TX"));
    auto agent = server->BizObjects().Find(QStringLiteral("AGENT"));
    agent->New();
    KxDataSet &main = agent->DataSets().Find(QStringLiteral("MainDataSet"));
    main.FindField(QStringLiteral("Code")).SetAsString(code);
    main.FindField(QStringLiteral("Description")).SetAsString(text);
    agent->Save();
    agent->Close();
    // The text is checked three ways, because comparing QStrings alone is not enough: a null
    // QString equals an empty one, so the ISNULL column is what tells a stored empty text from
    // Null.
    auto stored = query(*server, QStringLiteral("SELECT DESCRIPTION, CHAR_LENGTH(DESCRIPTION) AS CHARS, "
                                                "CASE WHEN DESCRIPTION IS NULL THEN 'T' ELSE 'F' END AS ISNULL FROM AGENT WHERE CODE = '%1'").arg(code));
    ASSERT_EQ(stored->recordCount(), 1);
    EXPECT_EQ(stored->asString(QStringLiteral("DESCRIPTION")), text);
    // CHAR_LENGTH counts characters, while QString::size counts UTF-16 units, hence the conversion
    // to UCS-4. The third text has four ideographs, a space and an emoji: 6 characters here, but 7
    // by QString::size.
    EXPECT_EQ(stored->value(QStringLiteral("CHARS")).toLongLong(), text.toUcs4().size());
    EXPECT_EQ(stored->asString(QStringLiteral("ISNULL")), QStringLiteral("F"));
}

// The last value is 200 characters that take two bytes each in UTF-8, 400 bytes in all, so a
// length limit applied to bytes instead of characters would show up here.
INSTANTIATE_TEST_SUITE_P(Texts, StoredTexts,
                         ::testing::Values(QStringLiteral("Plain"), QString::fromUtf8("M\u00fcller & S\u00f6hne \u2013 Z\u00fcrich"),
                                           QString::fromUtf8("\u6771\u4eac\u652f\u5e97 \U0001F680"), QStringLiteral(""),
                                           QString(200, QChar(0x00e9))),
                         storedTextName);

// An invalid QVariant clears a field that already held a value, and the field then reads back as
// an invalid variant, not as zero. Number and date are also read through their typed accessors.
TEST_F(Records, ValueNullEmptiesAndTypedReadsWork)
{
    auto biz = server->BizObjects().Find(QStringLiteral("SL_IV"));
    biz->New();
    KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
    main.FindField(QStringLiteral("DocAmt")).SetAsString(QStringLiteral("12.34"));
    EXPECT_DOUBLE_EQ(main.FindField(QStringLiteral("DocAmt")).AsFloat(), 12.34);
    main.FindField(QStringLiteral("DocAmt")).SetValue(QVariant());
    EXPECT_FALSE(main.FindField(QStringLiteral("DocAmt")).Value().isValid());
    main.FindField(QStringLiteral("DocDate")).SetAsDateTime(QDateTime(QDate(2025, 2, 3), QTime(0, 0)));
    EXPECT_EQ(main.FindField(QStringLiteral("DocDate")).AsDateTime().date(), QDate(2025, 2, 3));
}

// New leaves the main row open for writing; Post ends that and puts the set in browse state, where
// a write raises until Edit is called. Code that posts a row and then wants to change it must call
// Edit first.
TEST_F(Records, WritesNeedEditAfterPost)
{
    auto biz = server->BizObjects().Find(QStringLiteral("AR_CUSTOMER"));
    biz->New();
    KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
    EXPECT_FALSE(main.IsStateBrowse());
    main.Post();
    EXPECT_TRUE(main.IsStateBrowse());
    EXPECT_THROW(main.FindField(QStringLiteral("CompanyName")).SetAsString(QStringLiteral("x")), AppError);
    main.Edit();
    EXPECT_NO_THROW(main.FindField(QStringLiteral("CompanyName")).SetAsString(QStringLiteral("x")));
}

// Follows an invoice from creation through its key, its lines and its AR_IV row to deletion. The
// total comes from the third number of each line alone: 100 + 50 + 25.5 = 175.5, with the second
// number not multiplied in.
TEST_F(Records, InvoiceWithLinesSavesOpensAndMirrors)
{
    const QString customer = Postings::customer(*server);
    const QString item = Postings::item(*server);
    const QString docNo = Postings::document(*server, QStringLiteral("SL_IV"), customer,
                                             {{item, 1, 100}, {item, 2, 50}, {item, 3, 25.5}});
    auto biz = server->BizObjects().Find(QStringLiteral("SL_IV"));
    // Callers know the document number but Open wants the DocKey, so FindKeyByRef translates one
    // into the other. For an unknown number it returns a null variant, as checked further down, so
    // the result has to be tested before use.
    const QVariant key = biz->FindKeyByRef(QStringLiteral("DocNo"), docNo);
    ASSERT_TRUE(key.isValid() && !key.isNull());
    biz->Params().Find(QStringLiteral("DocKey")).SetValue(key.toString());
    biz->Open();
    KxDataSet &lines = biz->DataSets().Find(QStringLiteral("cdsDocDetail"));
    EXPECT_EQ(lines.RecordCount(), 3);
    EXPECT_EQ(get(biz->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("DocAmt")), QStringLiteral("175.5"));
    auto mirror = query(*server, QStringLiteral("SELECT DOCAMT, OUTSTANDING, CODE FROM AR_IV WHERE DOCNO='%1'").arg(docNo));
    ASSERT_EQ(mirror->recordCount(), 1);
    // The summary row of a fresh invoice starts with the whole document amount outstanding.
    EXPECT_DOUBLE_EQ(mirror->value(QStringLiteral("OUTSTANDING")).toDouble(), 175.5);
    EXPECT_EQ(mirror->asString(QStringLiteral("CODE")), customer);
    EXPECT_TRUE(biz->FindKeyByRef(QStringLiteral("DocNo"), QStringLiteral("NO-SUCH")).isNull());

    // Deleting takes the mirror along.
    biz->Delete();
    EXPECT_TRUE(query(*server, QStringLiteral("SELECT * FROM AR_IV WHERE DOCNO='%1'").arg(docNo))->isEmpty());
    // The detail rows are looked up by the key fetched earlier, because the document row that
    // linked the number to the key is gone by now.
    EXPECT_TRUE(query(*server, QStringLiteral("SELECT * FROM SL_IVDTL WHERE DOCKEY=%1").arg(key.toString()))->isEmpty());
}

// A line keeps the number it was given and a line without one takes its place in the record;
// each gets a key of its own and the record's key, in the store and in the open record alike.
TEST_F(Records, LinesKeepGivenNumbersAndTakeTheirPlaceOtherwise)
{
    const QString customer = Postings::customer(*server);
    const QString item = Postings::item(*server);
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("IVQ-"));
    auto iv = Postings::newRecord(*server, QStringLiteral("SL_IV"), docNo, QStringLiteral("15/01/2025"), customer);
    KxDataSet &main = Postings::mainSet(*iv);
    KxDataSet &lines = iv->DataSets().Find(QStringLiteral("cdsDocDetail"));
    // Three lines numbered 7, nothing and 1. The middle one is second in the record and so gets 2;
    // it neither continues from 7 nor is moved by the 1 that follows.
    const QStringList given = {QStringLiteral("7"), QString(), QStringLiteral("1")};
    for (const QString &seq : given) {
        lines.Append();
        set(lines, QStringLiteral("ItemCode"), item);
        set(lines, QStringLiteral("Amount"), QStringLiteral("10"));
        // For the line without a number the field is left untouched, not set to an empty text.
        if (!seq.isEmpty())
            set(lines, QStringLiteral("Seq"), seq);
        lines.Post();
    }
    iv->Save();

    const QStringList expected = {QStringLiteral("7"), QStringLiteral("2"), QStringLiteral("1")};
    // The keys are read after Save and before Close: the open record must already show them, and
    // Close empties the set.
    const QString docKey = get(main, QStringLiteral("DocKey"));
    QStringList keys;
    // Rows are walked in the order they were appended; the expected list 7, 2, 1 also shows that
    // Save does not sort the lines by Seq.
    lines.First();
    for (int row = 0; row < lines.RecordCount(); ++row, lines.Next()) {
        SCOPED_TRACE(row);
        EXPECT_EQ(get(lines, QStringLiteral("Seq")), expected[row]);
        EXPECT_EQ(get(lines, QStringLiteral("DocKey")), docKey);
        keys << get(lines, QStringLiteral("DtlKey"));
    }
    iv->Close();
    // Ordering by DTLKEY must give back the order of appending, so detail keys have to rise from
    // line to line. The join on both number and key also proves that the DocKey seen in the open
    // record is the stored one.
    auto rows = query(*server, QStringLiteral("SELECT D.SEQ, D.DTLKEY FROM SL_IVDTL D JOIN SL_IV M ON M.DOCKEY = D.DOCKEY "
                                              "WHERE M.DOCNO = '%1' AND M.DOCKEY = %2 ORDER BY D.DTLKEY")
                                   .arg(docNo, docKey));
    ASSERT_EQ(rows->recordCount(), 3);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rows->cellText(row, 0), expected[row]);
        EXPECT_EQ(rows->cellText(row, 1), keys[row]);
    }
    // A set drops duplicates, so a size of 3 means that the three detail keys differ.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 3);
}

// Emptying a set leaves it empty and browsing, whatever it held: posted rows, a row being
// appended, or nothing at all; the next row appended is the only one.
TEST_F(Records, EmptyDataSetLeavesOnlyWhatIsAppendedNext)
{
    // posted is the number of rows completed before the set is emptied, and appending tells
    // whether one more row is still unposted at that moment. In the third case that unfinished row
    // is the only one, and the count must still come out as 0.
    const struct
    {
        const char *name;
        int posted;
        bool appending;
    } cases[] = {{"posted rows", 2, false}, {"a row being appended", 1, true}, {"a row being appended alone", 0, true}, {"nothing", 0, false}};
    // One object serves all the cases, so New and Close must also leave no rows behind from one
    // case to the next.
    auto iv = server->BizObjects().Find(QStringLiteral("SL_IV"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        iv->New();
        KxDataSet &lines = iv->DataSets().Find(QStringLiteral("cdsDocDetail"));
        for (int row = 0; row < c.posted; ++row) {
            lines.Append();
            set(lines, QStringLiteral("Description"), QStringLiteral("posted"));
            lines.Post();
        }
        if (c.appending) {
            lines.Append();
            set(lines, QStringLiteral("Description"), QStringLiteral("appending"));
        }
        lines.EmptyDataSet();
        EXPECT_EQ(lines.RecordCount(), 0);
        // The unfinished row is dropped rather than posted, and the set leaves insert state with
        // it.
        EXPECT_TRUE(lines.IsStateBrowse());
        lines.Append();
        set(lines, QStringLiteral("Description"), QStringLiteral("next"));
        lines.Post();
        EXPECT_EQ(lines.RecordCount(), 1);
        lines.First();
        EXPECT_EQ(get(lines, QStringLiteral("Description")), QStringLiteral("next"));
        iv->Close();
        // The reference stays usable after Close and shows an empty set.
        EXPECT_EQ(lines.RecordCount(), 0);
    }
}

// A data set is found by its name in any letter case, and a name the object lacks is refused,
// however often either is asked.
TEST_F(Records, DataSetsAreFoundByAnySpellingEveryTime)
{
    auto iv = server->BizObjects().Find(QStringLiteral("SL_IV"));
    KxDataSet &lines = iv->DataSets().Find(QStringLiteral("cdsDocDetail"));
    // The second round repeats the same lookups, so an answer remembered from the first, found or
    // refused, must not change the outcome.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Addresses are compared, not contents: each spelling must lead to the very same data set
        // object, since callers hold on to references.
        for (const char *name : {"cdsDocDetail", "CDSDOCDETAIL", "cdsdocdetail"})
            EXPECT_EQ(&iv->DataSets().Find(QLatin1String(name)), &lines) << name;
        for (const char *name : {"cdsKnockOff", "CDSKNOCKOFF"})
            EXPECT_THROW(iv->DataSets().Find(QLatin1String(name)), AppError) << name;
    }
}

// The summary row carries the document's own texts, dates and amounts, when it is made and when
// the document is replaced (texts outside ASCII and an empty one included).
TEST_F(Records, SummaryRowCarriesTheDocumentsValues)
{
    const QString customer = Postings::customer(*server);
    const QString item = Postings::item(*server);
    const QString docNo = Postings::document(*server, QStringLiteral("SL_IV"), customer, {{item, 2, 30}});
    auto biz = server->BizObjects().Find(QStringLiteral("SL_IV"));
    const QString compared = QStringLiteral("DOCNO, DOCDATE, DESCRIPTION, CODE, DOCAMT, LOCALDOCAMT, CANCELLED");
    // Reads the same columns from the document's table and from AR_IV and compares them by
    // position, which works because both queries use one column list. The ASSERT lines leave only
    // this lambda, not the test around it.
    const auto same = [&] {
        auto own = query(*server, QStringLiteral("SELECT %1 FROM SL_IV WHERE DOCNO='%2'").arg(compared, docNo));
        auto mirror = query(*server, QStringLiteral("SELECT %1 FROM AR_IV WHERE DOCNO='%2'").arg(compared, docNo));
        ASSERT_EQ(own->recordCount(), 1);
        ASSERT_EQ(mirror->recordCount(), 1);
        for (int f = 0; f < own->fieldCount(); ++f) {
            SCOPED_TRACE(own->fieldDef(f).name.toStdString());
            EXPECT_EQ(mirror->value(f), own->value(f));
        }
    };
    same();
    // The loop first writes a text with characters outside ASCII and then an empty one over it, so
    // the summary row must also give up a description it held before.
    for (const QString &description : {QStringLiteral("Größe – ünïcode ✓"), QString()}) {
        SCOPED_TRACE(description.toStdString());
        // The key parameter is set anew before each Open, because the previous round ended with
        // Close.
        biz->Params().Find(QStringLiteral("DocKey")).SetValue(biz->FindKeyByRef(QStringLiteral("DocNo"), docNo).toString());
        biz->Open();
        biz->Edit();
        KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
        main.FindField(QStringLiteral("Description")).SetValue(description);
        set(main, QStringLiteral("DocDate"), QStringLiteral("28/02/2025"));
        biz->Save();
        biz->Close();
        same();
        EXPECT_EQ(scalar(*server, QStringLiteral("SELECT DESCRIPTION FROM AR_IV WHERE DOCNO='%1'").arg(docNo)), description);
    }
}

TEST_F(Records, SaveIsAllOrNothingWhenADetailRowIsRefused)
{
    const QString customer = Postings::customer(*server);
    const QString item = Postings::item(*server);
    const QString docNo = TestCompany::uniqueCode(QStringLiteral("IVX-"));
    // Two good lines come before the one with the unknown item, so a Save that wrote rows as it
    // checked them would leave traces. The number is chosen beforehand because a call that throws
    // returns none to search for.
    EXPECT_THROW(Postings::document(*server, QStringLiteral("SL_IV"), customer, {{item, 1, 10}, {item, 1, 10}, {QStringLiteral("NO-ITEM"), 1, 10}}, docNo),
                 AppError);
    EXPECT_TRUE(query(*server, QStringLiteral("SELECT * FROM SL_IV WHERE DOCNO='%1'").arg(docNo))->isEmpty());
    EXPECT_TRUE(query(*server, QStringLiteral("SELECT * FROM AR_IV WHERE DOCNO='%1'").arg(docNo))->isEmpty());
}

// A failure inside the writes (here the database refusing a second unit of the same name, after
// the item and its first unit were written) takes back everything the Save wrote.
TEST_F(Records, SaveFailingMidwayLeavesNothingBehind)
{
    auto item = server->BizObjects().Find(QStringLiteral("ST_ITEM"));
    item->New();
    const QString code = TestCompany::uniqueCode(QStringLiteral("MID"));
    set(item->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("Code"), code);
    // The item has a unit named UNIT without the test adding it, so the row appended here is the
    // duplicate that the database refuses.
    KxDataSet &uom = item->DataSets().Find(QStringLiteral("cdsUOM"));
    uom.Append();
    set(uom, QStringLiteral("UOM"), QStringLiteral("UNIT"));
    uom.Post();
    EXPECT_THROW(item->Save(), AppError);
    EXPECT_TRUE(query(*server, QStringLiteral("SELECT * FROM ST_ITEM WHERE CODE='%1'").arg(code))->isEmpty());
    EXPECT_TRUE(query(*server, QStringLiteral("SELECT * FROM ST_ITEM_UOM WHERE CODE='%1'").arg(code))->isEmpty());
    // Put right, the same record saves.
    uom.Last();
    // Last moves to the row the test appended. With it deleted, the item's own unit is the one
    // left, which is why the final count is 1.
    uom.Delete();
    EXPECT_NO_THROW(item->Save());
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COUNT(*) FROM ST_ITEM_UOM WHERE CODE='%1'").arg(code)), QStringLiteral("1"));
}

TEST_F(Records, RefusedSaveLeavesTheRecordOpenForAnotherTry)
{
    auto biz = server->BizObjects().Find(QStringLiteral("AGENT"));
    biz->New();
    KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
    EXPECT_THROW(biz->Save(), AppError); // empty code
    // 3 is the insert state, so the refusal has not closed the record or turned it into an
    // existing one.
    EXPECT_EQ(biz->State(), 3);
    // Edit makes the row writable before the code is set, as a posted row refuses writes.
    main.Edit();
    const QString code = TestCompany::uniqueCode(QStringLiteral("AG"));
    set(main, QStringLiteral("Code"), code);
    EXPECT_NO_THROW(biz->Save());
}

// One way to spoil an otherwise valid record. A field written as line.X is set on the detail row
// and any other on the main row; message is looked for in the error text without regard to case.
struct Refusal
{
    const char *name;
    const char *bizType;
    const char *field;  // the field that is set wrong
    const char *value;
    const char *message; // part of the refusal
};

class Refusals : public Records, public ::testing::WithParamInterface<Refusal>
{
};

// A valid document or master is built, one field is set wrong, and Save must refuse it and write nothing.
TEST_P(Refusals, SaveRefusesAndWritesNothing)
{
    const Refusal r = GetParam();
    const QString bizType = QLatin1String(r.bizType);
    const QString customer = Postings::customer(*server);
    const QString item = Postings::item(*server);
    auto biz = server->BizObjects().Find(bizType);
    biz->New();
    KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
    // The SL_ prefix decides how the record is built: documents are keyed by DocNo and get a date,
    // a customer and one line, while the rest are masters that need only a Code.
    const bool document = bizType.startsWith(QLatin1String("SL_"));
    const QString key = document ? QStringLiteral("DocNo") : QStringLiteral("Code");
    const QString number = TestCompany::uniqueCode(QStringLiteral("RF"));
    set(main, key, number);
    if (document) {
        set(main, QStringLiteral("DocDate"), QStringLiteral("01/02/2025"));
        set(main, QStringLiteral("Code"), customer);
        KxDataSet &lines = biz->DataSets().Find(QStringLiteral("cdsDocDetail"));
        lines.Append();
        set(lines, QStringLiteral("ItemCode"), item);
        set(lines, QStringLiteral("UOM"), QStringLiteral("UNIT"));
        set(lines, QStringLiteral("Amount"), QStringLiteral("10"));
        // The prefix line. is five characters long, so mid(5) turns line.UOM into UOM. The wrong
        // value goes in before Post, while the row can still be written, and replaces the good one
        // set just above.
        if (QLatin1String(r.field).startsWith(QLatin1String("line.")))
            set(lines, QLatin1String(r.field).mid(5), QLatin1String(r.value));
        lines.Post();
    }
    // Main row values are spoiled last, so that a case such as UnknownCustomer or EmptyDocNo
    // overwrites the valid value instead of being overwritten by it.
    if (!QLatin1String(r.field).startsWith(QLatin1String("line.")))
        main.FindField(QLatin1String(r.field)).SetAsString(QLatin1String(r.value));
    try {
        biz->Save();
        FAIL() << "Save was not refused";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String(r.message), Qt::CaseInsensitive)) << error.message().toStdString();
    }
    const QString table = biz->Name() == QLatin1String("AR_CUSTOMER") ? QStringLiteral("AR_CUSTOMER") : bizType;
    // The key is read back from the record because EmptyDocNo spoils the key itself; in that case
    // it no longer equals number, which the second half of the check below allows for.
    const QString stored = main.FindField(key).AsString();
    EXPECT_TRUE(query(*server, QStringLiteral("SELECT * FROM %1 WHERE %2='%3'").arg(table, key, stored))->isEmpty() || stored != number);
}

// Each case differs from a valid record in one value. ItemWithoutThatUnit, for example, keeps the
// good item but asks for BOX where the line had UNIT, and the refusal must mention UOM.
INSTANTIATE_TEST_SUITE_P(
    B06, Refusals,
    ::testing::Values(Refusal{"UnknownCustomer", "SL_IV", "Code", "NOBODY", "CODE"},
                      Refusal{"UnknownAgent", "SL_IV", "Agent", "NOAGENT", "AGENT"},
                      Refusal{"UnknownTerms", "SL_IV", "Terms", "NOTERMS", "TERMS"},
                      Refusal{"UnknownProject", "SL_IV", "Project", "NOPROJ", "PROJECT"},
                      Refusal{"UnknownCurrency", "SL_IV", "CurrencyCode", "XXX", "CURRENCYCODE"},
                      Refusal{"MissingDocDate", "SL_IV", "DocDate", "", "DOCDATE"},
                      Refusal{"EmptyDocNo", "SL_IV", "DocNo", "", "DOCNO"},
                      Refusal{"UnknownItem", "SL_IV", "line.ItemCode", "NO-ITEM", "ITEMCODE"},
                      Refusal{"ItemWithoutThatUnit", "SL_IV", "line.UOM", "BOX", "UOM"},
                      Refusal{"UnknownLocation", "SL_IV", "line.Location", "NOWHERE", "LOCATION"},
                      Refusal{"UnknownTax", "SL_IV", "line.Tax", "NOTAX", "TAX"},
                      Refusal{"UnknownAccount", "SL_IV", "line.Account", "999-999", "ACCOUNT"},
                      Refusal{"UnknownPaymentMethod", "SL_CS", "PaymentMethod", "NOPM", "PAYMENTMETHOD"},
                      Refusal{"UnknownArea", "AR_CUSTOMER", "Area", "NOAREA", "AREA"},
                      Refusal{"UnknownCreditTerm", "AR_CUSTOMER", "CreditTerm", "NOTERM", "CREDITTERM"},
                      Refusal{"UnknownCategory", "AR_CUSTOMER", "CompanyCategory", "NOCAT", "COMPANYCATEGORY"},
                      Refusal{"UnknownControlAccount", "AR_CUSTOMER", "ControlAccount", "999-000", "CONTROLACCOUNT"}),
    [](const auto &info) { return std::string(info.param.name); });

// A second customer under an existing code and a second invoice under an existing number are both
// refused, and the count of 1 shows that the first invoice is left in place.
TEST_F(Records, DuplicateCodeAndDocumentNumberAreRefused)
{
    const QString customer = Postings::customer(*server);
    auto biz = server->BizObjects().Find(QStringLiteral("AR_CUSTOMER"));
    biz->New();
    set(biz->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("Code"), customer);
    EXPECT_THROW(biz->Save(), AppError);

    const QString item = Postings::item(*server);
    const QString docNo = Postings::document(*server, QStringLiteral("SL_IV"), customer, {{item, 1, 10}});
    EXPECT_THROW(Postings::document(*server, QStringLiteral("SL_IV"), customer, {{item, 1, 10}}, docNo), AppError);
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COUNT(*) FROM SL_IV WHERE DOCNO='%1'").arg(docNo)), QStringLiteral("1"));
}

// A purchase invoice number is unique per supplier, not overall: the second supplier may reuse it,
// the first may not. AP_PI therefore ends with 2 rows under the number, the refused third adding
// none.
TEST_F(Records, SupplierDocumentNumbersRepeatOnlyAcrossSuppliers)
{
    const QString first = Postings::supplier(*server);
    const QString second = Postings::supplier(*server);
    const QString item = Postings::item(*server);
    const QString docNo = Postings::document(*server, QStringLiteral("PH_PI"), first, {{item, 1, 10}});
    EXPECT_NO_THROW(Postings::document(*server, QStringLiteral("PH_PI"), second, {{item, 1, 10}}, docNo));
    EXPECT_THROW(Postings::document(*server, QStringLiteral("PH_PI"), first, {{item, 1, 10}}, docNo), AppError);
    EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COUNT(*) FROM AP_PI WHERE DOCNO='%1'").arg(docNo)), QStringLiteral("2"));
}

TEST_F(Records, NewMarkerNumbersDocumentsAndCustomers)
{
    const QString customer = Postings::customer(*server);
    const QString item = Postings::item(*server);
    const QString first = Postings::document(*server, QStringLiteral("SL_QT"), customer, {{item, 1, 10}}, QStringLiteral("<<New>>"));
    const QString second = Postings::document(*server, QStringLiteral("SL_QT"), customer, {{item, 1, 10}}, QStringLiteral("<<New>>"));
    EXPECT_TRUE(first.startsWith(QLatin1String("QT-"))) << first.toStdString();
    // mid(3) cuts off the QT- prefix and toInt ignores leading zeros, so QT-00012 must be followed
    // by number 13. This holds as long as no other quotation is numbered between the two calls.
    EXPECT_EQ(second.mid(3).toInt(), first.mid(3).toInt() + 1);

    auto biz = server->BizObjects().Find(QStringLiteral("AR_CUSTOMER"));
    biz->New();
    KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
    set(main, QStringLiteral("Code"), QStringLiteral("<<New>>"));
    set(main, QStringLiteral("CompanyName"), QStringLiteral("Zebra Trading"));
    biz->Save();
    // A customer's number takes its letter from the company name, so Zebra Trading lands under
    // 300-Z. The drawn code is read from the record after Save, having replaced the placeholder
    // there.
    EXPECT_TRUE(get(main, QStringLiteral("Code")).startsWith(QLatin1String("300-Z"))) << get(main, QStringLiteral("Code")).toStdString();
}

// However the placeholder is written, the record is stored under the number it draws, in its own
// table and in its summary row, and no row keeps the placeholder.
TEST_F(Records, NewMarkerIsNeverStoredAsWritten)
{
    const QString customer = Postings::customer(*server);
    const QString supplier = Postings::supplier(*server);
    const QString item = Postings::item(*server);
    // Each kind gives the column that holds the number, the tables where it must appear and the
    // pattern it must match. The customer has no summary row and so lists a single table.
    const struct
    {
        const char *bizType;
        const char *column;
        std::vector<const char *> tables; // the record's own, then its summary row's
        const char *number;               // what a drawn number looks like
    } kinds[] = {
        {"SL_IV", "DOCNO", {"SL_IV", "AR_IV"}, "^IV-\\d{5}$"},
        {"PH_PI", "DOCNO", {"PH_PI", "AP_PI"}, "^PI-\\d{5}$"},
        {"AR_PM", "DOCNO", {"AR_PM", "GL_CB"}, "^PM-\\d{5}$"},
        {"AR_CUSTOMER", "CODE", {"AR_CUSTOMER"}, "^300-N\\d{3}$"},
    };
    for (const auto &kind : kinds) {
        // The spellings vary letter case and surrounding blanks, and each must be recognised as a
        // request for a number rather than stored as text.
        for (const QString &placeholder : {QStringLiteral("<<New>>"), QStringLiteral(" <<new>> "), QStringLiteral("<<NEW>>")}) {
            SCOPED_TRACE(std::string(kind.bizType) + " " + placeholder.toStdString());
            const QString bizType = QLatin1String(kind.bizType);
            QString stored;
            if (bizType == QLatin1String("AR_CUSTOMER")) {
                auto biz = server->BizObjects().Find(bizType);
                biz->New();
                KxDataSet &main = Postings::mainSet(*biz);
                set(main, QStringLiteral("Code"), placeholder);
                set(main, QStringLiteral("CompanyName"), QStringLiteral("Numbered Customer"));
                biz->Save();
                stored = get(main, QStringLiteral("Code"));
            } else if (bizType == QLatin1String("AR_PM")) {
                // The payment is built by hand because its amount sits on the main row and it has
                // no item lines, unlike the documents made by Postings::document.
                auto biz = Postings::newRecord(*server, bizType, placeholder, QStringLiteral("20/01/2025"), customer);
                set(Postings::mainSet(*biz), QStringLiteral("DocAmt"), QStringLiteral("10"));
                biz->Save();
                stored = get(Postings::mainSet(*biz), QStringLiteral("DocNo"));
            } else {
                stored = Postings::document(*server, bizType, bizType == QLatin1String("PH_PI") ? supplier : customer, {{item, 1, 10}}, placeholder);
            }
            EXPECT_TRUE(QRegularExpression(QLatin1String(kind.number)).match(stored).hasMatch()) << stored.toStdString();
            for (const char *table : kind.tables) {
                SCOPED_TRACE(table);
                // The two-argument arg fills %1 and %2 and leaves %3 in place for the stored
                // number on the next line.
                const QString count = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = '%3'").arg(QLatin1String(table), QLatin1String(kind.column));
                EXPECT_EQ(scalar(*server, count.arg(stored)), QStringLiteral("1"));
                // The whole table is searched, not just this record, after folding case and
                // trimming, so a placeholder left in any spelling would be counted. The percent
                // signs of the LIKE pattern are not followed by digits, so arg leaves them alone.
                EXPECT_EQ(scalar(*server, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE UPPER(TRIM(%2)) LIKE '%<<NEW>>%'")
                                              .arg(QLatin1String(table), QLatin1String(kind.column))),
                          QStringLiteral("0"));
            }
        }
    }
}

// Loads an item, turns its XML into a MemTable and checks that the ten nested sets appear as
// fields of the one main row, even those for which the test added no rows. UOM is then read on
// both levels: the item's own column and the single row of sdsUOM.
TEST_F(Records, XmlDataNestsDetailSets)
{
    const QString item = Postings::item(*server);
    auto biz = server->BizObjects().Find(QStringLiteral("ST_ITEM"));
    biz->Params().Find(QStringLiteral("DocKey")).SetAsString(biz->FindKeyByRef(QStringLiteral("CODE"), item).toString());
    biz->Open();
    MemTable packet;
    DataPacket::read(packet, biz->XMLData());
    ASSERT_EQ(packet.recordCount(), 1);
    for (const char *nested : {"sdsUOM", "sdsCustomerPrice", "sdsSupplierPrice", "sdsCategory", "sdsOpeningBalance", "sdsBOM",
                               "sdsAltStockItem", "sdsCustomerItem", "sdsSupplierItem", "sdsBarcode"})
        EXPECT_GE(packet.fieldIndex(QLatin1String(nested)), 0) << nested;
    EXPECT_EQ(packet.asString(QStringLiteral("UOM")), QStringLiteral("UNIT"));
    MemTable &uom = packet.detail(QStringLiteral("sdsUOM"));
    ASSERT_EQ(uom.recordCount(), 1);
    EXPECT_EQ(uom.asString(QStringLiteral("UOM")), QStringLiteral("UNIT"));
}

TEST_F(Records, SelectReturnsMatchingRows)
{
    const QString customer = Postings::customer(*server);
    auto biz = server->BizObjects().Find(QStringLiteral("AR_CUSTOMER"));
    MemTable rows;
    DataPacket::read(rows, biz->Select(QStringLiteral("Code"), QStringLiteral("Code='%1'").arg(customer), QStringLiteral("Code"),
                                       QStringLiteral("SX"), QStringLiteral(","), QString()));
    EXPECT_EQ(rows.recordCount(), 1);
    // The doubled quote is SQL's way of writing one quote inside a literal, so the filter must be
    // accepted and simply match nothing. The same table is reused, and the count of 0 also shows
    // that read replaces the row loaded before.
    DataPacket::read(rows, biz->Select(QStringLiteral("Code"), QStringLiteral("Code='O''Brien'"), QStringLiteral("Code"),
                                       QStringLiteral("SX"), QStringLiteral(","), QString()));
    EXPECT_EQ(rows.recordCount(), 0);
}

// Open raises both for an empty key and for a key that no record has; it does not fall back to a
// blank or new record.
TEST_F(Records, OpenWithoutAKeyRaises)
{
    auto biz = server->BizObjects().Find(QStringLiteral("Sales.Points.OPF"));
    biz->Params().Find(QStringLiteral("Dockey")).SetAsString(QString());
    EXPECT_THROW(biz->Open(), AppError);
    biz->Params().Find(QStringLiteral("Dockey")).SetAsString(QStringLiteral("987654"));
    EXPECT_THROW(biz->Open(), AppError);
}

} // namespace
