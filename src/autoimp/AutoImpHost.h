#pragma once

#include "ServiceContext.h"

#include <QString>

#include <functional>

class QWidget;

// What the auto-import settings window takes from the main window. The main window implements
// it; tests give a small host of their own.
class AutoImpHost
{
public:
    virtual ~AutoImpHost() = default;

    virtual QString lCaption() const = 0;     // "Auto Import Settings..." from the menu item
    virtual QString sOptionPath() const = 0;  // the option file
    virtual QString programDir() const = 0;   // the folder dialogs start beside the program
    // The main window's log: kind 0 adds a saved line, any other kind overwrites the newest.
    virtual void AddLog(const QString &text, int kind = 0) = 0;
    // Runs proc at once under the wait cursor and logs the elapsed time; errors pass on.
    virtual void ShowWait(const std::function<void()> &proc) = 0;
    virtual void addWindow(const QString &caption, QWidget *window) = 0;
    virtual void removeWindow(const QWidget *window) = 0;
    // What the FTP fetch and the CSV export need of the main window (log, Kestrix, option file).
    virtual ServiceContext serviceContext() = 0;
};
