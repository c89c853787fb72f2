/*
 * Forwards each call of an import window to the main window, whose fields, log, window list and
 * ImportServices do the work. Nothing is kept here but the reference, so a getter answers with the
 * value at the moment of the call. The hand-over fields are overwritten when the next menu item
 * opens a window, so a window that still needs its own values later has to copy them.
 */
#include "MainImportHost.h"

#include "TfmMain.h"

#include "ImportServices.h"

#include <QMdiArea>

QString MainImportHost::lCaption() const { return m_main.lCaption; }
QString MainImportHost::lBizType() const { return m_main.lBizType; }
bool MainImportHost::IsMaster() const { return m_main.IsMaster; }
QString MainImportHost::ATagType() const { return m_main.ATagType; }

bool MainImportHost::AAuto() const { return m_main.AAuto(); }
// A borrowed pointer, null while the main window holds no connection object. The unattended run's
// dropBizApp() resets that holder, so fetch the pointer again instead of keeping it.
KxServer *MainImportHost::BizApp() { return m_main.BizApp().get(); }
QString MainImportHost::sOptionPath() const { return m_main.sOptionPath; }
QString MainImportHost::sOthersPath() const { return m_main.sOthersPath; }
int MainImportHost::IsClrData() const { return m_main.IsClrData; }
int MainImportHost::lBuildNo() const { return m_main.lBuildNo(); }
QString MainImportHost::xChar() const { return m_main.services().xChar(); }
int MainImportHost::AJsonRec() const { return m_main.services().AJsonRec(); }

void MainImportHost::AddLog(const QString &text, int kind) { m_main.AddLog(text, kind); }
void MainImportHost::ShowWait(const std::function<void()> &proc) { m_main.ShowWait(proc); }
void MainImportHost::addWindow(const QString &caption, QWidget *window) { m_main.AddWindow(caption, window); }
void MainImportHost::removeWindow(const QWidget *window) { m_main.RemoveWindow(window); }
// Taken from the viewport, because child windows are placed in its coordinates, which start at
// 0,0.
QRect MainImportHost::mdiClientRect() const { return m_main.mdiArea->viewport()->rect(); }

QStringList MainImportHost::GetNewXlsSheet(const QString &fileName, const QString &separator)
{
    return m_main.services().GetNewXlsSheet(fileName, separator);
}

void MainImportHost::GetNewXlsFldDef(const QString &fileName, MemTable &table, int sheetIndex)
{
    m_main.services().GetNewXlsFldDef(fileName, table, sheetIndex);
}

void MainImportHost::GetNewXlsData2(const QString &fileName, MemTable &table, int sheetIndex, int from, int to,
                                    bool limit)
{
    m_main.services().GetNewXlsData2(fileName, table, sheetIndex, from, to, limit);
}

ImportServices &MainImportHost::services() { return m_main.services(); }
