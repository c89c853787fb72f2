/*
 * Checks how a MemTable finds rows with locate and how indexes order its view. Most tests use the
 * same six stock rows, whose codes, names, nulls and repeated quantities are chosen so that case,
 * ties and missing values make a difference. Searches run with and without an index and must land
 * on the same row. Later tests cover unique keys, edits that move a row, fields that change
 * between two searches, and sorting of rows that are already nearly in order.
 */
#include "MemTable.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Code, Name, Qty, Day; Null where a cell is left out.
void makeStock(MemTable &t)
{
    t.addField(QStringLiteral("Code"), FieldType::String, 10);
    t.addField(QStringLiteral("Name"), FieldType::WideString, 30);
    t.addField(QStringLiteral("Qty"), FieldType::Integer);
    t.addField(QStringLiteral("Day"), FieldType::Date);
    t.createDataSet();
    // B200 and b200 differ in the case of code and name but share quantity and day, so they tell
    // case-sensitive searches from insensitive ones and show how equal keys are ordered. A101 has
    // no day and D400 no name.
    t.appendRecord({QStringLiteral("B200"), QStringLiteral("bolt"), 5, QDate(2024, 1, 2)});
    t.appendRecord({QStringLiteral("A100"), QStringLiteral("Apple"), 10, QDate(2024, 1, 1)});
    t.appendRecord({QStringLiteral("C300"), QStringLiteral("cable"), 5, QDate(2024, 1, 3)});
    t.appendRecord({QStringLiteral("A101"), QStringLiteral("apple pie"), 7, QVariant()});
    t.appendRecord({QStringLiteral("b200"), QStringLiteral("Bolt"), 5, QDate(2024, 1, 2)});
    t.appendRecord({QStringLiteral("D400"), QVariant(), 3, QDate(2024, 1, 4)});
}

QStringList column(MemTable &t, int field)
{
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.asString(field);
    return out;
}

struct LocateCase
{
    const char *name;
    const char *fields;
    // One value for a single field, or a QVariantList with the values in the order of the names,
    // which are separated by semicolons in fields.
    QVariant values;
    MemTable::LocateOptions options;
    const char *expectCode; // nullptr: not found
};

} // namespace

class LocateCases : public testing::TestWithParam<LocateCase>
{
};

TEST_P(LocateCases, FindsTheFirstMatchingRowWithAndWithoutIndex)
{
    const LocateCase &c = GetParam();
    // the same search on the physical order, then on an index of the key fields (which takes
    // the halving path when it fits) must land on the same row
    for (const char *order : {"", "index"}) {
        SCOPED_TRACE(order);
        MemTable t;
        makeStock(t);
        if (*order) {
            // The index follows the search's own case rule; an index sorted with a different rule
            // would not have the matching keys side by side.
            t.addIndex(QStringLiteral("ix"), QString::fromLatin1(c.fields),
                       (c.options & MemTable::CaseInsensitive) ? MemTable::IndexCaseInsensitive : MemTable::NoIndexOptions);
            t.setIndexName(QStringLiteral("ix"));
        }
        // Starting on the last row shows that the search begins at the top of the view whatever
        // the cursor's place, and gives a failed search a known position to keep.
        t.last();
        const bool found = t.locate(QString::fromLatin1(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.expectCode != nullptr);
        if (c.expectCode && found) {
            EXPECT_EQ(t.asString(0), QString::fromLatin1(c.expectCode));
            // the first in the view's order: nothing before it matches
            const int at = t.recNo();
            t.first();
            EXPECT_TRUE(t.locate(QString::fromLatin1(c.fields), c.values, c.options));
            EXPECT_EQ(t.recNo(), at);
        }
        if (!found) {
            // Record numbers count from 1, so the last row's number equals the record count.
            EXPECT_EQ(t.recNo(), t.recordCount()); // the cursor stays where it was
        }
    }
}

// Text is converted to the field's type: "7" finds the quantity 7, while "seven" simply finds
// nothing and is no error. Null matches a null cell. For Qty 5 and "Bolt" the case-sensitive
// search passes over B200, named "bolt", and lands on b200; without case it stops at B200. A
// partial key needs its option, or "A1" is taken as a whole code.
INSTANTIATE_TEST_SUITE_P(
    Table, LocateCases,
    testing::Values(
        LocateCase{"exact_text", "Code", QStringLiteral("C300"), {}, "C300"},
        LocateCase{"text_is_case_sensitive", "Code", QStringLiteral("c300"), {}, nullptr},
        LocateCase{"case_insensitive", "Code", QStringLiteral("c300"), MemTable::CaseInsensitive, "C300"},
        LocateCase{"partial_key", "Code", QStringLiteral("A1"), MemTable::PartialKey, "A100"},
        LocateCase{"partial_no_match", "Code", QStringLiteral("Z"), MemTable::PartialKey, nullptr},
        LocateCase{"partial_case_insensitive", "Name", QStringLiteral("APPLE P"),
                   MemTable::CaseInsensitive | MemTable::PartialKey, "A101"},
        LocateCase{"partial_is_whole_text_without_option", "Code", QStringLiteral("A1"), {}, nullptr},
        LocateCase{"integer_from_text", "Qty", QStringLiteral("7"), {}, "A101"},
        LocateCase{"integer", "Qty", 3, {}, "D400"},
        LocateCase{"integer_not_a_number", "Qty", QStringLiteral("seven"), {}, nullptr},
        LocateCase{"date", "Day", QDate(2024, 1, 3), {}, "C300"},
        LocateCase{"null_matches_null", "Day", QVariant(), {}, "A101"},
        LocateCase{"null_text", "Name", QVariant(), {}, "D400"},
        LocateCase{"two_fields", "Qty;Name", QVariantList{5, QStringLiteral("Bolt")}, {}, "b200"},
        LocateCase{"two_fields_case_insensitive", "Qty;Name", QVariantList{5, QStringLiteral("BOLT")},
                   MemTable::CaseInsensitive, "B200"},
        LocateCase{"two_fields_no_match", "Qty;Code", QVariantList{5, QStringLiteral("A100")}, {}, nullptr},
        LocateCase{"field_name_case", "code", QStringLiteral("D400"), {}, "D400"}),
    [](const testing::TestParamInfo<LocateCase> &info) { return std::string(info.param.name); });

TEST(Locate, BadArgumentsAreErrors)
{
    MemTable t;
    makeStock(t);
    EXPECT_THROW(t.locate(QStringLiteral("Nope"), 1), AppError);
    // Two fields with a single value: the counts do not match, which is an error and not a failed
    // search.
    EXPECT_THROW(t.locate(QStringLiteral("Code;Qty"), QStringLiteral("A100")), AppError);
}

TEST(Locate, HalvingFindsEveryRowOfALargeIndexedTable)
{
    MemTable t;
    t.addField(QStringLiteral("Key"), FieldType::Integer);
    t.addField(QStringLiteral("Text"), FieldType::String, 10);
    t.createDataSet();
    // 7919 shares no factor with 2000, so the keys are the numbers 0 to 1999, each once, in
    // scattered order: 0, 1919, 1838 and so on. The largest product is below 16 million and fits
    // an int.
    for (int i = 0; i < 2000; ++i)
        t.appendRecord({(i * 7919) % 2000, QString::number(i)});
    t.setIndexFieldNames(QStringLiteral("Key"));
    for (int k = 0; k < 2000; k += 37) {
        ASSERT_TRUE(t.locate(QStringLiteral("Key"), k));
        EXPECT_EQ(t.value(0).toInt(), k);
        // Sorted by key, the row with key k is number k + 1, which proves the position as well as
        // the value.
        EXPECT_EQ(t.recNo(), k + 1);
    }
    // One past the largest key, so the search has to end at the upper edge of the view.
    EXPECT_FALSE(t.locate(QStringLiteral("Key"), 2000));
}

struct IndexCase
{
    const char *name;
    const char *fields;
    MemTable::IndexOptions options;
    QStringList expectCodes;
};

class IndexCases : public testing::TestWithParam<IndexCase>
{
};

TEST_P(IndexCases, OrdersTheView)
{
    MemTable t;
    makeStock(t);
    t.addIndex(QStringLiteral("ix"), QString::fromLatin1(GetParam().fields), GetParam().options);
    t.setIndexName(QStringLiteral("ix"));
    EXPECT_EQ(column(t, 0), GetParam().expectCodes);
    // Without an index name the view returns to the order in which the rows were added, so sorting
    // must not have moved the rows themselves.
    t.setIndexName(QString());
    EXPECT_EQ(column(t, 0), (QStringList{"B200", "A100", "C300", "A101", "b200", "D400"}));
}

// With case, capitals sort before small letters, so b200 comes after D400. Nulls come first: D400
// by name, A101 by day. Descending turns the keys round but not the ties: by quantity the three
// rows with 5 still come as B200, C300, b200. With "Qty;Code" the code decides only among equal
// quantities.
INSTANTIATE_TEST_SUITE_P(
    Table, IndexCases,
    testing::Values(
        IndexCase{"text_ascending", "Code", {}, {"A100", "A101", "B200", "C300", "D400", "b200"}},
        IndexCase{"text_descending", "Code", MemTable::Descending, {"b200", "D400", "C300", "B200", "A101", "A100"}},
        // equal keys keep their physical order
        IndexCase{"text_case_insensitive", "Code", MemTable::IndexCaseInsensitive, {"A100", "A101", "B200", "b200", "C300", "D400"}},
        IndexCase{"null_first", "Name", MemTable::IndexCaseInsensitive, {"D400", "A100", "A101", "B200", "b200", "C300"}},
        IndexCase{"number_then_text", "Qty;Code", {}, {"D400", "B200", "C300", "b200", "A101", "A100"}},
        IndexCase{"number_descending", "Qty", MemTable::Descending, {"A100", "A101", "B200", "C300", "b200", "D400"}},
        IndexCase{"date", "Day", {}, {"A101", "A100", "B200", "b200", "C300", "D400"}}),
    [](const testing::TestParamInfo<IndexCase> &info) { return std::string(info.param.name); });

TEST(Index, FieldNamesOrderKeepsTheCurrentRowAndPlacesNewRows)
{
    MemTable t;
    makeStock(t);
    t.first(); // B200
    t.setIndexFieldNames(QStringLiteral("Code"));
    EXPECT_EQ(t.indexFieldNames(), QStringLiteral("Code"));
    EXPECT_EQ(t.asString(0), QStringLiteral("B200"));
    // The record gives a code alone and the other fields stay null. A050 sorts before A100, so the
    // new row becomes number 1 and the cursor is on it.
    t.appendRecord({QStringLiteral("A050")});
    EXPECT_EQ(t.recNo(), 1);
    // an edit that changes the key moves the row
    t.locate(QStringLiteral("Code"), QStringLiteral("A050"));
    t.setValue(0, QStringLiteral("z999"));
    t.post();
    // z999 sorts after b200, the last of the old codes, and the cursor follows the row to its new
    // place.
    EXPECT_EQ(t.recNo(), t.recordCount());
    EXPECT_EQ(column(t, 0).first(), QStringLiteral("A100"));
    t.setIndexFieldNames(QString());
    // Back in the order of adding, the row is last because it was appended last, not because of
    // its key.
    EXPECT_EQ(column(t, 0).last(), QStringLiteral("z999"));
    EXPECT_THROW(t.setIndexFieldNames(QStringLiteral("Nope")), AppError);
    EXPECT_THROW(t.setIndexName(QStringLiteral("Nope")), AppError);
}

TEST(Index, UniqueIndexRefusesADuplicateKey)
{
    MemTable t;
    makeStock(t);
    // Without the case-insensitive option B200 and b200 are two different keys; with it, the stock
    // itself would already hold a duplicate.
    t.addIndex(QStringLiteral("byCode"), QStringLiteral("Code"), MemTable::Unique);
    EXPECT_THROW(t.appendRecord({QStringLiteral("A100")}), AppError);
    EXPECT_EQ(t.recordCount(), 6);
    t.locate(QStringLiteral("Code"), QStringLiteral("A100"));
    t.setValue(2, 11); // the row itself does not clash with its own key
    EXPECT_NO_THROW(t.post());
}

TEST(MemTableLocate, TheSameFieldNamesFindTheirFieldsAfterTheFieldsChanged)
{
    // Each way leaves Qty and Code at other places than makeStock gives them.
    const std::vector<std::pair<const char *, std::function<void(MemTable &)>>> ways = {
        {"new definitions",
         [](MemTable &t) {
             t.setFieldDefs({FieldDef {QStringLiteral("Qty"), FieldType::Integer}, FieldDef {QStringLiteral("Code"), FieldType::String, 10}});
         }},
        {"cleared and defined field by field",
         [](MemTable &t) {
             t.clear();
             t.addField(QStringLiteral("Name"), FieldType::String, 10);
             t.addField(QStringLiteral("Qty"), FieldType::Integer);
             t.addField(QStringLiteral("Code"), FieldType::String, 10);
         }},
    };
    for (const auto &[name, redefine] : ways) {
        SCOPED_TRACE(name);
        MemTable t;
        makeStock(t);
        // This search has to come before the fields change: if locate kept the field positions it
        // worked out for "Code;Qty", they would be 0 and 2 here and wrong afterwards, when the
        // same text is searched again.
        ASSERT_TRUE(t.locate(QStringLiteral("Code;Qty"), QVariantList {QStringLiteral("A101"), 7}));
        redefine(t);
        // Builds an empty table from the new definitions; the stock rows are gone, which is why
        // A101 is record 2 below.
        t.createDataSet();
        const int code = t.fieldIndex(QStringLiteral("Code"));
        const int qty = t.fieldIndex(QStringLiteral("Qty"));
        t.append();
        t.setValue(code, QStringLiteral("X1"));
        t.setValue(qty, 4);
        t.post();
        t.append();
        t.setValue(code, QStringLiteral("A101"));
        t.setValue(qty, 7);
        t.post();
        ASSERT_TRUE(t.locate(QStringLiteral("Code;Qty"), QVariantList {QStringLiteral("A101"), 7}));
        EXPECT_EQ(t.recNo(), 2);
        // X1 exists, but with quantity 4, so both fields must match in the same row.
        EXPECT_FALSE(t.locate(QStringLiteral("Code;Qty"), QVariantList {QStringLiteral("X1"), 7}));
    }
}

TEST(MemTableLocate, AnotherFieldListIsReadAfresh)
{
    MemTable t;
    makeStock(t);
    ASSERT_TRUE(t.locate(QStringLiteral("Code"), QStringLiteral("C300")));
    // Searching by another field right after Code must not reuse the earlier field. The lower-case
    // "bolt" is the name of B200; b200 has "Bolt".
    ASSERT_TRUE(t.locate(QStringLiteral("Name"), QStringLiteral("bolt")));
    EXPECT_EQ(t.asString(0), QStringLiteral("B200"));
    EXPECT_THROW(t.locate(QStringLiteral("Nothing"), QStringLiteral("x")), AppError);
    // a failed reading leaves the last good one usable
    ASSERT_TRUE(t.locate(QStringLiteral("Name"), QStringLiteral("cable")));
    EXPECT_EQ(t.asString(0), QStringLiteral("C300"));
}

TEST(Index, RowsNearlyInOrderAreOrderedLikeAnyOthers)
{
    // Rows that come in the index's order are left as they are; one row out of place anywhere
    // must still be put where it belongs, and equal keys stay in the order they came.
    const struct
    {
        const char *name;
        std::vector<int> keys;
        QStringList expectRows; // the rows' numbers, in the view's order
    } cases[] = {
        {"in order", {1, 2, 3, 4}, {"0", "1", "2", "3"}},
        {"the last out of place", {1, 2, 3, 0}, {"3", "0", "1", "2"}},
        {"the first out of place", {9, 1, 2, 3}, {"1", "2", "3", "0"}},
        {"two in the middle swapped", {1, 3, 2, 4}, {"0", "2", "1", "3"}},
        {"equal keys", {1, 1, 2, 2}, {"0", "1", "2", "3"}},
        {"equal keys after a lower one", {2, 2, 1, 2}, {"2", "0", "1", "3"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemTable t;
        t.addField(QStringLiteral("Key"), FieldType::Integer);
        t.addField(QStringLiteral("Row"), FieldType::String, 10);
        t.createDataSet();
        for (size_t i = 0; i < c.keys.size(); ++i)
            t.appendRecord({c.keys[i], QString::number(i)});
        // The index is set after the rows are in, so the whole table is ordered at once instead of
        // row by row. For keys 2, 2, 1, 2 the view is rows 2, 0, 1, 3: the lower key moves to the
        // front and the three equal ones keep their order.
        t.setIndexFieldNames(QStringLiteral("Key"));
        EXPECT_EQ(column(t, 1), c.expectRows);
    }
}
