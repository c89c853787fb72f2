/*
 * Checks that the table of window menu items, the document kinds, the auto-post defaults and the
 * main window's real menus agree about the document window. documentItems() filters the item table
 * and feeds three of the four tests. Two tests compare tables without opening the program, one
 * opens it without a stored login to read its menus, and the last logs in through openLoggedIn()
 * and triggers the items one after another. That last loop carries state from item to item, so the
 * table's order matters there.
 */
#include "MainWindowFixture.h"

#include "AutoPostList.h"
#include "DemoCompany.h"
#include "DocumentKinds.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "TfmTableMultiARAPSLPH.h"
#include "WindowFactory.h"
#include "WindowMenuItems.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSet>

namespace {

// The menu items of the document window, logged in to a company of the stand-in.
class DocumentMenuTest : public MainWindowFixture
{
protected:
    // Writes the login into the shared option file and then opens the program. The options have to
    // be in place before open(), because the login at start takes them from there.
    TfmMain &openLoggedIn()
    {
        // Being static, the company is created on the first call and kept until the test program
        // exits, so the windows never outlive its folder.
        static DemoCompany company;
        const QString opt = tree.sharedOptionPath();
        WriteOption(opt, QStringLiteral("LastDCF"), company.dcfPath());
        WriteOption(opt, QStringLiteral("LastDB"), company.dbName());
        WriteOption(opt, QStringLiteral("UserName"), QStringLiteral("ADMIN"));
        WriteOption(opt, QStringLiteral("Password"), ScrambleOptionText(company.password), QStringLiteral("Memo"));
        TfmMain &w = open({QStringLiteral("-Auto")}); // logs in at start without asking
        w.setAAuto(false);
        return w;
    }

    // Keeps the table's order, on which the expected IsClrData values of the last test depend.
    static QList<WindowMenuItem> documentItems()
    {
        QList<WindowMenuItem> items;
        for (const WindowMenuItem &item : WindowMenuItems::all()) {
            if (!item.isSeparator() && item.window == WindowMenuItem::Window::TableMultiARAPSLPH)
                items << item;
        }
        return items;
    }
};

} // namespace

TEST_F(DocumentMenuTest, EveryKindHasOneMenuItemWithItsCaptionAndNewFlag)
{
    // Types met so far. As each item's type is found among the kinds and none may repeat, equal
    // sizes at the end mean that no kind is left without an item.
    QSet<QString> seen;
    for (const WindowMenuItem &item : documentItems()) {
        SCOPED_TRACE(item.name.toStdString());
        const DocumentKind *kind = DocumentKinds::find(item.bizType);
        ASSERT_NE(kind, nullptr) << item.bizType.toStdString();
        EXPECT_EQ(item.windowCaption, kind->caption);
        EXPECT_EQ(item.isMaster, kind->isMaster);
        EXPECT_EQ(item.setsIsClrData, item.bizType == QLatin1String("GL_STOCK"));
        EXPECT_TRUE(item.tagType.isEmpty());
        EXPECT_FALSE(seen.contains(item.bizType)) << "a second item for " << item.bizType.toStdString();
        seen.insert(item.bizType);
    }
    EXPECT_EQ(seen.size(), DocumentKinds::all().size());
    // documentItems() leaves out the items of other windows, so they are checked here: none of
    // them may set the flag.
    for (const WindowMenuItem &item : WindowMenuItems::all()) {
        if (item.window != WindowMenuItem::Window::TableMultiARAPSLPH) {
            EXPECT_FALSE(item.setsIsClrData) << item.name.toStdString();
        }
    }
}

TEST_F(DocumentMenuTest, TheAutoPostListsDocumentEntriesRunTheDocumentWindow)
{
    EXPECT_EQ(WindowFactory::forAutoPostType(AutoPostList::TableMultiARAPSLPH), WindowMenuItem::Window::TableMultiARAPSLPH);
    // Each entry the list starts with names a kind the window serves, as the run hands it over.
    int entries = 0;
    for (const AutoPostEntry &entry : AutoPostList::defaults()) {
        if (entry.ftype != AutoPostList::TableMultiARAPSLPH)
            continue;
        SCOPED_TRACE(entry.description.toStdString());
        ++entries;
        // The lookup is made in upper case, so an entry may spell its type in another case.
        const DocumentKind *kind = DocumentKinds::find(entry.bizObj.toUpper());
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(entry.description.contains(QLatin1String("- New")), kind->isMaster);
    }
    // Without this the test would also pass if the loop had skipped all entries.
    EXPECT_GT(entries, 0);
}

TEST_F(DocumentMenuTest, TheItemsStandInTheirMenusInOrder)
{
    TfmMain &w = open();
    const struct {
        const char *menu;
        QStringList items; // "-" a separator
    } cases[] = {
        {"dxbsi_GL", {"-", "dxbbGL_PV", "dxbbGL_OR", "-", "dxbbGL_JE", "dxBBGL_Stock"}},
        {"dxbsi_Customer", {"dxbb_ARCustomer2", "-", "dxbb_ARIV", "dxbb_ARPM", "dxbb_ARDN", "dxbb_ARCN", "dxbb_ARCNKO", "dxbb_ARCT"}},
        {"dxbsi_Supplier", {"dxbb_APSupplier", "-", "dxbb_APPI", "dxbb_APSP", "dxbb_APSD", "dxbb_APSC", "dxbb_APSCKO", "dxbb_APSF"}},
        {"dxbsi_Sales", {"dxbb_SL_QT", "dxbb_SL_SO", "dxbb_SL_DO", "-", "dxbbSL_IV", "dxbbSL_CS", "dxbbSL_DN", "dxbbSL_CN"}},
        {"dxbsi_Purchase", {"dxbb_PH_PQ", "dxbb_PH_PO", "dxbb_PH_GR", "-", "dxbb_PH_PI", "dxbbPH_CP", "dxbbPH_SD", "dxbbPH_SC"}},
        {"dxbsi_Stock", {"-", "dxbb_STRC", "dxbb_STIS", "dxbb_STXF", "dxbb_STAJ"}},
        {"dxbsi_Production", {"dxbb_PDJO", "dxbb_STAS", "dxbb_STDS"}},
    };
    QSet<QString> documentNames;
    for (const WindowMenuItem &item : documentItems())
        documentNames.insert(item.name);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.menu);
        QMenu *menu = w.subMenu(QString::fromLatin1(c.menu));
        ASSERT_NE(menu, nullptr);
        // The document items in the order the menu shows them, with the separators among them.
        QStringList shown;
        // Items of other windows are passed over, and separators left side by side by that count
        // as one. A menu of separator, foreign item, separator, dxbb_STRC gives "-", "dxbb_STRC".
        // A leading separator is kept.
        for (QAction *action : menu->actions()) {
            if (action->isSeparator() && !shown.endsWith(QStringLiteral("-")))
                shown << QStringLiteral("-");
            else if (documentNames.contains(action->objectName()))
                shown << action->objectName();
        }
        // A separator followed only by other windows' items would leave a "-" at the end, which
        // the expected lists do not have.
        while (shown.endsWith(QStringLiteral("-")))
            shown.removeLast();
        EXPECT_EQ(shown, c.items);
    }
    // These captions are compared character for character, accelerator marks and punctuation
    // included.
    EXPECT_EQ(w.findChild<QAction *>(QStringLiteral("dxbb_ARCustomer2"))->text(), QStringLiteral("1&A. Maintain Customer -New..."));
    EXPECT_EQ(w.findChild<QAction *>(QStringLiteral("dxBBGL_Stock"))->text(), QStringLiteral("&5. Maintian Stock Value..."));
    EXPECT_EQ(w.findChild<QAction *>(QStringLiteral("dxbb_PDJO"))->text(), QStringLiteral("&1 .Job Order..."));
}

TEST_F(DocumentMenuTest, EachItemOpensTheDocumentWindowOfItsKind)
{
    TfmMain &w = openLoggedIn();
    ASSERT_NE(w.BizApp(), nullptr);
    EXPECT_EQ(w.IsClrData, 0);
    bool stockValueOpened = false;
    for (const WindowMenuItem &item : documentItems()) {
        SCOPED_TRACE(item.name.toStdString());
        QAction *action = w.findChild<QAction *>(item.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), item.menuCaption);
        // No event loop runs between this call and the checks, so the window has to exist when
        // trigger() returns.
        action->trigger();

        EXPECT_EQ(w.lCaption, item.windowCaption);
        EXPECT_EQ(w.lBizType, item.bizType);
        EXPECT_EQ(w.IsMaster, item.isMaster);
        ASSERT_FALSE(w.mdiArea->subWindowList().isEmpty());
        auto *window = qobject_cast<TfmTableMultiARAPSLPH *>(w.mdiArea->subWindowList().last()->widget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), item.windowCaption);
        EXPECT_EQ(window->kind().bizType, item.bizType);
        EXPECT_EQ(window->IsMaster, item.isMaster);
        // From the stock values on, lookups ask Kestrix itself for the rest of the run.
        stockValueOpened = stockValueOpened || item.bizType == QLatin1String("GL_STOCK");
        // The flag stays set once raised: items before GL_STOCK expect 0, while GL_STOCK and the
        // items after it expect 1, although those do not set it themselves.
        EXPECT_EQ(w.IsClrData, stockValueOpened ? 1 : 0);
        w.actCloseAllExecute();
        // Objects given to deleteLater() wait for an event loop, and none runs here. Delivering
        // the deletions now keeps a closed window from being taken for the next item's window by
        // isEmpty() and last().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
}
