/*
 * Checks which rows of a MemTable stay visible under a filter given as text, as a function or as
 * both. The tests fill the same five rows, set a filter, switch it on and walk the view to collect
 * the Seq values that are left. Filter text that cannot be parsed must throw and leave the earlier
 * filter working, and edits must update the view while the filter is on.
 */
#include "MemTable.h"

#include <gtest/gtest.h>

namespace {

// Seq jumps from 2 to 5, so from the fourth row on it differs from the row's position and the two
// cannot be mixed up unnoticed. Nulls stand in Rate at Seq 2, in TargetField at 5, and in Checked
// and SourceField at 6; several cases depend on them.
void makeMapping(MemTable &t)
{
    t.addField(QStringLiteral("Seq"), FieldType::Integer);
    t.addField(QStringLiteral("Checked"), FieldType::String, 1);
    t.addField(QStringLiteral("Description"), FieldType::WideString, 100);
    t.addField(QStringLiteral("SourceField"), FieldType::WideString, 100);
    t.addField(QStringLiteral("TargetField"), FieldType::String, 30);
    t.addField(QStringLiteral("Rate"), FieldType::Float);
    t.createDataSet();
    t.appendRecord({0, QStringLiteral("T"), QStringLiteral("Key"), QStringLiteral("xabcx"), QStringLiteral("CODE"), 1.5});
    t.appendRecord({1, QStringLiteral("F"), QStringLiteral("key"), QStringLiteral("ABC"), QStringLiteral("DESC"), 10});
    t.appendRecord({2, QStringLiteral("T"), QStringLiteral("It's"), QStringLiteral("zzz"), QStringLiteral("code"), QVariant()});
    t.appendRecord({5, QStringLiteral("T"), QStringLiteral("5%"), QStringLiteral("a_c"), QVariant(), -2});
    t.appendRecord({6, QVariant(), QStringLiteral("six"), QVariant(), QStringLiteral("UOM"), 100});
}

// Walks the view as it is filtered and ordered now, and leaves the cursor past the last row.
QList<int> seqs(MemTable &t)
{
    QList<int> out;
    for (t.first(); !t.eof(); t.next())
        out << t.value(0).toInt();
    return out;
}

struct FilterCase
{
    const char *name;
    const char *text;
    QList<int> expectSeqs;
};

} // namespace

class FilterCases : public testing::TestWithParam<FilterCase>
{
};

TEST_P(FilterCases, KeepsMatchingRows)
{
    MemTable t;
    makeMapping(t);
    t.setFilterText(QString::fromUtf8(GetParam().text));
    t.setFiltered(true);
    EXPECT_EQ(seqs(t), GetParam().expectSeqs);
    EXPECT_EQ(t.recordCount(), GetParam().expectSeqs.size());
    // Switching the filter off keeps its text but must bring all five rows back.
    t.setFiltered(false);
    EXPECT_EQ(t.recordCount(), 5);
}

// A null number matches no comparison, so "Rate <> 10" drops Seq 2, while a null text does count
// as different: "TargetField<>'CODE'" keeps Seq 5 and NOT LIKE keeps Seq 6. LIKE covers the whole
// value, so 'a_c' does not match "xabcx". "Seq > 10" must find nothing; compared as text, "2", "5"
// and "6" would all come after "10". A quote inside a literal is doubled.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterCases,
    testing::Values(
        FilterCase{"checked", "Checked='T' ", {0, 2, 5}},
        FilterCase{"unchecked", "Checked='F' ", {1}},
        FilterCase{"upper_equals", "Upper(Description)='KEY' ", {0, 1}},
        FilterCase{"lower_equals", "lower(Description) = 'key'", {0, 1}},
        FilterCase{"like_contains", "Upper(SourceField) LIKE '%ABC%'", {0, 1}},
        FilterCase{"like_is_case_sensitive", "SourceField LIKE '%ABC%'", {1}},
        FilterCase{"like_one_char", "SourceField LIKE 'a_c'", {5}},
        FilterCase{"like_prefix", "Description LIKE 'k%'", {1}},
        FilterCase{"not_like", "SourceField NOT LIKE '%c%'", {1, 2, 6}},
        FilterCase{"range", "Seq >=1 AND Seq <=5", {1, 2, 5}},
        FilterCase{"not_zero", "Seq <> 0", {1, 2, 5, 6}},
        FilterCase{"numbers_compare_numerically", "Seq > 10", {}},
        FilterCase{"float", "Rate < 2", {0, 5}},
        FilterCase{"negative_number", "Rate = -2", {5}},
        FilterCase{"null_number_matches_no_comparison", "Rate <> 10", {0, 5, 6}},
        FilterCase{"not_equal_text_keeps_null", "TargetField<>'CODE' ", {1, 2, 5, 6}},
        FilterCase{"quote_escape", "Description = 'It''s'", {2}},
        FilterCase{"or_and_precedence", "Seq = 0 OR Seq = 1 AND Checked = 'T'", {0}},
        FilterCase{"parentheses", "(Seq = 0 OR Seq = 1) AND Checked = 'F'", {1}},
        FilterCase{"not", "NOT (Checked = 'T')", {1, 6}},
        FilterCase{"is_null", "Checked IS NULL", {6}},
        FilterCase{"is_not_null", "TargetField IS NOT NULL AND Seq < 2", {0, 1}},
        FilterCase{"field_names_ignore_case", "CHECKED='T' and seq>1", {2, 5}},
        FilterCase{"bracketed_name", "[TargetField] = 'UOM'", {6}},
        FilterCase{"keywords_any_case", "seq = 1 or SEQ = 2", {1, 2}}),
    [](const testing::TestParamInfo<FilterCase> &info) { return std::string(info.param.name); });

class BadFilters : public testing::TestWithParam<const char *>
{
};

TEST_P(BadFilters, AreRefusedAndTheOldFilterStays)
{
    MemTable t;
    makeMapping(t);
    t.setFilterText(QStringLiteral("Checked='T'"));
    t.setFiltered(true);
    // The text is parsed when it is set, so the error comes here and not when a row is tested. The
    // three rows below are Seq 0, 2 and 5 of the old filter.
    EXPECT_THROW(t.setFilterText(QString::fromUtf8(GetParam())), AppError);
    EXPECT_EQ(t.filterText(), QStringLiteral("Checked='T'"));
    EXPECT_EQ(t.recordCount(), 3);
}

// In order: unknown field, missing value, open quote, open parenthesis, one parenthesis too many,
// unknown function, unknown operator, nothing after AND, and IS followed by something other than
// NULL.
INSTANTIATE_TEST_SUITE_P(Texts, BadFilters,
                         testing::Values("Nope = 1", "Seq =", "Seq = 'open", "(Seq = 1", "Seq = 1)", "Trim(Seq) = 1",
                                         "Seq ~ 1", "Seq = 1 AND", "Checked IS 'T'"));

TEST(Filter, FunctionAndTextTogether)
{
    MemTable t;
    makeMapping(t);
    t.setFilterText(QStringLiteral("Checked = 'T'"));
    // The function is given a row number and reads that row through physicalValue, independent of
    // the cursor. Both conditions must hold: the text passes Seq 0, 2 and 5, and the function then
    // drops 0.
    t.setFilterFunction([](const MemTable &table, int row) { return table.physicalValue(row, 0).toInt() > 0; });
    t.setFiltered(true);
    EXPECT_EQ(seqs(t), (QList<int>{2, 5}));
    // Clearing the text removes that condition alone; the function still hides Seq 0.
    t.setFilterText(QString());
    EXPECT_EQ(seqs(t), (QList<int>{1, 2, 5, 6}));
}

TEST(Filter, EditedRowLeavesTheFilteredView)
{
    MemTable t;
    makeMapping(t);
    t.setFilterText(QStringLiteral("Checked='T'"));
    t.setFiltered(true);
    t.first();
    t.setValue(QStringLiteral("Checked"), QStringLiteral("F"));
    t.post();
    EXPECT_EQ(seqs(t), (QList<int>{2, 5}));
    t.appendRecord({9, QStringLiteral("F")}); // posted, but outside the filter
    EXPECT_EQ(t.recordCount(), 2);
    t.setFiltered(false);
    // The five original rows, including the edited one that left the view, and the appended one.
    EXPECT_EQ(t.recordCount(), 6);
}
