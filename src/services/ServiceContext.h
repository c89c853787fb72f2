#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class KxServer;
class MemTable;

// What the shared services take from the main window. The services never reach the window
// itself: it hands them its log writer, its Kestrix object, its verify cache and its settings
// through these callbacks, so that tests give their own.
struct ServiceContext
{
    // AddLog(text, kind): kind 0 adds a line that is saved, any other kind overwrites the newest.
    std::function<void(const QString &text, int kind)> addLog;
    // The logged-in Kestrix automation object (BizApp); throws AppError when there is none.
    std::function<KxServer &()> bizApp;
    // The verify cache (cdsCData).
    std::function<MemTable &()> verifyCache;
    // IsClrData: 1 while answers must not come from the verify cache.
    std::function<int()> isClrData;
    // Full path of the option file (sOptionPath).
    std::function<QString()> optionPath;
    // The main window's table that receives the rows of the last query (cdsData); may be empty.
    std::function<MemTable *()> resultTable;
    // Whether the shared settings folder beside the program is usable (the start-up test); empty:
    // asked of the option store for the running program's Common folder.
    std::function<bool()> commonWritable;
    // The clock; tests fix it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // Every FTP transfer gives up when the server does not answer within connectSeconds or a
    // transfer moves no byte for stallSeconds.
    int ftpConnectSeconds = 30;
    int ftpStallSeconds = 60;
    // Whether the program was asked to stop (a stop signal): an FTP fetch then ends where it
    // stands. Empty: never.
    std::function<bool()> stopRequested;

    void log(const QString &text, int kind = 0) const
    {
        if (addLog)
            addLog(text, kind);
    }
};
