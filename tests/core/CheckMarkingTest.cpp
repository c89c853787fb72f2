/*
 * Checks that SetCheckedAll and SetCheckedSelected write a mark into the intended rows of a
 * MemTable and then put its position back. Tests fill a table, choose a current record and perhaps
 * a filter, run a marking function, and look at the marks or the position afterwards. Record
 * numbers count within the filtered view, so with a filter on the mark itself rows leave and the
 * rest are renumbered while marking runs.
 */
#include "AppError.h"
#include "CheckMarking.h"
#include "MemTable.h"

#include <gtest/gtest.h>

namespace {

// Five loaded rows with the control column Checked and a code per row.
void makeRows(MemTable &table)
{
    table.addField(QStringLiteral("CODE"), FieldType::String, 10);
    // Declared as Checked but read and filtered as CHECKED, so these tests depend on field names
    // matching without regard to case.
    table.addField(QStringLiteral("Checked"), FieldType::String, 1);
    table.createDataSet();
    for (const char *code : {"A", "B", "C", "D", "E"})
        table.appendRecord({QString::fromLatin1(code), QStringLiteral("F")});
}

// Joins the marks in load order, so "FTFTT" means that B, D and E are ticked. Callers that filter
// switch the filter off first, so that the string covers all five rows.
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

    // Without createDataSet the table is not open, and marking it has to be a silent no-op rather
    // than an error.
    MemTable closed;
    closed.addField(QStringLiteral("Checked"), FieldType::String, 1);
    EXPECT_NO_THROW(SetCheckedAll(QStringLiteral("T"), closed));
}

TEST(CheckMarking, SelectedRowsAndTheCurrentOne)
{
    MemTable table;
    makeRows(table);
    // Record 5 is not in the selection {2, 4}, yet E is ticked too: the current row is marked as
    // well unless the last argument is false.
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

// A mark that takes a row out of the filter (ticking under "Show UnChecked Only") must neither
// skip the row after it nor reach a row that was not shown when the marking started.
TEST(CheckMarking, UnderAFilterOnTheMarkExactlyTheShownOrSelectedRowsAreMarked)
{
    struct Case
    {
        const char *name;
        const char *before; // marks of rows A..E
        const char *filter;
        bool all;
        QList<int> selected; // record numbers in the filtered view
        int current;         // record number in the filtered view
        bool markCurrentRow;
        const char *value;
        const char *after;
    };
    // In TickSelectedAndCurrent B is hidden, so view records 1, 2 and 3 are A, C and D; these are
    // ticked and E stays F, giving TTTTF. In SelectedBeyondTheView the view holds just D and E, so
    // 2 means E, while 9 matches no record and is ignored.
    const Case cases[] = {
        {"TickAllUnchecked", "FTFFF", "CHECKED = 'F'", true, {}, 1, true, "T", "TTTTT"},
        {"UntickAllChecked", "TTFTT", "CHECKED = 'T'", true, {}, 2, true, "F", "FFFFF"},
        {"TickSelectedAndCurrent", "FTFFF", "CHECKED = 'F'", false, {1, 2}, 3, true, "T", "TTTTF"},
        {"TickSelectedOnly", "FFFFF", "CHECKED = 'F'", false, {2, 3, 4}, 1, false, "T", "FTTTF"},
        {"SelectedBeyondTheView", "TTTFF", "CHECKED = 'F'", false, {2, 9}, 1, false, "T", "TTTFT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemTable table;
        makeRows(table);
        for (int row = 0; row < 5; ++row)
            table.setCell(row, table.fieldIndex(QStringLiteral("Checked")), QString(QLatin1Char(c.before[row])));
        table.setFilterText(QString::fromLatin1(c.filter));
        table.setFiltered(true);
        table.setRecNo(c.current);
        if (c.all)
            SetCheckedAll(QString::fromLatin1(c.value), table);
        else
            SetCheckedSelected(QString::fromLatin1(c.value), table, c.selected, c.markCurrentRow);
        EXPECT_TRUE(table.filtered());
        EXPECT_EQ(table.state(), MemTable::State::Browse);
        table.setFiltered(false);
        EXPECT_EQ(marks(table), QString::fromLatin1(c.after));
    }
}

TEST(CheckMarking, TheCurrentRowStaysCurrentWhenItIsStillShown)
{
    MemTable table;
    makeRows(table);
    table.setFilterText(QStringLiteral("CHECKED = 'F'"));
    table.setFiltered(true);
    table.setRecNo(4); // D
    // Ticking A and B leaves C, D and E in the view, so D moves from record 4 to record 2. The
    // position has to follow the row, not the old number.
    SetCheckedSelected(QStringLiteral("T"), table, {1, 2}, false);
    EXPECT_EQ(table.asString(QStringLiteral("CODE")), QStringLiteral("D"));
    EXPECT_EQ(table.recNo(), 2) << "A and B left the view";
}

// Position and browse state must survive an exception as well as a normal end; otherwise a failed
// marking would leave the caller on another row or in the middle of an edit.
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
