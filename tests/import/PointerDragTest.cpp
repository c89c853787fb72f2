// Mapping by hand as a user does it: the mouse pressed on a row of one list, moved, and released
// on another list, with the drag running in the program's own loop. Runs on the minimal platform:
// offscreen ends every drag at once, before any list sees it.
#include "WindowTestSupport.h"
#include "MustMapMessage.h"

#include "DetailTemplatePanel.h"
#include "DocumentKinds.h"
#include "ImportGridView.h"
#include "MemTableModel.h"
#include "SampleFiles.h"
#include "StockItemSets.h"
#include "TemplateSetList.h"
#include "TfmTableMultiARAPSLPH.h"
#include "TfmTableMultiST.h"
#include "TfmTableMultiSTBatch.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QString kTargetField = QStringLiteral("TargetField");
const QString kMappedField = QStringLiteral("MappedField");

// The view row whose field holds value (case ignored), -1 when none does.
int rowOf(const MemTable &table, const QString &field, const QString &value)
{
    // The row found here is also used as the row in the view's model. When a value occurs twice,
    // the first row wins.
    const int column = table.fieldIndex(field);
    for (int row = 0; row < table.recordCount(); ++row) {
        if (table.cellText(row, column).compare(value, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

// A missing row gives a text of its own, because an unmapped row gives an empty one. A test that
// expects an empty mapping therefore fails if the target row is not there at all.
QString mappedIn(const MemTable &list, const QString &target)
{
    const int row = rowOf(list, kTargetField, target);
    return row < 0 ? QStringLiteral("<no row>") : list.cellText(row, list.fieldIndex(kMappedField));
}

// The centre of a cell, scrolled into sight.
QPoint cellPoint(QAbstractItemView *view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    // Scrolling comes first because visualRect answers in the viewport's current coordinates. The
    // point holds only until the view scrolls again.
    view->scrollTo(index);
    return view->visualRect(index).center();
}

// Presses the left button on a cell of one view, moves past the drag distance and, once the drag
// runs, moves onto a point of another view and releases there.
void dragWithPointer(QAbstractItemView *from, QPoint start, QAbstractItemView *onto, QPoint end)
{
    // Item views receive the mouse on their viewport, and the points from cellPoint are relative
    // to it, so the events go there and not to the view itself.
    QWidget *source = from->viewport();
    QWidget *target = onto->viewport();
    QTest::mousePress(source, Qt::LeftButton, {}, start);
    // QAbstractItemView gets ready to drag on the first move with the button down and starts the
    // drag on a later one past the start distance. Two pixels are too few to start it yet.
    QTest::mouseMove(source, start + QPoint(2, 0));
    // This must be queued before the move that starts the drag. That move does not return until
    // the drop, because the drag runs its own event loop; the timer fires inside that loop and
    // supplies the moves and the release that end it. With target as context, the call is dropped
    // if that widget is gone.
    QTimer::singleShot(0, target, [target, end] {
        QTest::mouseMove(target, end);
        // The second move is one pixel further, so it counts as a change of position over the
        // target, and the release happens at that same point.
        QTest::mouseMove(target, end + QPoint(1, 0));
        QTest::mouseRelease(target, Qt::LeftButton, {}, end + QPoint(1, 0));
    });
    // With a start distance of 10 the pointer is now 18 pixels right of and 4 below the press,
    // clearly past the limit.
    QTest::mouseMove(source, start + QPoint(QApplication::startDragDistance() + 8, 4));
    // When the view starts no drag, no inner loop has run the timer, so it fires here instead. The
    // button is then released before the next gesture begins.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The fixed size gives the lists room to show their cells. The function returns void because
// ASSERT_TRUE needs that.
void showLarge(QWidget &w)
{
    w.move(0, 0);
    w.resize(1200, 820);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
}

} // namespace

// Fixture for drags between the source list of an import window and its mapping lists. The two
// helpers turn field names into cells and leave the gesture to dragWithPointer; the tests then
// read the mapping back from the tables, not from the screen.
class PointerDragTest : public WindowTest
{
protected:
    // A fatal failure here keeps the test body from running, so a wrong platform is reported once
    // with a clear message and not as a series of missing mappings.
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("minimal")) << "drags run only on a platform that runs them in process";
    }

    // Drags the source column named column onto the row of target in a mapping grid.
    static void mapByPointer(TfmImportWindow &w, const QString &column, QAbstractItemView *grid, const MemTable &list,
                             const QString &target)
    {
        // Rows are looked up by name at the time of the drag, so the tests don't depend on the
        // order of the lists. Both are checked first, since -1 would give an invalid cell and a
        // meaningless point.
        const int from = rowOf(w.cdsSource, QStringLiteral("SourceField"), column);
        const int to = rowOf(list, kTargetField, target);
        ASSERT_GE(from, 0) << column.toStdString();
        ASSERT_GE(to, 0) << target.toStdString();
        dragWithPointer(w.cxGridSource, cellPoint(w.cxGridSource, from, 0), grid,
                        cellPoint(grid, to, list.fieldIndex(kTargetField)));
    }
    // Drags the row of target in a mapping grid, held by the column field, back onto the source list.
    static void unmapByPointer(TfmImportWindow &w, QAbstractItemView *grid, const MemTable &list, const QString &target,
                               const QString &field = kMappedField)
    {
        // The field decides which cell is grabbed, which lets a test try a column that must not
        // unmap. The drop lands on the first source row, whichever column that is, not on the one
        // the mapping came from.
        const int row = rowOf(list, kTargetField, target);
        ASSERT_GE(row, 0) << target.toStdString();
        dragWithPointer(grid, cellPoint(grid, row, list.fieldIndex(field)), w.cxGridSource, cellPoint(w.cxGridSource, 0, 0));
    }
};

TEST_F(PointerDragTest, AgentColumnIsMappedAndUnmappedByDraggingBetweenTheLists)
{
    const QString file = path(QStringLiteral("agents.xlsx"));
    // The headers turn up in the source list as AGENTKEY and FULLNAME. The agent code is a fresh
    // one because the company database is shared with other tests, where a fixed code could
    // already exist.
    SampleFiles::workbook(file, {QStringLiteral("Agent Key"), QStringLiteral("Full Name")},
                          {{ImportTestCompany::uniqueCode(QStringLiteral("PD")), QStringLiteral("First")}});
    auto w = window(QStringLiteral("AGENT"), QStringLiteral("Maintain Agent..."));
    w->openFile(file);
    showLarge(*w);
    ASSERT_EQ(mappedTo(*w, QStringLiteral("CODE")), QString()); // no name matches CODE

    mapByPointer(*w, QStringLiteral("AGENTKEY"), w->cxGridTarget, w->cdsTarget, QStringLiteral("CODE"));
    EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QStringLiteral("AGENTKEY"));
    mapByPointer(*w, QStringLiteral("FULLNAME"), w->cxGridTarget, w->cdsTarget, QStringLiteral("DESCRIPTION"));
    EXPECT_EQ(mappedTo(*w, QStringLiteral("DESCRIPTION")), QStringLiteral("FULLNAME"));
    EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QStringLiteral("AGENTKEY"));
    // Earlier messages are cleared so that the check below sees only what this verification
    // reports.
    boxes.clear();
    w->cxBtnVerifyClick();
    EXPECT_FALSE(boxes.contains(MustMapMessage::box(QStringLiteral("MASTER"), QStringLiteral("CODE"))));
    EXPECT_EQ(column(*w, QStringLiteral("Status"), 0), QStringLiteral("Ok"));

    unmapByPointer(*w, w->cxGridTarget, w->cdsTarget, QStringLiteral("DESCRIPTION"));
    EXPECT_EQ(mappedTo(*w, QStringLiteral("DESCRIPTION")), QString());
    EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QStringLiteral("AGENTKEY"));
}

TEST_F(PointerDragTest, OnlyTheOtherListOfTheSameWindowTakesADrop)
{
    const QString file = path(QStringLiteral("agents-rules.xlsx"));
    // Two headers make two source rows, the count checked after each refused drop below.
    SampleFiles::workbook(file, {QStringLiteral("Agent Key"), QStringLiteral("Full Name")}, {{QStringLiteral("R1"), QStringLiteral("One")}});
    // Two windows side by side in the main window's area, as a user has them.
    QMdiArea area;
    // The frames are 840 wide and start at 0 and 850, so they end at 840 and 1690: both fit into
    // 1700 without overlapping, and neither covers the other's lists.
    area.resize(1700, 900);
    const auto open = [&](int left) {
        // The pointer is released because the subwindow made by addSubWindow becomes the parent of
        // the window, and the area deletes both when the test ends.
        TfmTableSingle *made = window(QStringLiteral("AGENT"), QStringLiteral("Maintain Agent...")).release();
        made->openFile(file);
        QMdiSubWindow *frame = area.addSubWindow(made);
        frame->setGeometry(left, 0, 840, 880);
        return made;
    };
    TfmTableSingle *w = open(0);
    TfmTableSingle *other = open(850);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));

    const int code = rowOf(w->cdsTarget, kTargetField, QStringLiteral("CODE"));
    const int target = w->cdsTarget.fieldIndex(kTargetField);
    const int agentKey = w->cdsData.fieldIndex(QStringLiteral("AGENTKEY"));
    struct Case
    {
        const char *name;
        QAbstractItemView *from;
        QPoint start;
        QAbstractItemView *onto;
        QPoint end;
    };
    // The start and end points are worked out once, after the area is shown, since the cells need
    // their final layout.
    const Case cases[] = {
        {"the loaded rows start no drag", w->DBTV, cellPoint(w->DBTV, 0, agentKey), w->cxGridTarget, cellPoint(w->cxGridTarget, code, target)},
        {"a source row onto the source list", w->cxGridSource, cellPoint(w->cxGridSource, 0, 0), w->cxGridSource,
         cellPoint(w->cxGridSource, 1, 0)},
        {"a source row onto the loaded rows", w->cxGridSource, cellPoint(w->cxGridSource, 0, 0), w->DBTV, cellPoint(w->DBTV, 0, 0)},
    };
    // Each round ends with CODE unmapped again, so the next case starts from the same state and a
    // mapping found after its drop can only come from that drop.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dragWithPointer(c.from, c.start, c.onto, c.end);
        EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QString());
        EXPECT_EQ(mappedTo(*other, QStringLiteral("CODE")), QString());
        EXPECT_EQ(w->cdsSource.recordCount(), 2);
        // the pointer works as before afterwards
        mapByPointer(*w, QStringLiteral("AGENTKEY"), w->cxGridTarget, w->cdsTarget, QStringLiteral("CODE"));
        EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QStringLiteral("AGENTKEY"));
        // a mapping row dropped on its own list changes nothing
        dragWithPointer(w->cxGridTarget, cellPoint(w->cxGridTarget, code, target), w->cxGridTarget, cellPoint(w->cxGridTarget, 0, target));
        EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QStringLiteral("AGENTKEY"));
        unmapByPointer(*w, w->cxGridTarget, w->cdsTarget, QStringLiteral("CODE"));
        EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QString());
    }

    // Last: the minimal platform's own drag takes no further drag after a drop refused to another
    // window's drag.
    dragWithPointer(other->cxGridSource, cellPoint(other->cxGridSource, 0, 0), w->cxGridTarget, cellPoint(w->cxGridTarget, code, target));
    // Both windows loaded the same file, so their column names are equal and only the window
    // differs. A drop accepted by name alone would show up here as a mapping.
    EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QString());
    EXPECT_EQ(mappedTo(*other, QStringLiteral("CODE")), QString());
}

TEST_F(PointerDragTest, BatchDetailListIsMappedAndUnmappedWithoutTouchingTheMasterList)
{
    const QString file = path(QStringLiteral("batches.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("Lot"), QStringLiteral("Lot Name"), QStringLiteral("Part")},
                          {{QStringLiteral("L1"), QStringLiteral("One"), QStringLiteral("P1")}});
    // The host is changed before the window is built, so the window finds the batch type and
    // caption whenever it asks for them.
    host.bizType = QStringLiteral("ST.BATCH.OPF");
    host.caption = QStringLiteral("Maintain Batch...");
    auto w = std::make_unique<TfmTableMultiSTBatch>(host);
    // The unique_ptr owns the window. Deletion on close would leave it with a dangling pointer and
    // a second delete.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->openFile(file);
    showLarge(*w);
    ASSERT_GT(w->cdsTarget2.recordCount(), 0);
    // The detail field is taken from the first row of the list, so the test doesn't rely on a
    // particular name; the check above makes sure that row exists.
    const QString detailTarget = w->cdsTarget2.cellText(0, w->cdsTarget2.fieldIndex(kTargetField));

    mapByPointer(*w, QStringLiteral("LOT"), w->cxGridTarget, w->cdsTarget, QStringLiteral("CODE"));
    EXPECT_EQ(mappedIn(w->cdsTarget, QStringLiteral("CODE")), QStringLiteral("LOT"));
    mapByPointer(*w, QStringLiteral("PART"), w->cxGridTarget2, w->cdsTarget2, detailTarget);
    EXPECT_EQ(mappedIn(w->cdsTarget2, detailTarget), QStringLiteral("PART"));

    // the detail row goes back: the master list keeps its column
    unmapByPointer(*w, w->cxGridTarget2, w->cdsTarget2, detailTarget);
    EXPECT_EQ(mappedIn(w->cdsTarget2, detailTarget), QString());
    EXPECT_EQ(mappedIn(w->cdsTarget, QStringLiteral("CODE")), QStringLiteral("LOT"));
    unmapByPointer(*w, w->cxGridTarget, w->cdsTarget, QStringLiteral("CODE"));
    EXPECT_EQ(mappedIn(w->cdsTarget, QStringLiteral("CODE")), QString());
}

TEST_F(PointerDragTest, StockItemTemplateWorkingListTakesColumnsOnlyWhileEdited)
{
    const QString file = path(QStringLiteral("items.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("Item No"), QStringLiteral("Bar")}, {{ImportTestCompany::uniqueCode(QStringLiteral("PI")), QStringLiteral("B1")}});
    host.bizType = QStringLiteral("ST_ITEM");
    host.caption = QStringLiteral("Maintain Stock Item...");
    auto w = std::make_unique<TfmTableMultiST>(host);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->openFile(file);
    showLarge(*w);
    DetailTemplatePanel *panel = w->detailPanel();
    ImportGridView *working = panel->cxGridWorking;
    // Fetches the table from the view's model at each call, because the table on show may be
    // another one after the New button. The cast relies on the working list using a MemTableModel.
    const auto shown = [working]() -> const MemTable & { return *static_cast<MemTableModel *>(working->model())->table(); };
    w->set(StockDetailSets().first().name).show(0); // the first tab's blank template, shown, not edited
    const MemTable &list = shown();
    ASSERT_GT(list.recordCount(), 0);
    const QString first = list.cellText(0, list.fieldIndex(kTargetField));

    mapByPointer(*w, QStringLiteral("BAR"), working, list, first);
    // Only the absence of BAR is checked, not an empty mapping, so the test holds whatever the
    // shown template already has in that row.
    EXPECT_NE(mappedIn(list, first), QStringLiteral("BAR"));

    panel->cxBtnNew->click();
    // The table is fetched again now that a new template is being edited. The same drag as before
    // must now succeed, which shows that the editing state made the difference.
    const MemTable &edited = shown();
    mapByPointer(*w, QStringLiteral("BAR"), working, edited, first);
    EXPECT_EQ(mappedIn(edited, first), QStringLiteral("BAR"));
    // back onto the source list from a column other than the names: kept
    unmapByPointer(*w, working, edited, first, QStringLiteral("DefaultValue"));
    EXPECT_EQ(mappedIn(edited, first), QStringLiteral("BAR"));
    unmapByPointer(*w, working, edited, first);
    EXPECT_EQ(mappedIn(edited, first), QString());

    // the master list of this window unmaps only from its name columns too
    mapByPointer(*w, QStringLiteral("ITEMNO"), w->cxGridTarget, w->cdsTarget, QStringLiteral("CODE"));
    EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QStringLiteral("ITEMNO"));
    // The window also keeps the source column mapped to CODE in a field of its own, which has to
    // follow a mapping made by dragging.
    EXPECT_EQ(w->FGetCodeField, QStringLiteral("ITEMNO"));
    unmapByPointer(*w, w->cxGridTarget, w->cdsTarget, QStringLiteral("CODE"), QStringLiteral("DefaultValue"));
    EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QStringLiteral("ITEMNO"));
    unmapByPointer(*w, w->cxGridTarget, w->cdsTarget, QStringLiteral("CODE"));
    EXPECT_EQ(mappedTo(*w, QStringLiteral("CODE")), QString());
}

TEST_F(PointerDragTest, DocumentHeaderAndLineListsAreMappedAndUnmappedByDragging)
{
    const QString file = path(QStringLiteral("lines.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("InvoiceNumber"), QStringLiteral("Product")}, {{QStringLiteral("IV-1"), QStringLiteral("A")}});
    host.bizType = QStringLiteral("SL_IV");
    // The result of find is used directly, so the type set above must be a known document kind.
    host.caption = DocumentKinds::find(host.bizType)->caption;
    auto w = std::make_unique<TfmTableMultiARAPSLPH>(host);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->openFile(file);
    showLarge(*w);

    mapByPointer(*w, QStringLiteral("PRODUCT"), w->cxGridTarget2, w->cdsTarget2, QStringLiteral("ITEMCODE"));
    EXPECT_EQ(mappedIn(w->cdsTarget2, QStringLiteral("ITEMCODE")), QStringLiteral("PRODUCT"));
    // DOCNO being empty shows two things: InvoiceNumber was not matched to it when the file was
    // opened, and the drop on the line list did not reach the header list.
    EXPECT_EQ(mappedIn(w->cdsTarget, QStringLiteral("DOCNO")), QString());
    mapByPointer(*w, QStringLiteral("INVOICENUMBER"), w->cxGridTarget, w->cdsTarget, QStringLiteral("DOCNO"));
    EXPECT_EQ(mappedIn(w->cdsTarget, QStringLiteral("DOCNO")), QStringLiteral("INVOICENUMBER"));

    // The lists are undone one at a time, so the header mapping can be seen to survive the removal
    // of the line mapping.
    unmapByPointer(*w, w->cxGridTarget2, w->cdsTarget2, QStringLiteral("ITEMCODE"));
    EXPECT_EQ(mappedIn(w->cdsTarget2, QStringLiteral("ITEMCODE")), QString());
    EXPECT_EQ(mappedIn(w->cdsTarget, QStringLiteral("DOCNO")), QStringLiteral("INVOICENUMBER"));
    unmapByPointer(*w, w->cxGridTarget, w->cdsTarget, QStringLiteral("DOCNO"));
    EXPECT_EQ(mappedIn(w->cdsTarget, QStringLiteral("DOCNO")), QString());
}
