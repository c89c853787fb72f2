/*
 * Checks the ten menu items that open a TfmDB window: where each stands in its menu, and which
 * caption, lBizType and ATagType it gives the window. Both tests walk a table of cases on a main
 * window opened without a login, since these windows must open without Kestrix. The second one
 * closes its window after each case, so that the next starts with an empty area.
 */
#include "MainWindowFixture.h"

#include "TfmDB.h"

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
        // Starts at -1 for an item that is not found. The check after the loop asks for more than
        // 0, which also rejects an item in first place, because the action before it is read next.
        int at = -1;
        for (int i = 0; i < actions.size(); ++i) {
            if (actions[i]->objectName() == QLatin1String(c.item))
                at = i;
        }
        ASSERT_GT(at, 0);
        const QAction *previous = actions[at - 1];
        // A separator is shown as a dash, as in the table: dxbb_SSTTaxable must follow one, while
        // dxBB_STUOM must follow dxBB_BOM.
        EXPECT_EQ(previous->isSeparator() ? QStringLiteral("-") : previous->objectName(), QString::fromLatin1(c.previous));
    }
    EXPECT_EQ(w.findChild<QAction *>(QStringLiteral("dxBB_STUOM"))->text(), QStringLiteral("2B. Maintain Stock Item - UOM && Price..."));
}

TEST_F(DbMenuTest, EachItemOpensTheDirectDatabaseWindowWithoutKestrix)
{
    TfmMain &w = open();
    boxes.clear(); // the start's own login reminder
    // A menu caption doubles "&" to show one; the window's caption shows the one.
    const struct {
        const char *item, *menuCaption, *windowCaption, *bizType, *tagType;
    } cases[] = {
        {"dxbb_Supplier_Giro", "&2. Maintain Supplier - Giro...", "Maintain Supplier - GIRO...", "AP_SUPPLIERBANKACC", ""},
        {"dxbb_CustBranch", "1B. Maintain Customer - Branch...", "Maintain Customer - Branch...", "AR_CUSTOMERBRANCH", ""},
        {"dxbb_SSTTaxable", "&7. Opening SST Service Tax...", "Maintain Opening SST Service Tax...", "SST_TR", ""},
        {"dxBB_BOM", "2A. Maintain Stock Item - BOM...", "Maintain Stock Item - BOM...", "ST_ITEM_BOM", ""},
        {"dxBB_STUOM", "2B. Maintain Stock Item - UOM && Price...", "Maintain Stock Item - UOM & Price...", "ST_ITEM_UOM", ""},
        {"dxbb_PriceTagAR", "2C. Maintain Stock Item - Price Tag - Customer...", "Maintain Stock Item - Price Tag - Customer...", "ST_ITEM_PRICE", "C"},
        {"dxbb_PriceTagAP", "2D. Maintain Stock Item - Price Tag - Supplier...", "Maintain Stock Item - Price Tag - Supplier...", "ST_ITEM_PRICE", "S"},
        {"dxbb_STAlt", "2E. Maintain Stock Item - Alternative Item...", "Maintain Stock Item - Alterntive Item...", "ST_ITEM_ALT", ""},
        {"dxbb_STCate", "2F. Maintain Stock Item - Category...", "Maintain Stock Item - Category...", "ST_ITEM_CATEGORY", ""},
        {"dxbb_GLBudget", "&5. Maintain Budget...", "Maintain Budget...", "GL_BUDGET", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        QAction *action = w.findChild<QAction *>(QString::fromLatin1(c.item));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromLatin1(c.menuCaption));
        action->trigger();
        ASSERT_FALSE(w.mdiArea->subWindowList().isEmpty());
        auto *window = qobject_cast<TfmDB *>(w.mdiArea->subWindowList().last()->widget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QString::fromLatin1(c.windowCaption));
        EXPECT_EQ(window->lBizType, QString::fromLatin1(c.bizType));
        EXPECT_EQ(window->ATagType, QString::fromLatin1(c.tagType));
        // Opening the window must not connect to a database by itself.
        EXPECT_FALSE(window->connected());
        // Closes and frees the window before the next case, so the last sub-window is the one that
        // the next item opened.
        w.actCloseAllExecute();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Checked once after the loop: no item may have shown a message, although nobody is logged in.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
}

} // namespace
