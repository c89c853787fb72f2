/*
 * Compares what HeldColumns hands out with what MemTable gives for the same cells. Each test fills
 * or copies a table, puts it in the state under test and only then builds a HeldColumns over it,
 * together with a list of columns to leave alone. Single cells are compared with cellText, lists
 * of distinct texts with written-out values, and a column on the leave-alone list must give null
 * pointers. A separate test holds DocumentCells::blank against Qt's own trimming.
 */
#include "DocumentCells.h"
#include "HeldColumns.h"

#include "MemTable.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Cells that repeat next to each other and far apart, Null beside an empty text, letters beyond
// ASCII, a trailing blank, and a column that is no text.
class HeldColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table.addField(QStringLiteral("CODE"), FieldType::WideString, 20);
        table.addField(QStringLiteral("QTY"), FieldType::Integer);
        table.addField(QStringLiteral("Status"), FieldType::Memo);
        table.createDataSet();
        // Counted from 0, rows 0 and 1 are the neighbouring repeat and row 5 the distant one; row
        // 3 is Null beside the empty text of row 4. Each row gives two values for three fields, so
        // Status gets none here.
        const QList<QVariantList> rows {
            {QStringLiteral("A"), 1},  {QStringLiteral("A"), 1},      {QStringLiteral("B"), 2},
            {QVariant(), QVariant()}, {QString(QLatin1String("")), 3}, {QStringLiteral("A"), 1},
            {QStringLiteral("é"), 4}, {QStringLiteral("É"), 4},       {QStringLiteral("A "), 5},
            {QStringLiteral("é"), 4}};
        for (const QVariantList &row : rows)
            table.appendRecord(row);
    }

    MemTable table;
};

TEST_F(HeldColumnsTest, EachCellReadsAsTheTableGivesIt)
{
    // Only Status is on the leave-alone list, so CODE and QTY must both come back as real
    // pointers.
    HeldColumns held(table, {table.fieldIndex(QStringLiteral("Status"))});
    for (const char *name : {"CODE", "QTY"}) {
        const int column = table.fieldIndex(QLatin1String(name));
        for (int row = 0; row < table.recordCount(); ++row) {
            SCOPED_TRACE(testing::Message() << name << " row " << row);
            const QString *text = held.cell(column, row);
            ASSERT_NE(text, nullptr);
            const QString expected = table.cellText(row, column);
            EXPECT_EQ(*text, expected);
            // QString compares a null text equal to an empty one, so the line above cannot tell
            // row 3 of CODE from row 4; this check does.
            EXPECT_EQ(text->isNull(), expected.isNull());
        }
    }
}

TEST_F(HeldColumnsTest, EachDifferentCellOnceInTheOrderTheRowsFirstGiveIt)
{
    HeldColumns held(table, {});
    const QStringList *codes = held.distinct(table.fieldIndex(QStringLiteral("CODE")));
    // The cells A, A, B, Null, empty, A, é, É, "A ", é shrink to six texts: letter case and a
    // trailing blank make a text different, a repeat does not.
    ASSERT_NE(codes, nullptr);
    // Null comes before the empty text and stands for both.
    EXPECT_EQ(*codes, (QStringList {QStringLiteral("A"), QStringLiteral("B"), QString(), QStringLiteral("é"), QStringLiteral("É"),
                                    QStringLiteral("A ")}));
    // The list comparison would also pass with an empty text here, so the null is checked by
    // itself.
    EXPECT_TRUE(codes->at(2).isNull());
    const QStringList *quantities = held.distinct(table.fieldIndex(QStringLiteral("QTY")));
    ASSERT_NE(quantities, nullptr);
    // Numbers are listed as their texts: 1, 1, 2, Null, 3, 1, 4, 4, 5, 4 gives five numbers and
    // one null.
    EXPECT_EQ(*quantities, (QStringList {QStringLiteral("1"), QStringLiteral("2"), QString(), QStringLiteral("3"), QStringLiteral("4"),
                                         QStringLiteral("5")}));
}

// Cells are read where the table stores them only while the view rows are those rows in that
// order; any other view reads as the view gives it.
TEST_F(HeldColumnsTest, AViewOtherThanTheStoredRowsReadsAsTheViewGivesIt)
{
    // The index is looked up in the fixture's table but used on its copies, which relies on
    // copyFrom keeping the column order.
    const int code = table.fieldIndex(QStringLiteral("CODE"));
    const struct
    {
        const char *name;
        std::function<void(MemTable &)> change;
    } views[] = {
        {"ordered", [](MemTable &rows) { rows.setIndexFieldNames(QStringLiteral("CODE")); }},
        {"filtered", [](MemTable &rows) { rows.setFilterText(QStringLiteral("QTY > 1")); rows.setFiltered(true); }},
        {"a row being edited",
         [](MemTable &rows) {
             rows.first();
             rows.edit();
             // There is no post, so HeldColumns is built while this row is still in edit.
             rows.setValue(QStringLiteral("CODE"), QStringLiteral("Z"));
         }},
    };
    for (const auto &view : views) {
        SCOPED_TRACE(view.name);
        // A fresh copy for each case keeps one change from reaching the next.
        MemTable rows;
        rows.copyFrom(table);
        view.change(rows);
        HeldColumns held(rows, {});
        for (int row = 0; row < rows.recordCount(); ++row) {
            SCOPED_TRACE(row);
            const QString *text = held.cell(code, row);
            ASSERT_NE(text, nullptr);
            // The expected text comes from the changed table itself, so the test asks for
            // agreement, row by row, and not for a particular order or filter result.
            EXPECT_EQ(*text, rows.cellText(row, code));
        }
    }
}

// Bytes that are no UTF-8 decode to the text of other such bytes: each text still comes once.
TEST(HeldColumnsDistinct, BytesThatAreNoUtf8CountOnceForTheirText)
{
    MemTable rows;
    rows.addField(QStringLiteral("CODE"), FieldType::WideString, 20);
    rows.createDataSet();
    rows.disableControls();
    // The bytes FF and FE differ, yet each decodes to the replacement character, so four rows
    // leave two texts. Distinctness has to be judged on the decoded text, not on the stored bytes.
    for (const char *bytes : {"\xff", "A", "\xfe", "A"}) {
        const QByteArrayView cell[] = {QByteArrayView(bytes)};
        rows.appendUtf8Record(cell);
    }
    rows.enableControls();
    HeldColumns held(rows, {});
    const QStringList *codes = held.distinct(0);
    ASSERT_NE(codes, nullptr);
    EXPECT_EQ(*codes, (QStringList {QString(QChar::ReplacementCharacter), QStringLiteral("A")}));
}

TEST_F(HeldColumnsTest, AWrittenColumnIsLeftToTheTable)
{
    const int status = table.fieldIndex(QStringLiteral("Status"));
    HeldColumns held(table, {status});
    // Row 0 exists, so the null pointer comes from the column being on the list and not from a row
    // out of range.
    EXPECT_EQ(held.cell(status, 0), nullptr);
    EXPECT_EQ(held.distinct(status), nullptr);
}

// Blank is told without trimming a text that begins with no blank, as trimming would tell it.
TEST(DocumentCellsBlank, AsTrimmingTellsIt)
{
    // U+00A0, U+3000 and U+0085 count as spaces for Qt, while U+200B, U+001F and U+007F do not, so
    // a plain ASCII test for blanks would give wrong answers here.
    const QString texts[] = {QString(),
                             QStringLiteral(""),
                             QStringLiteral(" "),
                             QStringLiteral("\t\r\n "),
                             QStringLiteral("\u00A0\u3000"),
                             QStringLiteral(" A"),
                             QStringLiteral("A "),
                             QStringLiteral("\u00A0x"),
                             QStringLiteral("x"),
                             QStringLiteral("\u200B"),
                             QStringLiteral("!"),
                             QStringLiteral("~ "),
                             QStringLiteral("\u007F"),
                             QStringLiteral("\u001F"),
                             QStringLiteral("\u0085")};
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(DocumentCells::blank(text), QStringView(text).trimmed().isEmpty());
    }
}

} // namespace
