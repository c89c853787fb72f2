#pragma once

#include "AutoRunHost.h"

class TfmMain;

// The main window as the unattended run sees it: its Kestrix connection, log, window list and
// hand-over fields, and the application's end.
class MainAutoRunHost : public AutoRunHost
{
public:
    explicit MainAutoRunHost(TfmMain &main) : m_main(main) {}

    QString sOptionPath() const override;
    void AddLog(const QString &text, int kind = 0) override;
    void ShowWait(const std::function<void()> &proc) override;
    void processEvents() override;

    void KillTask() override;
    void dropBizApp() override;
    void CheckLogin() override;
    bool loggedIn() override;

    void closeChildWindows() override;
    bool settingsWindowOpen() const override;
    void setHandOver(const QString &caption, const QString &bizType, bool isMaster) override;
    bool createWindow(int ftype) override;

    ServiceContext serviceContext() override;

    bool AAuto() const override;
    void setAAuto(bool on) override;
    void sleep(int milliseconds) override;
    void quit(int exitCode) override;

private:
    TfmMain &m_main;
};
