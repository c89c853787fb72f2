/*
 * Drives a real main window through its child windows, menus and switches, and checks the window
 * list, the action states, the stored options and the message boxes that result. Each test calls
 * open() first, because main is used from then on. The tests then trigger actions or call handlers
 * directly and run no event loop, so a queued deletion has to be delivered by hand before the list
 * is counted. The fixture's helpers add child windows by caption and read back either the list
 * itself or the menu items made from it.
 */
#include "MainWindowFixture.h"

#include "DataPacket.h"
#include "OptionStore.h"
#include "WindowGeometry.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>

namespace {

class WindowListTest : public MainWindowFixture
{
protected:
    // The title is set before the window is handed over, because the list keeps the caption it
    // finds at that moment and does not follow a later setWindowTitle.
    QMdiSubWindow *child(const QString &caption)
    {
        auto *w = new QWidget;
        w->setWindowTitle(caption);
        return main->AddChildWindow(w);
    }
    QStringList listCaptions() const
    {
        QStringList out;
        for (const WindowList::Item &item : main->windowList().items())
            out << item.caption;
        return out;
    }
    // Collects the actions that stand behind dxBarListWindows in Window1, without that action
    // itself. Actions X, dxBarListWindows, P, Q give P and Q; if nothing follows the marker the
    // result is empty.
    QList<QAction *> listItems()
    {
        // The items and their check marks match the list only as of this call, so a test asks
        // again after each activation or close instead of keeping an earlier result.
        main->dxBarListWindowsGetData();
        QList<QAction *> items;
        bool after = false;
        for (QAction *a : main->Window1->actions()) {
            if (a == main->dxBarListWindows)
                after = true;
            else if (after)
                items << a;
        }
        return items;
    }
};

} // namespace

TEST_F(WindowListTest, TwoWindowsOfOneCaptionHaveTheirOwnItems)
{
    open();
    QMdiSubWindow *first = child(QStringLiteral("Sales Invoice..."));
    QMdiSubWindow *second = child(QStringLiteral("Sales Invoice..."));
    EXPECT_EQ(listCaptions(), QStringList({QStringLiteral("Sales Invoice..."), QStringLiteral("Sales Invoice...")}));

    // Both captions are equal, so the check mark is the only visible difference between the two
    // items. It has to follow the window and not the text.
    main->mdiArea->setActiveSubWindow(first);
    QList<QAction *> items = listItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items.at(0)->isChecked());
    EXPECT_FALSE(items.at(1)->isChecked());
    main->mdiArea->setActiveSubWindow(second);
    items = listItems();
    EXPECT_FALSE(items.at(0)->isChecked());
    EXPECT_TRUE(items.at(1)->isChecked());

    first->close();
    // A window that is deleted on close goes through deleteLater. With no event loop running, that
    // deletion is carried out only when the DeferredDelete events are sent here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(main->windowList().count(), 1);
    // The list holds the inner widget, not the QMdiSubWindow around it. Comparing pointers also
    // proves that the right one of two equal captions was taken out.
    EXPECT_EQ(main->windowList().at(0).window, second->widget());
    EXPECT_EQ(listItems().size(), 1);
}

TEST_F(WindowListTest, AWindowThatListsItselfIsListedOnce)
{
    open();
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Maintain Agent..."));
    // The same widget is announced twice, once by itself and once by AddChildWindow. The list must
    // recognise it by its pointer and keep one entry.
    main->AddWindow(window->windowTitle(), window);
    main->AddChildWindow(window);
    EXPECT_EQ(main->windowList().count(), 1);
    window->setWindowTitle(QStringLiteral("Maintain Agent... - agents.xlsx"));
    EXPECT_EQ(listCaptions(), QStringList{QStringLiteral("Maintain Agent...")}); // the caption at creation
    main->RemoveWindow(window);
    EXPECT_EQ(main->windowList().count(), 0);
    main->RemoveWindow(window); // not listed: nothing happens
}

TEST_F(WindowListTest, ChoosingAnItemBringsItsWindowToTheFront)
{
    open();
    QMdiSubWindow *first = child(QStringLiteral("Maintain Agent..."));
    QMdiSubWindow *second = child(QStringLiteral("Maintain Area..."));
    // The first window starts minimized and behind the second, so index 0 has to do two things:
    // restore the window and activate it.
    first->showMinimized();
    main->mdiArea->setActiveSubWindow(second);
    main->actWindowListExecute(0);
    EXPECT_EQ(main->mdiArea->activeSubWindow(), first);
    EXPECT_FALSE(first->isMinimized());
}

TEST_F(WindowListTest, CloseAllLeavesTheAutoImportSettingsOpen)
{
    open();
    child(QStringLiteral("Customer Invoice..."));
    QMdiSubWindow *settings = child(TfmMain::kAutoImportCaption);
    child(QStringLiteral("auto import settings...")); // case counts: this one closes
    child(QStringLiteral("Maintain Agent..."));
    main->findChild<QAction *>(QStringLiteral("dxbb_CloseAll"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(listCaptions(), QStringList{TfmMain::kAutoImportCaption});
    // Comparing the pointer shows that the settings window was left alone, not closed and opened
    // again under the same caption.
    EXPECT_EQ(main->mdiArea->subWindowList(), QList<QMdiSubWindow *>{settings});
}

TEST_F(WindowListTest, WindowCommandsNeedChildWindows)
{
    open();
    // findChild matches object names letter for letter, so the two tiling names have to be kept
    // exactly as spelled here.
    const QStringList names = {QStringLiteral("Arrange1"), QStringLiteral("Cascade1"), QStringLiteral("MinimizeAll1"),
                               QStringLiteral("ileHorizontally1"), QStringLiteral("ileVertically1")};
    for (const QString &name : names)
        EXPECT_FALSE(main->findChild<QAction *>(name)->isEnabled()) << name.toStdString();
    QMdiSubWindow *a = child(QStringLiteral("A"));
    QMdiSubWindow *b = child(QStringLiteral("B"));
    // Nothing refreshes the actions in between, so adding a child window must itself be enough to
    // enable them.
    for (const QString &name : names)
        EXPECT_TRUE(main->findChild<QAction *>(name)->isEnabled()) << name.toStdString();

    // Tiling divides the space of the MDI area, so the window gets a fixed size and is shown
    // before positions are compared.
    main->resize(1000, 800);
    main->show();
    // This one puts the windows side by side: equal top edges, with a to the left of b.
    main->findChild<QAction *>(QStringLiteral("ileVertically1"))->trigger();
    EXPECT_EQ(a->geometry().top(), b->geometry().top());
    EXPECT_LT(a->geometry().left(), b->geometry().left());
    // This one stacks them: equal left edges, with a above b.
    main->findChild<QAction *>(QStringLiteral("ileHorizontally1"))->trigger();
    EXPECT_EQ(a->geometry().left(), b->geometry().left());
    EXPECT_LT(a->geometry().top(), b->geometry().top());
    main->findChild<QAction *>(QStringLiteral("MinimizeAll1"))->trigger();
    EXPECT_TRUE(a->isMinimized());
    EXPECT_TRUE(b->isMinimized());
}

TEST_F(WindowListTest, MenuBarOrderAndVisibility)
{
    open();
    QStringList shown;
    // Hidden entries are skipped before menu() is read, so each visible entry of the bar must
    // carry a menu. The order of the actions is the order on screen.
    for (QAction *a : main->menuBar()->actions()) {
        if (a->isVisible())
            shown << a->menu()->objectName();
    }
    // Every menu shows, whether or not it holds items.
    EXPECT_EQ(shown, QStringList({QStringLiteral("File1"), QStringLiteral("dxbsi_GL"), QStringLiteral("dxbsi_Customer"), QStringLiteral("dxbsi_Supplier"),
                                  QStringLiteral("dxbsi_Sales"), QStringLiteral("dxbsi_Purchase"), QStringLiteral("dxbsi_Stock"),
                                  QStringLiteral("dxbsi_Production"), QStringLiteral("dxbsi_Tools"), QStringLiteral("Window1"), QStringLiteral("Help1")}));
    for (const char *name : {"dxbsi_GL", "dxbsi_Customer", "dxbsi_Supplier", "dxbsi_Sales", "dxbsi_Purchase",
                             "dxbsi_Stock", "dxbsi_Production"})
        EXPECT_NE(main->subMenu(QString::fromLatin1(name)), nullptr) << name;
    QMenu *sales = main->subMenu(QStringLiteral("dxbsi_Sales"));
    sales->addAction(QStringLiteral("&4. Invoice..."));
    EXPECT_TRUE(sales->menuAction()->isVisible());
    QAction *options = main->findChild<QAction *>(QStringLiteral("dxbb_Options"));
    ASSERT_NE(options, nullptr);
    // The action exists and sits in the Tools menu but is hidden, so code can still find it by
    // name while a user does not see it.
    EXPECT_FALSE(options->isVisible());
    EXPECT_TRUE(main->subMenu(QStringLiteral("dxbsi_Tools"))->actions().contains(options));
    EXPECT_EQ(main->findChild<QAction *>(QStringLiteral("dxbb_UserGuide"))->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST_F(WindowListTest, ClearCacheEmptiesADefinedCacheOnly)
{
    open();
    main->findChild<QAction *>(QStringLiteral("dxbb_ClrCache"))->trigger();
    EXPECT_EQ(main->IsClrData, 0); // no login yet: only the box
    EXPECT_EQ(boxes.last(), QStringLiteral("Done..."));
}

TEST_F(WindowListTest, StatusButtonTogglesTheLogPane)
{
    open();
    // isVisibleTo tells whether the pane would show if the main window did. It works here even
    // when the window is not on screen, where isVisible would give false in both states.
    EXPECT_FALSE(main->edLog->isVisibleTo(main.get()));
    main->dxbb_StatusClick();
    EXPECT_TRUE(main->edLog->isVisibleTo(main.get()));
    main->dxbb_StatusClick();
    EXPECT_FALSE(main->edLog->isVisibleTo(main.get()));
}

// A switch for all kinds overrides the values kept per kind. The stored list names AR_IV, SL_IV
// and AGENT, so those three AutoReplace values are cleared. AutoReplace-PH_PO stays because PH_PO
// is not in the list, and AutoKO-AR_IV stays because it belongs to the other switch.
TEST_F(WindowListTest, AutoReplaceSwitchClearsPerKindValuesOfTheAutoPostList)
{
    open();
    const QString opt = main->sOptionPath;
    MemTable list;
    list.addField(QStringLiteral("SEQ"), FieldType::Integer);
    list.addField(QStringLiteral("BIZOBJ"), FieldType::String, 50);
    list.createDataSet();
    int seq = 1;
    for (const char *biz : {"AR_IV", "SL_IV", "AGENT"})
        list.appendRecord({seq++, QString::fromLatin1(biz)});
    // The list goes into the option file as packet text, because that is where the switch has to
    // find the kinds.
    WriteOption(opt, QStringLiteral("AutoPostList"), QString::fromUtf8(DataPacket::write(list)), QStringLiteral("Memo"));
    for (const char *key : {"AutoReplace-AR_IV", "AutoReplace-SL_IV", "AutoReplace-AGENT", "AutoReplace-PH_PO", "AutoKO-AR_IV"})
        WriteOption(opt, QString::fromLatin1(key), QStringLiteral("T"), QStringLiteral("String"));

    // Opening the popup loads the check marks from the options. It runs first so that the trigger
    // below starts from the stored state, which is off.
    main->PopupMenu4Popup();
    EXPECT_FALSE(main->edAutoReplace->isChecked());
    main->edAutoReplace->trigger(); // toggles to checked
    EXPECT_EQ(ReadOption(opt, QStringLiteral("AutoReplace")), QStringLiteral("T"));
    for (const char *key : {"AutoReplace-AR_IV", "AutoReplace-sl_iv", "AutoReplace-AGENT"})
        EXPECT_EQ(ReadOption(opt, QString::fromLatin1(key)), QString()) << key;
    EXPECT_EQ(ReadOption(opt, QStringLiteral("AutoReplace-PH_PO")), QStringLiteral("T"));
    EXPECT_EQ(ReadOption(opt, QStringLiteral("AutoKO-AR_IV")), QStringLiteral("T"));

    main->PopupMenu4Popup();
    EXPECT_TRUE(main->edAutoReplace->isChecked());
    // The same rule for the second switch: AutoKO-AR_IV survived the first one and goes with this
    // one.
    main->actAutoKO->trigger();
    EXPECT_EQ(ReadOption(opt, QStringLiteral("AutoKO")), QStringLiteral("T"));
    EXPECT_EQ(ReadOption(opt, QStringLiteral("AutoKO-AR_IV")), QString());
}

TEST_F(WindowListTest, SwitchWithoutAutoPostListOnlyStoresTheSwitch)
{
    open();
    // QAction::setChecked emits toggled but not triggered, so this only fixes the starting state.
    // The trigger() that follows flips it to checked.
    main->edAutoReplace->setChecked(false);
    main->edAutoReplace->trigger();
    EXPECT_EQ(ReadOption(main->sOptionPath, QStringLiteral("AutoReplace")), QStringLiteral("T"));
    EXPECT_TRUE(boxes.size() == 1); // only the start-up's login box, no error
}

TEST_F(WindowListTest, SizePresetsPlaceTheWindowByTheWorkArea)
{
    open();
    const QRect full = main->screen()->geometry();
    const QRect work = main->screen()->availableGeometry();
    const struct {
        const char *item;
        // The numbers are the requested size, which need not match the item's name: dxbb800 asks
        // for 850 by 700.
        int width, height;
    } cases[] = {{"dxbb800", 850, 700}, {"dxbb1024", 1024, 768}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        main->findChild<QAction *>(QString::fromLatin1(c.item))->trigger();
        // The expectation is computed from the current screen, so the test fits any display. The
        // last argument is what the frame adds around the client area: a frame of 860 by 735
        // around 850 by 700 would give 10 by 35.
        const QRect expected = WindowGeometry::preset(QSize(c.width, c.height), full, work,
                                                      main->frameGeometry().size() - main->geometry().size());
        // In Qt pos() includes the window frame and size() leaves it out, so the preset's corner
        // is that of the frame and its size that of the client area.
        EXPECT_EQ(main->pos(), expected.topLeft());
        EXPECT_EQ(main->size(), expected.size());
        EXPECT_TRUE(work.contains(main->frameGeometry()));
    }
}

TEST_F(WindowListTest, AHelpPageWithoutAnAddressNamesTheSettingAndItsFile)
{
    open();
    boxes.clear();
    const struct {
        const char *item;
        const char *key;
        const char *variable;
    } cases[] = {
        {"dxbb_UserGuide", "UserGuideUrl", "KX_USER_GUIDE_URL"},
        {"dxbb_XLSTpl", "ExampleTemplatesUrl", "KX_EXAMPLE_TEMPLATES_URL"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        // Cleared for each item, so that a count of one means the box of this click alone.
        boxes.clear();
        main->findChild<QAction *>(QString::fromLatin1(c.item))->trigger();
        ASSERT_EQ(boxes.size(), 1);
        // The key is looked for together with its equals sign, as in UserGuideUrl=, so the box has
        // to show it the way it is written in the file.
        EXPECT_TRUE(boxes.first().contains(QStringLiteral("%1=").arg(QString::fromLatin1(c.key)))) << boxes.first().toStdString();
        EXPECT_TRUE(boxes.first().contains(QStringLiteral("[Installation]")));
        EXPECT_TRUE(boxes.first().contains(tree.commonDir() + QStringLiteral("/Install.ini"))) << boxes.first().toStdString();
        EXPECT_TRUE(boxes.first().contains(QString::fromLatin1(c.variable))) << boxes.first().toStdString();
    }
}
