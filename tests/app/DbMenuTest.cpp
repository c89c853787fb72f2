#include "MainWindowFixture.h"

#include "TfmDB.h"
#include "WindowMenuItems.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace {

using DbMenuTest = MainWindowFixture;

TEST_F(DbMenuTest, TheTenItemsStandInTheirMenus)
{
    TfmMain &w = open();
    // Each item and the action the menu shows just before it ("-" a separator).
    const struct {
        const char *menu;
        const char *item;
        const char *previous;
    } cases[] = {
        {"dxbsi_GL", "dxbb_GLBudget", "dxBBGL_Stock"},
        {"dxbsi_Customer", "dxbb_CustBranch", "dxbb_ARCustomer2"},
        {"dxbsi_Customer", "dxbb_SSTTaxable", "-"},
        {"dxbsi_Supplier", "dxbb_Supplier_Giro", "dxbb_APSupplier"},
        {"dxbsi_Stock", "dxBB_BOM", "dxbb_ST_Item"},
        {"dxbsi_Stock", "dxBB_STUOM", "dxBB_BOM"},
        {"dxbsi_Stock", "dxbb_PriceTagAR", "dxBB_STUOM"},
        {"dxbsi_Stock", "dxbb_PriceTagAP", "dxbb_PriceTagAR"},
        {"dxbsi_Stock", "dxbb_STAlt", "dxbb_PriceTagAP"},
        {"dxbsi_Stock", "dxbb_STCate", "dxbb_STAlt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        QMenu *menu = w.subMenu(QString::fromLatin1(c.menu));
        ASSERT_NE(menu, nullptr);
        const QList<QAction *> actions = menu->actions();
        int at = -1;
        for (int i = 0; i < actions.size(); ++i) {
            if (actions[i]->objectName() == QLatin1String(c.item))
                at = i;
        }
        ASSERT_GT(at, 0);
        const QAction *previous = actions[at - 1];
        EXPECT_EQ(previous->isSeparator() ? QStringLiteral("-") : previous->objectName(), QString::fromLatin1(c.previous));
    }
    EXPECT_EQ(w.findChild<QAction *>(QStringLiteral("dxBB_STUOM"))->text(), QStringLiteral("2B. Maintain Stock Item - UOM && Price..."));
}

TEST_F(DbMenuTest, EachItemOpensTheDirectDatabaseWindowWithoutKestrix)
{
    TfmMain &w = open();
    boxes.clear(); // the start's own login reminder
    int opened = 0;
    for (const WindowMenuItem &item : WindowMenuItems::all()) {
        if (item.isSeparator() || item.window != WindowMenuItem::Window::DB)
            continue;
        SCOPED_TRACE(item.name.toStdString());
        QAction *action = w.findChild<QAction *>(item.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), item.menuCaption);
        action->trigger();
        ASSERT_FALSE(w.mdiArea->subWindowList().isEmpty());
        auto *window = qobject_cast<TfmDB *>(w.mdiArea->subWindowList().last()->widget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), item.windowCaption);
        EXPECT_EQ(window->lBizType, item.bizType);
        EXPECT_EQ(window->ATagType, item.tagType);
        EXPECT_EQ(window->ATagType.isEmpty(), item.bizType != QLatin1String("ST_ITEM_PRICE"));
        EXPECT_FALSE(window->connected());
        ++opened;
        w.actCloseAllExecute();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(opened, 10);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
}

} // namespace
