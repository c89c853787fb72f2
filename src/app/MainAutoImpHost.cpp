/*
 * Hands each call of the auto-import settings window on to the main window and holds no copies, so
 * a caption or path changed there shows at the next call.
 */
#include "MainAutoImpHost.h"

#include "TfmMain.h"

#include "ImportServices.h"

QString MainAutoImpHost::lCaption() const { return m_main.lCaption; }
QString MainAutoImpHost::sOptionPath() const { return m_main.sOptionPath; }
QString MainAutoImpHost::programDir() const { return m_main.programDir(); }
void MainAutoImpHost::AddLog(const QString &text, int kind) { m_main.AddLog(text, kind); }
void MainAutoImpHost::ShowWait(const std::function<void()> &proc) { m_main.ShowWait(proc); }
void MainAutoImpHost::addWindow(const QString &caption, QWidget *window) { m_main.AddWindow(caption, window); }
void MainAutoImpHost::removeWindow(const QWidget *window) { m_main.RemoveWindow(window); }
// The context is asked for anew each time.
ServiceContext MainAutoImpHost::serviceContext() { return m_main.services().context(); }
