#pragma once

#include "ServiceContext.h"

#include <QString>

#include <functional>

// What the unattended run takes from the main window. The main window implements it; tests give
// a small real host that creates real import windows over a stand-in company.
class AutoRunHost
{
public:
    virtual ~AutoRunHost() = default;

    virtual QString sOptionPath() const = 0;
    virtual void AddLog(const QString &text, int kind = 0) = 0; // the main log, saved lines for 0
    // Runs proc at once under the wait cursor and logs the elapsed time; errors pass on.
    virtual void ShowWait(const std::function<void()> &proc) = 0;
    virtual void processEvents() = 0;

    // --- the Kestrix connection ---
    virtual void KillTask() = 0;   // ends every running Kestrix
    virtual void dropBizApp() = 0; // BizApp := Null
    // Connects afresh and, as the start was unattended, logs in with the stored login; logs and
    // swallows its own errors.
    virtual void CheckLogin() = 0;
    virtual bool loggedIn() = 0;   // whether Kestrix reports a login now

    // --- windows ---
    // "&Close All...": every child window except "Auto Import Settings...", freed before it returns.
    virtual void closeChildWindows() = 0;
    virtual bool settingsWindowOpen() const = 0; // "Auto Import Settings..." is in the window list
    // Stores the hand-over fields the next import window reads when it is created.
    virtual void setHandOver(const QString &caption, const QString &bizType, bool isMaster) = 0;
    // Creates and shows the import window of the window type (its unattended import runs while it
    // is shown). False when this program has no window of that type (yet).
    virtual bool createWindow(int ftype) = 0;

    // --- the FTP fetch ---
    virtual ServiceContext serviceContext() = 0;

    // --- the end ---
    virtual bool AAuto() const = 0;
    virtual void setAAuto(bool on) = 0;
    virtual void sleep(int milliseconds) = 0; // the pause that lets the ended Kestrix go
    virtual void quit(int exitCode) = 0;      // asks the application to end with this code
};
