/*
 * Supplies tool windows with prompts, captions, a file button and their ties to the main window,
 * as free functions that keep no state of their own. What a window needs later is handed back to
 * it or attached to its widgets. The frame functions look for the MDI frame in the window's
 * parent, so they belong after the window has been placed in one.
 */
#include "ToolWindowSupport.h"

#include "FileDialogs.h"
#include "ImportHost.h"
#include "MdiChildFit.h"
#include "TextUtils.h"

#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

namespace ToolWindowSupport {

namespace {

// The system-menu command of "Open Selected File...", as the import windows number it.
constexpr int kOpenSelectedFileCommand = 544594;

} // namespace

// The functions hold the bare owner pointer, so they must not be called after the owner is gone.
Prompts dialogPrompts(QWidget *owner)
{
    Prompts prompts;
    prompts.openFile = [owner](const QString &title, const QString &filter, const QString &) {
        return FileDialogs::openFileName(owner, title, filter, QStringLiteral("."));
    };
    prompts.saveFile = [owner](const QString &title, const QString &filter, const QString &extension) {
        return FileDialogs::saveFileName(owner, title, filter, extension, QStringLiteral("."));
    };
    prompts.input = [owner](const QString &title, const QString &label, const QString &initial) {
        return FileDialogs::askText(owner, title, label, initial);
    };
    return prompts;
}

QToolButton *getFileButton(QWidget *owner, QAction *&getFile2)
{
    auto *button = new QToolButton(owner);
    button->setObjectName(QStringLiteral("btnGetFile"));
    button->setText(QStringLiteral("&1. Get File"));
    // The button itself still clicks as usual; only its arrow opens the menu.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    auto *menu = new QMenu(button);
    getFile2 = menu->addAction(QStringLiteral("Get File 2..."));
    getFile2->setObjectName(QStringLiteral("actGetFile2"));
    button->setMenu(menu);
    return button;
}

QString fileCaption(const QString &caption, const QString &fileName)
{
    return ShortenText(caption + QStringLiteral(" - ") + fileName, 200);
}

void registerWindow(ImportHost &host, QWidget *window, const QString &caption)
{
    // The window must be created with new, and pointers to it are invalid once it has closed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(caption);
    window->setMinimumSize(800, 480);
    host.addWindow(caption, window);
}

void keepMaximisedInClientArea(QWidget *window)
{
    MdiChildFit::keepMaximisedInClientArea(qobject_cast<QMdiSubWindow *>(window->parentWidget()));
}

void addOpenSelectedFile(QWidget *window, const std::function<void()> &open)
{
    auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    if (!frame || !frame->systemMenu())
        return;
    QMenu *menu = frame->systemMenu();
    for (const QAction *action : menu->actions()) {
        // Entries without data yield 0 and so do not match; a match means an earlier call already
        // added the item.
        if (action->data().toInt() == kOpenSelectedFileCommand)
            return;
    }
    menu->addSeparator();
    QAction *item = menu->addAction(QStringLiteral("Open Selected File..."));
    item->setData(kOpenSelectedFileCommand);
    // With the window as context, the connection ends when the window is destroyed, even if the
    // menu lives on.
    QObject::connect(item, &QAction::triggered, window, open);
}

} // namespace ToolWindowSupport
