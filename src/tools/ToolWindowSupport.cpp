#include "ToolWindowSupport.h"

#include "FileDialogs.h"
#include "ImportHost.h"
#include "TextUtils.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace ToolWindowSupport {

namespace {

// The system-menu command of "Open Selected File...", as the import windows number it.
constexpr int kOpenSelectedFileCommand = 544594;
constexpr const char *kWatched = "kxKeepsClientArea";

class MaximiseWatch : public QObject
{
public:
    MaximiseWatch(ImportHost &host, QMdiSubWindow *frame)
        : QObject(frame)
        , m_host(host)
        , m_frame(frame)
    {
        frame->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_frame && event->type() == QEvent::WindowStateChange && m_frame->isMaximized())
            QTimer::singleShot(0, this, [this] { fit(); });
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        const QRect area = m_host.mdiClientRect();
        if (area.isEmpty())
            return;
        if (m_frame->isMaximized())
            m_frame->showNormal();
        if (m_frame->geometry() != area)
            m_frame->setGeometry(area);
    }

    ImportHost &m_host;
    QMdiSubWindow *m_frame;
};

} // namespace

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
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(caption);
    window->setMinimumSize(800, 480);
    host.addWindow(caption, window);
}

void keepMaximisedInClientArea(ImportHost &host, QWidget *window)
{
    auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    if (!frame || frame->property(kWatched).toBool())
        return;
    frame->setProperty(kWatched, true);
    new MaximiseWatch(host, frame);
}

void addOpenSelectedFile(QWidget *window, const std::function<void()> &open)
{
    auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    if (!frame || !frame->systemMenu())
        return;
    QMenu *menu = frame->systemMenu();
    for (const QAction *action : menu->actions()) {
        if (action->data().toInt() == kOpenSelectedFileCommand)
            return;
    }
    menu->addSeparator();
    QAction *item = menu->addAction(QStringLiteral("Open Selected File..."));
    item->setData(kOpenSelectedFileCommand);
    QObject::connect(item, &QAction::triggered, window, open);
}

} // namespace ToolWindowSupport
