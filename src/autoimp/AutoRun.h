#pragma once

#include <QString>

class AutoRunHost;

// The unattended run of a start with "-Auto": ends any running Kestrix, logs in afresh, fetches
// FTP files when asked, walks the auto post list in SEQ order creating the window of each ticked
// entry, stores LastDate, ends Kestrix and quits. Nothing waits for a click; an error that escapes
// one window's creation is logged and the run goes on with the next entry.
//
// The exit code tells a scheduler what happened: 0 the run completed (whatever single rows or
// files reported in the log), 1 the run, the login, the FTP fetch or the option file failed, or
// an error box was turned into a log line, 2 the auto post list must be reset in the settings
// window, 128 + the signal's number when TERM or INT stopped it. With the settings window open
// the program stays open. The run's last log line says how it ended; exitReason() says why a run
// ended with a code other than 0, naming the file concerned.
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

    // An error box of the run, turned into a log line: the run goes on but has failed.
    void noteFailure(const QString &line);
    // A signal (or whatever by names) asks the run to stop: it takes no further entry and ends
    // with exitCode; reason is what standard error then says (by and the option file when empty).
    // Asked for before the run begins, it stops the run before its first entry.
    void requestStop(const QString &by, int exitCode, const QString &reason = QString());
    bool stopRequested() const { return m_stopCode != 0; }

    bool running() const { return m_running; }
    int exitCode() const { return m_exitCode; }
    QString exitReason() const { return m_reason; }

    static const QString kBanner;            // 90 equals signs
    static const QString kListOutdatedLine;  // "Error : Auto Post List Had update. ..."
    static const QString kNotLoggedInLine;   // why a run without a login imported nothing
    static QString endLine(int exitCode);    // the run's last log line

private:
    void fetchFtp();
    void fail(const QString &reason);
    void end(int exitCode);
    void log(const QString &text);
    bool optionFileReadable();

    AutoRunHost &m_host;
    bool m_running = false;
    int m_exitCode = Completed;
    QString m_reason;
    int m_stopCode = 0;
    QString m_stopBy;
    QString m_stopReason;
};
