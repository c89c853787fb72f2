#pragma once

#include <QObject>

class QSocketNotifier;

// TERM and INT as the program's own requests to stop. The embedded database engine installs
// handlers of its own that swallow both, so a scheduler's stop (systemd, timeout, Ctrl+C) would
// leave an unattended run going: install() puts ours back in place after the engine has loaded.
//
// The handler only writes the signal's number into a pipe; the event loop then reports it as
// stopRequested, and the run stops at its next row or entry. A program that does not come back
// to its event loop (a call into the engine that hangs) is ended by a watchdog thread
// graceSeconds after the first signal, and a second signal ends it at once; both end it with
// exit code 128 + the signal's number and a line on standard error.
class StopSignals : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultGraceSeconds = 10;

    static StopSignals &instance();

    // (Re)installs the handlers of TERM and INT; the first call also starts the watchdog.
    void install(int graceSeconds = kDefaultGraceSeconds);

    static int exitCodeFor(int signalNumber) { return 128 + signalNumber; }
    static QString nameOf(int signalNumber); // "SIGTERM", "SIGINT"

Q_SIGNALS:
    void stopRequested(int signalNumber);

private:
    StopSignals() = default;
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
