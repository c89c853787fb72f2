/*
 * Checks that a run of data-tool entries sits in the expected order in one menu, then triggers
 * five of them and inspects the MDI window each one opens. Every round closes its windows before
 * the next starts, and the fixture's boxes list, emptied after the main window opens, must still
 * be empty at the end.
 */
#include "MainWindowFixture.h"

#include "TfmBatchDel.h"
#include "TfmDuplicate.h"
#include "TfmSRToColumns.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace {

using ToolsMenuTest = MainWindowFixture;

TEST_F(ToolsMenuTest, TheDataToolsStandInTheToolsMenuAndOpenTheirWindows)
{
    TfmMain &w = open();
    boxes.clear();
    QMenu *tools = w.subMenu(QStringLiteral("dxbsi_Tools"));
    ASSERT_NE(tools, nullptr);
    QStringList names;
    for (const QAction *action : tools->actions())
        names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    const QStringList expected = {QStringLiteral("dxbb_Shipper"), QStringLiteral("-"), QStringLiteral("dxbb_Duplicate"), QStringLiteral("dxbb_Split"),
                                  QStringLiteral("dxbb_SplitStr"), QStringLiteral("dxbb_RowToCol"), QStringLiteral("dxbb_BatchDel"),
                                  QStringLiteral("dxbb_ClrCache")};
    // The run is located by its first entry, so items before or after it don't matter. If fewer
    // entries follow than expected, mid() returns a shorter list and the comparison fails without
    // reading out of range.
    const qsizetype at = names.indexOf(expected.first());
    ASSERT_GE(at, 0) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(names.mid(at, expected.size()), expected) << names.join(QLatin1Char(' ')).toStdString();

    // Menu text and window title are separate columns because they can differ: dxbb_RowToCol has
    // "To" in the menu but "to" in the title.
    const struct {
        const char *item;
        const char *menuCaption;
        const char *caption;
        int mode; // -1: no column tool
    } cases[] = {
        {"dxbb_Duplicate", "Check Duplicate Records...", "Check Duplicate Records...", -1},
        {"dxbb_Split", "Split Memo to Columns...", "Split Memo to Columns...", 0},
        {"dxbb_RowToCol", "Convert Rows To Columns...", "Convert Rows to Columns...", 1},
        {"dxbb_SplitStr", "Split String to Columns...", "Split String to Columns...", 2},
        {"dxbb_BatchDel", "Batch Delete...", "Batch Delete...", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        QAction *action = w.findChild<QAction *>(QString::fromLatin1(c.item));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromLatin1(c.menuCaption));
        action->trigger();
        ASSERT_FALSE(w.mdiArea->subWindowList().isEmpty());
        // subWindowList() defaults to creation order, so last() is the newest window.
        QWidget *window = w.mdiArea->subWindowList().last()->widget();
        EXPECT_EQ(window->windowTitle(), QString::fromLatin1(c.caption));
        if (c.mode >= 0) {
            auto *columns = qobject_cast<TfmSRToColumns *>(window);
            ASSERT_NE(columns, nullptr);
            EXPECT_EQ(int(columns->FType), c.mode);
        } else {
            // Either class passes here; the title check above tells the two apart.
            EXPECT_TRUE(qobject_cast<TfmDuplicate *>(window) || qobject_cast<TfmBatchDel *>(window));
        }
        w.actCloseAllExecute();
        // Deferred deletions are delivered now, as no event loop runs between rounds to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
}

} // namespace
