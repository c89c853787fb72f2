#include "AppError.h"
#include "CheckMarking.h"
#include "MemTable.h"

#include <gtest/gtest.h>

namespace {

// Five loaded rows with the control column Checked and a code per row.
void makeRows(MemTable &table)
{
    table.addField(QStringLiteral("CODE"), FieldType::String, 10);
    table.addField(QStringLiteral("Checked"), FieldType::String, 1);
    table.createDataSet();
    for (const char *code : {"A", "B", "C", "D", "E"})
        table.appendRecord({QString::fromLatin1(code), QStringLiteral("F")});
}

QString marks(MemTable &table)
{
    QString text;
    for (int row = 0; row < table.recordCount(); ++row)
        text += table.cellText(row, table.fieldIndex(QStringLiteral("CHECKED")));
    return text;
}

TEST(CheckMarking, AllRowsThatTheTablePresents)
{
    MemTable table;
    makeRows(table);
    table.setRecNo(3);
    SetCheckedAll(QStringLiteral("T"), table);
    EXPECT_EQ(marks(table), QStringLiteral("TTTTT"));
    EXPECT_EQ(table.recNo(), 3);

    table.setFilterText(QStringLiteral("CODE > 'C'"));
    table.setFiltered(true);
    SetCheckedAll(QStringLiteral("F"), table);
    table.setFiltered(false);
    EXPECT_EQ(marks(table), QStringLiteral("TTTFF"));

    MemTable closed;
    closed.addField(QStringLiteral("Checked"), FieldType::String, 1);
    EXPECT_NO_THROW(SetCheckedAll(QStringLiteral("T"), closed));
}

TEST(CheckMarking, SelectedRowsAndTheCurrentOne)
{
    MemTable table;
    makeRows(table);
    table.setRecNo(5);
    SetCheckedSelected(QStringLiteral("T"), table, {2, 4});
    EXPECT_EQ(marks(table), QStringLiteral("FTFTT"));
    EXPECT_EQ(table.recNo(), 5);

    // Nothing selected: the focused row of a grid in table order still gets the value.
    table.setRecNo(1);
    SetCheckedSelected(QStringLiteral("T"), table, {});
    EXPECT_EQ(marks(table), QStringLiteral("TTFTT"));

    table.setRecNo(3);
    SetCheckedSelected(QStringLiteral("F"), table, {1}, false);
    EXPECT_EQ(marks(table), QStringLiteral("FTFTT"));
}

TEST(CheckMarking, PositionComesBackWhenAnErrorEndsTheWalk)
{
    MemTable table;
    table.addField(QStringLiteral("CODE"), FieldType::String, 10);
    table.createDataSet();
    table.appendRecord({QStringLiteral("A")});
    table.appendRecord({QStringLiteral("B")});
    table.setRecNo(2);
    EXPECT_THROW(SetCheckedAll(QStringLiteral("T"), table), AppError); // no CHECKED column
    EXPECT_EQ(table.recNo(), 2);
    EXPECT_EQ(table.state(), MemTable::State::Browse);
    EXPECT_THROW(SetCheckedSelected(QStringLiteral("T"), table, {1}), AppError);
    EXPECT_EQ(table.recNo(), 2);
}

} // namespace
