/*
 * Drives a MemTable through edits, ordering, filters and redefinition, and checks that the
 * MemTableModel built on it shows the same rows and sends the right signals. A test fills the
 * table first, then builds the model and its signal spies, so the spies count only what comes
 * after the fill. Where a QAbstractItemModelTester is attached, it runs in Fatal mode and stops
 * the run as soon as a signal and the model's counts disagree. Row numbers differ by one between
 * the two sides: setRecNo counts from 1, while model rows count from 0.
 */
#include "MemTableModel.h"

#include "MemTable.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Qty equals the row's position (C0 has 0, C4 has 4), so the filter Qty > 1 on fresh rows keeps
// exactly C2, C3 and C4.
void makeRows(MemTable &t)
{
    t.addField(QStringLiteral("Code"), FieldType::String, 10);
    t.addField(QStringLiteral("Qty"), FieldType::Integer);
    t.addField(QStringLiteral("Checked"), FieldType::String, 1);
    t.createDataSet();
    for (int i = 0; i < 5; ++i)
        t.appendRecord({QStringLiteral("C%1").arg(i), i, QStringLiteral("T")});
}

} // namespace

TEST(MemTableModel, FollowsEveryKindOfChangeUnderTheTester)
{
    MemTable t;
    makeRows(t);
    MemTableModel model(&t);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Qty"));
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), QStringLiteral("C2"));

    t.setRecNo(3);
    // Record 3 is model row 2, holding C2. The new row goes in before it, so NEW is found at model
    // row 2 and C2 moves down to row 3.
    t.insert(); // in the middle
    t.setValue(0, QStringLiteral("NEW"));
    t.post();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), QStringLiteral("NEW"));

    // The cursor still stands on NEW after its post, so this write begins an edit of that row. Its
    // Qty of 42 later keeps it inside the filter.
    t.setValue(1, 42);
    t.post();
    EXPECT_GE(changed.count(), 1);

    t.first();
    t.remove();
    EXPECT_EQ(removed.count(), 1);
    // Five rows, one inserted and one removed: the count is back at 5.
    EXPECT_EQ(model.rowCount(), 5);

    t.setIndexFieldNames(QStringLiteral("Qty"));
    t.setFilterText(QStringLiteral("Qty > 1"));
    t.setFiltered(true);
    // Only a lower bound is checked, so the order and the filter may reset the views more often
    // than twice.
    EXPECT_GE(reset.count(), 2);
    EXPECT_EQ(model.rowCount(), t.recordCount());
    // The view now holds Qty 2, 3, 4 and 42. A row with 3 belongs between them, not at the end, so
    // the model has to announce it at its ordered place or the tester stops the run.
    t.appendRecord({QStringLiteral("X"), 3}); // lands inside the ordered, filtered view
    EXPECT_EQ(model.rowCount(), t.recordCount());
    t.appendRecord({QStringLiteral("Y"), 0}); // filtered out: no row for the view
    EXPECT_EQ(model.rowCount(), t.recordCount());

    // Earlier resets were only bounded from below, so the exact count is taken here. The ten
    // appends that follow must add one reset, not ten.
    const int resetsBefore = reset.count();
    t.disableControls();
    for (int i = 0; i < 10; ++i)
        t.appendRecord({QStringLiteral("Z"), 100 + i});
    t.enableControls();
    EXPECT_EQ(reset.count(), resetsBefore + 1);
    EXPECT_EQ(model.rowCount(), t.recordCount());

    t.emptyDataSet();
    EXPECT_EQ(model.rowCount(), 0);
}

// A walk with the controls disabled that changes nothing (cursor moves alone) costs the views no
// reset; any change held back meanwhile resets them once, also from inside a nested pair. Either
// way the views are told where the cursor stands.
TEST(MemTableModel, EnablingControlsResetsTheViewsOnlyAfterAChange)
{
    struct Case
    {
        const char *name;
        std::function<void(MemTable &)> whileDisabled;
        // Resets expected once controls are enabled again: 0 if only the cursor moved, and 1
        // however many changes were made.
        int resets;
    };
    const Case cases[] = {
        {"Nothing", [](MemTable &) {}, 0},
        {"CursorMoves", [](MemTable &t) { t.first(); t.next(); t.last(); t.setRecNo(2); }, 0},
        {"CellWritten", [](MemTable &t) { t.setCell(1, 2, QStringLiteral("F")); }, 1},
        {"RowEdited", [](MemTable &t) { t.setRecNo(2); t.edit(); t.setValue(1, 7); t.post(); }, 1},
        {"RowAppended", [](MemTable &t) { t.appendRecord({QStringLiteral("Z"), 9, QStringLiteral("T")}); }, 1},
        {"RowDeleted", [](MemTable &t) { t.setRecNo(1); t.remove(); }, 1},
        {"FilterSet", [](MemTable &t) { t.setFilterText(QStringLiteral("Qty > 1")); t.setFiltered(true); }, 1},
        {"ChangedInANestedPair", [](MemTable &t) { t.disableControls(); t.setCell(0, 0, QStringLiteral("X")); t.enableControls(); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh table and model for each case keep one case's rows, filter and signal counts out
        // of the next.
        MemTable t;
        makeRows(t);
        MemTableModel model(&t);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy current(&t, &MemTable::currentChanged);
        t.disableControls();
        c.whileDisabled(t);
        EXPECT_EQ(reset.count(), 0);
        t.enableControls();
        EXPECT_EQ(reset.count(), c.resets);
        // One notice comes from enableControls even where nothing happened, and the four moves of
        // CursorMoves send none of their own.
        EXPECT_EQ(current.count(), 1);
        EXPECT_EQ(model.rowCount(), t.recordCount());
        // The next pair starts clean: a change is not carried over to it.
        t.disableControls();
        t.first();
        t.enableControls();
        // The spy has counted across both pairs, so an unchanged total shows that the second pair,
        // a mere cursor move, added no reset.
        EXPECT_EQ(reset.count(), c.resets);
    }
}

TEST(MemTableModel, EditsWhereAllowed)
{
    MemTable t;
    makeRows(t);
    MemTableModel model(&t);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A model starts out not editable, and setData refuses as well, so the flag is not the only
    // guard.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("X")));

    model.setEditable(true);
    // The lower-case name still locks the field Code, as field names ignore letter case. Qty stays
    // editable.
    model.setReadOnlyFields({QStringLiteral("code")});
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.setData(model.index(1, 1), 77));
    EXPECT_EQ(t.state(), MemTable::State::Browse); // posted at once
    // Model row 1 is record 2, so the cursor goes there to read the value back from the table
    // itself.
    t.setRecNo(2);
    EXPECT_EQ(t.value(1).toInt(), 77);
    // Text that does not convert to the field's type makes setData return false, and the 77
    // written before stays in the cell.
    EXPECT_FALSE(model.setData(model.index(1, 1), QStringLiteral("not a number")));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("77"));
}

TEST(MemTableModel, SurvivesItsTable)
{
    // Made on the heap so that it can be deleted while the model still lives. The model must then
    // answer with zero counts instead of reaching for the table.
    auto *t = new MemTable;
    makeRows(*t);
    MemTableModel model(t);
    delete t;
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

// Held, the model shows an empty table and its views hear of none of the table's changes; let go,
// they start again once from the table as it then is.
TEST(MemTableModel, HeldTheViewsHearOfNothingUntilLetGo)
{
    MemTable t;
    makeRows(t);
    MemTableModel model(&t);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.setHeld(true);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    // These spies start after the hold, so its own reset is not counted. Three of them listen to
    // the signals sent before a change, so a change merely begun would show too.
    QSignalSpy any(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    t.appendRecord({QStringLiteral("NEW"), 9, QStringLiteral("T")});
    t.setRecNo(2);
    t.edit();
    t.setValue(1, 42);
    t.post();
    t.first();
    t.remove();
    t.setFilterText(QStringLiteral("Qty > 1"));
    t.setFiltered(true);
    // The fields themselves are replaced during the hold. On letting go the model must take its
    // columns from the new definition, where only Other is left.
    t.clear();
    t.addField(QStringLiteral("Other"), FieldType::String, 5);
    t.createDataSet();
    t.appendRecord({QStringLiteral("A")});
    t.appendRecord({QStringLiteral("B")});
    model.setHeld(true); // already held: nothing happens
    EXPECT_EQ(any.count() + inserted.count() + removed.count() + changed.count(), 0);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);

    model.setHeld(false);
    // One reset came from taking hold and one from letting go. The changes made in between add
    // none.
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Other"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("B"));
    // and it follows the table again
    t.appendRecord({QStringLiteral("C")});
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.rowCount(), 3);
}
