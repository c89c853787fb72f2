/*
 * Drives the Auto Import settings window from the main window's File menu, from its place in the
 * menu through its entry in the window list to its release on closing. A second test checks that a
 * start without -Auto does not begin the unattended run. Both get the main window from open() of
 * MainWindowFixture; the first also checks boxes for messages shown on the way.
 */
#include "MainWindowFixture.h"

#include "TfmAutoImp.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

namespace {

class AutoImpMenuTest : public MainWindowFixture
{
protected:
    QStringList listCaptions() const
    {
        QStringList out;
        for (const WindowList::Item &item : main->windowList().items())
            out << item.caption;
        return out;
    }
};

} // namespace

TEST_F(AutoImpMenuTest, FileMenuOpensTheSettingsWindowListedUnderItsCaption)
{
    TfmMain &w = open();
    boxes.clear();
    const QList<QAction *> items = w.subMenu(QStringLiteral("File1"))->actions();
    ASSERT_GE(items.size(), 3);
    QAction *item = items.at(0);
    EXPECT_EQ(item->objectName(), QStringLiteral("dxbb_Auto"));
    EXPECT_EQ(item->text(), QStringLiteral("Auto Import Settings..."));
    EXPECT_TRUE(items.at(1)->isSeparator());
    EXPECT_EQ(items.at(2)->objectName(), QStringLiteral("dxbb_CloseAll"));

    // Set to true first, so the check after the trigger shows that the menu action itself sets it
    // to false.
    w.IsMaster = true;
    item->trigger();
    EXPECT_FALSE(w.IsMaster);
    EXPECT_EQ(w.lCaption, TfmMain::kAutoImportCaption);
    ASSERT_EQ(w.windowList().count(), 1) << listCaptions().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w.windowList().at(0).caption, QStringLiteral("Auto Import Settings..."));
    // A QPointer turns null when its object is destroyed, which tells a freed window from one that
    // is merely hidden.
    QPointer<TfmAutoImp> settings = qobject_cast<TfmAutoImp *>(w.windowList().at(0).window);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("Auto Import Settings..."));
    EXPECT_TRUE(w.mdiArea->subWindowList().contains(qobject_cast<QMdiSubWindow *>(settings->parentWidget())));

    // "&Close All..." leaves it open; closing it frees it and takes it off the list.
    auto *other = new QLabel(QStringLiteral("other"));
    other->setWindowTitle(QStringLiteral("Maintain Agent..."));
    w.AddChildWindow(other);
    w.actCloseAllExecute();
    // Deferred deletions wait for an event loop, and none runs here, so they are delivered by hand
    // before the list is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(listCaptions(), QStringList{QStringLiteral("Auto Import Settings...")});
    ASSERT_TRUE(settings);
    settings->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(settings);
    EXPECT_EQ(w.windowList().count(), 0);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
}

TEST_F(AutoImpMenuTest, AnInteractiveStartNeverRunsUnattended)
{
    TfmMain &w = open();
    w.show();
    QCoreApplication::processEvents();
    w.FormActivate();
    EXPECT_FALSE(w.log().text().contains(QStringLiteral("Import Program Started...")));
    EXPECT_FALSE(w.log().text().contains(QStringLiteral("Kill Running Kestrix")));
}
