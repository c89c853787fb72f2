#pragma once

#include <QString>

class AutoRunHost;

// The unattended run of a start with "-Auto": ends any running Kestrix, logs in afresh, fetches
// FTP files when asked, walks the auto post list in SEQ order creating the window of each ticked
// entry, stores LastDate, ends Kestrix and quits. Nothing waits for a click; an error that escapes
// one window's creation is logged and the run goes on with the next entry.
//
// The exit code tells a scheduler what happened: 0 the run completed (whatever single rows or
// files reported in the log), 1 the run, the login or the FTP fetch failed, 2 the auto post list
// must be reset in the settings window. With the settings window open the program stays open.
class AutoRun
{
public:
    enum ExitCode { Completed = 0, Failed = 1, ListOutdated = 2 };

    explicit AutoRun(AutoRunHost &host);

    // The main window's activation while the start was unattended. Does nothing while AAuto is
    // off, and nothing while a run is already going (activations delivered during posting).
    void FormActivate();

    // The run itself; errors that its steps do not catch pass on.
    void AutoExe();

    bool running() const { return m_running; }
    int exitCode() const { return m_exitCode; }

    static const QString kBanner;            // 90 equals signs
    static const QString kListOutdatedLine;  // "Error : Auto Post List Had update. ..."
    static const QString kNotLoggedInLine;   // why a run without a login imported nothing

private:
    void fetchFtp();
    void end(int exitCode);
    void log(const QString &text);

    AutoRunHost &m_host;
    bool m_running = false;
    int m_exitCode = Completed;
};
