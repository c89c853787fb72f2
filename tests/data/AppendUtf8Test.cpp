/*
 * Checks that MemTable::appendUtf8Record leaves a table in the same state as appendRecord given
 * the same texts. Each case prepares two tables alike, appends its rows to one through QVariants
 * and to the other through UTF-8 views, and compares the error after each row and the contents at
 * the end. The second path is thus measured against the first, not against written-out results.
 * Two separate tests look at the signals sent and at an edit still open when a row is appended.
 */
#include "MemTable.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// A row of texts for both paths: std::nullopt is Null.
using Row = std::vector<std::optional<QByteArray>>;

// One parameter of AppendUtf8. The name becomes part of the test's name, so it has to be unique,
// and setUp runs once for each of the two tables, so it must do the same thing both times.
struct AppendCase
{
    const char *name;
    std::function<void(MemTable &)> setUp; // fields, createDataSet and anything else the case needs
    std::vector<Row> rows;
    bool controlsDisabled = true;
};

// Appends one row by both paths and holds each AppError instead of letting it end the test. An
// error from one side alone, or a different text, fails the comparison, while equal refusals pass
// and the next row can follow.
void appendBoth(MemTable &viaRecord, MemTable &viaUtf8, const Row &row)
{
    QVariantList values;
    // The views point into row's own bytes and copy nothing, so row has to outlive the call.
    std::vector<QByteArrayView> texts;
    for (const auto &cell : row) {
        values.append(cell ? QVariant(QString::fromUtf8(*cell)) : QVariant());
        // A default view has a null pointer and stands for Null; a view of QByteArray("") has a
        // pointer and length 0, so the two stay distinct.
        texts.push_back(cell ? QByteArrayView(*cell) : QByteArrayView());
    }
    std::optional<QString> recordError;
    std::optional<QString> utf8Error;
    try {
        viaRecord.appendRecord(values);
    } catch (const AppError &e) {
        recordError = e.message();
    }
    try {
        viaUtf8.appendUtf8Record(texts);
    } catch (const AppError &e) {
        utf8Error = e.message();
    }
    EXPECT_EQ(recordError, utf8Error);
}

// The counts are asserted because the loops would otherwise read rows or fields that one table
// lacks. Physical rows are compared first, then the record count, cursor, end flag and next
// automatic number.
void expectSameTables(MemTable &a, MemTable &b)
{
    ASSERT_EQ(a.physicalCount(), b.physicalCount());
    ASSERT_EQ(a.fieldCount(), b.fieldCount());
    for (int r = 0; r < a.physicalCount(); ++r) {
        for (int f = 0; f < a.fieldCount(); ++f) {
            SCOPED_TRACE(testing::Message() << "row " << r << " field " << f);
            EXPECT_EQ(a.physicalIsNull(r, f), b.physicalIsNull(r, f));
            EXPECT_EQ(a.physicalValue(r, f), b.physicalValue(r, f));
        }
    }
    EXPECT_EQ(a.recordCount(), b.recordCount());
    EXPECT_EQ(a.recNo(), b.recNo());
    EXPECT_EQ(a.eof(), b.eof());
    EXPECT_EQ(a.nextAutoIncValue(), b.nextAutoIncValue());
}

void textFields(MemTable &t)
{
    t.addField(QStringLiteral("A"), FieldType::WideString, 10);
    t.addField(QStringLiteral("B"), FieldType::WideMemo);
    t.addField(QStringLiteral("C"), FieldType::String, 5);
    t.createDataSet();
}

// Covers an empty text beside Null, a row with fewer cells than fields, one with none and one with
// a cell too many. The third row's first text is 12 bytes in UTF-8 but 7 characters, so field A's
// size of 10 lies between the two counts.
const std::vector<Row> kTextRows = {
    {QByteArray("one"), QByteArray("two"), QByteArray("three")},
    {QByteArray(""), std::nullopt, QByteArray("  blank edges  ")},
    {QByteArray("caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"), QByteArray("line\nbreak")},
    {},
    {QByteArray("x"), QByteArray("y"), QByteArray("z"), QByteArray("past the last field")},
};

// Twenty text fields given at once (a null bitmap of three bytes), with texts of every length
// from none to 40 bytes, Null ones and short rows.
void manyTextFields(MemTable &t)
{
    std::vector<FieldDef> defs;
    for (int f = 0; f < 20; ++f)
        defs.push_back(FieldDef{QStringLiteral("F%1").arg(f), FieldType::WideString, 50});
    t.setFieldDefs(defs);
    t.createDataSet();
}

// Builds rows of 20, 17 and 14 cells in turn, the short ones ending before the last fields. In row
// 1, cell 5 gets (20 + 5) % 41 = 25 bytes, and cell 2 is Null because (1 + 2) % 7 = 3. The source
// text has 41 characters, enough for the longest length, 40.
std::vector<Row> textsOfEveryLength()
{
    std::vector<Row> rows;
    for (int r = 0; r < 6; ++r) {
        Row row;
        for (int f = 0; f < 20 - 3 * (r % 3); ++f) {
            const int length = (r * 20 + f) % 41;
            if ((r + f) % 7 == 3)
                row.push_back(std::nullopt);
            else
                row.push_back(QByteArray("abcdefghijklmnopqrstuvwxyz0123456789ABCDE").left(length));
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

class AppendUtf8 : public testing::TestWithParam<AppendCase>
{
};

TEST_P(AppendUtf8, GivesTheSameTableAsAppendRecord)
{
    const AppendCase &c = GetParam();
    MemTable viaRecord;
    MemTable viaUtf8;
    c.setUp(viaRecord);
    c.setUp(viaUtf8);
    if (c.controlsDisabled) {
        viaRecord.disableControls();
        viaUtf8.disableControls();
    }
    for (const Row &row : c.rows)
        appendBoth(viaRecord, viaUtf8, row);
    if (c.controlsDisabled) {
        viaRecord.enableControls();
        viaUtf8.enableControls();
    }
    expectSameTables(viaRecord, viaUtf8);
}

// The closing lambda takes each test's name from its case. The last case leaves out createDataSet,
// so it compares how both paths answer on a table that isn't open.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppendUtf8,
    testing::Values(
        AppendCase{"TextFieldsNullEmptyAndUnicode", textFields, kTextRows},
        AppendCase{"TextFieldsWithSignals", textFields, kTextRows, false},
        AppendCase{"ManyTextFieldsTextsOfEveryLength", manyTextFields, textsOfEveryLength()},
        AppendCase{"TypedFieldsLeftNull",
                   [](MemTable &t) {
                       // The Integer and Date fields get nothing but Null here, or no cell at all,
                       // as in the last row, which stops after Txt.
                       t.addField(QStringLiteral("Txt"), FieldType::WideString, 20);
                       t.addField(QStringLiteral("Int"), FieldType::Integer);
                       t.addField(QStringLiteral("Memo"), FieldType::WideMemo);
                       t.addField(QStringLiteral("Day"), FieldType::Date);
                       t.createDataSet();
                   },
                   {{QByteArray("a"), std::nullopt, QByteArray("memo text longer than sixteen bytes")},
                    {std::nullopt, std::nullopt, QByteArray("")},
                    {QByteArray("b")}}},
        AppendCase{"RequiredFieldGivenAtOnceRefusesNull",
                   [](MemTable &t) {
                       t.setFieldDefs({FieldDef{QStringLiteral("Code"), FieldType::WideString, 10, true},
                                       FieldDef{QStringLiteral("Name"), FieldType::WideString, 10}});
                       t.createDataSet();
                   },
                   {{QByteArray("A"), QByteArray("first")}, {std::nullopt, QByteArray("no code")}}},
        AppendCase{"TypedFieldsConvertTheirTexts",
                   [](MemTable &t) {
                       // The row with "forty" for an Integer is followed by a good one, so the
                       // paths must also agree on what a failed conversion leaves behind.
                       t.addField(QStringLiteral("Txt"), FieldType::WideString, 20);
                       t.addField(QStringLiteral("Int"), FieldType::Integer);
                       t.addField(QStringLiteral("Num"), FieldType::Float);
                       t.addField(QStringLiteral("Flag"), FieldType::Boolean);
                       t.addField(QStringLiteral("Day"), FieldType::Date);
                       t.addField(QStringLiteral("Detail"), FieldType::DataSet);
                       t.createDataSet();
                   },
                   {{QByteArray("a"), QByteArray("42"), QByteArray("1.5"), QByteArray("True"), QByteArray("31/01/2024"),
                     QByteArray("ignored")},
                    {QByteArray("b"), QByteArray(""), QByteArray(""), QByteArray(""), QByteArray("")},
                    {QByteArray("bad number"), QByteArray("forty")},
                    {QByteArray("c"), QByteArray("-7")}}},
        AppendCase{"RequiredFieldRefusesNull",
                   [](MemTable &t) {
                       t.addField(QStringLiteral("Code"), FieldType::WideString, 10, true);
                       t.addField(QStringLiteral("Name"), FieldType::WideString, 10);
                       t.createDataSet();
                   },
                   {{QByteArray("A"), QByteArray("first")}, {std::nullopt, QByteArray("no code")}, {QByteArray("B")}}},
        AppendCase{"AutoIncrementNumbersRows",
                   [](MemTable &t) {
                       // The first and third rows leave the number to the table, while the second
                       // brings its own, 10. The third row and nextAutoIncValue then show whether
                       // both paths moved the counter alike.
                       t.addField(QStringLiteral("Seq"), FieldType::AutoInc);
                       t.addField(QStringLiteral("Code"), FieldType::WideString, 10);
                       t.createDataSet();
                   },
                   {{std::nullopt, QByteArray("A")}, {QByteArray("10"), QByteArray("B")}, {std::nullopt, QByteArray("C")}}},
        AppendCase{"UniqueIndexRefusesRepeats",
                   [](MemTable &t) {
                       t.addField(QStringLiteral("Code"), FieldType::WideString, 10);
                       t.createDataSet();
                       t.addIndex(QStringLiteral("ByCode"), QStringLiteral("Code"), MemTable::Unique);
                   },
                   {{QByteArray("A")}, {QByteArray("B")}, {QByteArray("A")}}},
        AppendCase{"FilterAndOrderPlaceNewRows",
                   [](MemTable &t) {
                       t.addField(QStringLiteral("Code"), FieldType::WideString, 10);
                       t.addField(QStringLiteral("Qty"), FieldType::Integer);
                       t.createDataSet();
                       // Of C with 5, A with 1 and B with 2 the filter passes C and B, and the
                       // order by Code puts B in front of C although it is appended later.
                       t.setIndexFieldNames(QStringLiteral("Code"));
                       t.setFilterText(QStringLiteral("Qty > 1"));
                       t.setFiltered(true);
                   },
                   {{QByteArray("C"), QByteArray("5")}, {QByteArray("A"), QByteArray("1")}, {QByteArray("B"), QByteArray("2")}}},
        AppendCase{"ClosedTableRefusesRows",
                   [](MemTable &t) { t.addField(QStringLiteral("Code"), FieldType::WideString, 10); },
                   {{QByteArray("A")}}}),
    [](const testing::TestParamInfo<AppendCase> &info) { return std::string(info.param.name); });

TEST(AppendUtf8Signals, WithControlsEnabledTheModelHearsEachRow)
{
    MemTable t;
    textFields(t);
    // Made after the table is set up, so the count covers the two appends alone.
    QSignalSpy inserted(&t, &MemTable::rowsInserted);
    const QByteArray text("a");
    const QByteArrayView row[] = {text};
    t.appendUtf8Record(row);
    t.appendUtf8Record(row);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(t.recNo(), 2);
}

TEST(AppendUtf8Signals, APendingEditIsPostedFirst)
{
    MemTable t;
    textFields(t);
    t.disableControls();
    t.append();
    // This row isn't posted yet when appendUtf8Record is called. That call posts it first, so
    // "typed" is kept and comes before "loaded", and no edit is open afterwards.
    t.setAsString(0, QStringLiteral("typed"));
    const QByteArray text("loaded");
    const QByteArrayView row[] = {text};
    t.appendUtf8Record(row);
    t.enableControls();
    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.cellText(0, 0), QStringLiteral("typed"));
    EXPECT_EQ(t.cellText(1, 0), QStringLiteral("loaded"));
    EXPECT_EQ(t.state(), MemTable::State::Browse);
}
