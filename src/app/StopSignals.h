#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// TERM and INT as the program's own requests to stop. The embedded database engine installs
// handlers of its own that swallow both, so a scheduler's stop (systemd, timeout, Ctrl+C) would
// leave an unattended run going: install() puts ours back in place after the engine has loaded.
//
// The handler only writes the signal's number into a pipe; the event loop then reports it as
// stopRequested, and the run stops at its next row or entry. A program that does not come back
// to its event loop (a call into the engine that hangs) is ended by a watchdog thread
// graceSeconds after the first signal, or at once at a second signal; both end it with exit code
// 128 + the first signal's number and a line on standard error. Before the watchdog ends it,
// the program's last words (setLastWords) leave their trace: the watchdog's thread calls them
// while the program's own thread may be stuck anywhere, so they must not wait on it.
class StopSignals : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultGraceSeconds = 10;

    static StopSignals &instance();

    // (Re)installs the handlers of TERM and INT; the first call also starts the watchdog.
    void install(int graceSeconds = kDefaultGraceSeconds);
    // Installs them again when something (a database engine loaded since) put its own in place.
    void keepInstalled();

    // Called on the watchdog's thread when the grace time has run out (again false) or a second
    // signal came (again true), with the first signal's number; returns the line for standard
    // error. Empty: a line that names nothing.
    using LastWords = std::function<QString(int signalNumber, bool again)>;
    void setLastWords(LastWords lastWords);

    // Whether a signal came, from any thread and at any time: what must give up a call that
    // does not come back to the event loop (a stalled transfer) asks this.
    static bool received();

    static int exitCodeFor(int signalNumber) { return 128 + signalNumber; }
    static QString nameOf(int signalNumber); // "SIGTERM", "SIGINT"

Q_SIGNALS:
    void stopRequested(int signalNumber);

private:
    StopSignals() = default;
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
