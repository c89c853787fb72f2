#include "MainAutoRunHost.h"

#include "TfmMain.h"

#include "AutoPostList.h"
#include "AutoRun.h"
#include "ImportServices.h"
#include "KxServer.h"
#include "StopSignals.h"
#include "WindowFactory.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

QString MainAutoRunHost::sOptionPath() const { return m_main.sOptionPath; }
void MainAutoRunHost::AddLog(const QString &text, int kind) { m_main.AddLog(text, kind); }
void MainAutoRunHost::ShowWait(const std::function<void()> &proc) { m_main.ShowWait(proc); }
void MainAutoRunHost::processEvents() { QCoreApplication::processEvents(); }

void MainAutoRunHost::KillTask() { m_main.KillTask(); }
void MainAutoRunHost::dropBizApp() { m_main.BizApp().reset(); }
void MainAutoRunHost::CheckLogin()
{
    m_main.CheckLogin();
    // A fresh connection may have loaded the database engine, which puts its own handlers in place.
    StopSignals::instance().install();
}
bool MainAutoRunHost::loggedIn() { return m_main.BizApp() && m_main.BizApp()->IsLogin(); }

void MainAutoRunHost::closeChildWindows()
{
    m_main.actCloseAllExecute();
    // The closed windows are freed before the next entry's window is made.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool MainAutoRunHost::settingsWindowOpen() const
{
    for (const WindowList::Item &item : m_main.windowList().items()) {
        if (item.caption == TfmMain::kAutoImportCaption)
            return true;
    }
    return false;
}

void MainAutoRunHost::setHandOver(const QString &caption, const QString &bizType, bool isMaster)
{
    m_main.lCaption = caption;
    m_main.lBizType = bizType;
    m_main.IsMaster = isMaster;
    m_main.ATagType.clear();
}

bool MainAutoRunHost::createWindow(int ftype)
{
    // A type no window takes yet is logged by the run as skipped.
    const std::optional<WindowMenuItem::Window> window = WindowFactory::forAutoPostType(ftype);
    if (!window)
        return false;
    m_main.AddChildWindow(WindowFactory::create(*window, m_main.importHost()));
    return true;
}

ServiceContext MainAutoRunHost::serviceContext() { return m_main.services().context(); }

bool MainAutoRunHost::AAuto() const { return m_main.AAuto(); }
void MainAutoRunHost::setAAuto(bool on) { m_main.setAAuto(on); }
void MainAutoRunHost::sleep(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }
void MainAutoRunHost::quit(int exitCode)
{
    m_main.log().flush();
    // The one line a scheduler's own log keeps of a run that did not complete. A run whose log
    // was lost at its very end did not complete either.
    QString reason = m_main.autoRun().exitReason();
    if (exitCode == AutoRun::Completed && !m_main.log().saveError().isEmpty()) {
        exitCode = AutoRun::Failed;
        reason = m_main.log().saveError();
    }
    if (exitCode != 0)
        std::fprintf(stderr, "%s\n", qPrintable(reason));
    QCoreApplication::exit(exitCode);
}
