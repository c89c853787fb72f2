/*
 * Carries a stop signal out of the handler along two paths. One pipe wakes a socket notifier in
 * the event loop, where readPipe() emits stopRequested; the other wakes a detached thread that
 * measures the grace time. Nothing calls that thread off again: once a first signal has come, the
 * program must end by itself within the grace time or be ended. g_received likewise keeps the
 * first signal's number for good.
 */
#include "StopSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <mutex>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

int g_loopPipe[2] = {-1, -1};     // to the event loop
int g_watchdogPipe[2] = {-1, -1}; // to the watchdog thread
std::atomic<int> g_grace {StopSignals::kDefaultGraceSeconds};
volatile std::sig_atomic_t g_received = 0;
bool g_installed = false;
std::mutex g_lastWordsMutex;
StopSignals::LastWords g_lastWords;

void writeAll(int fd, const char *text)
{
    const ssize_t ignored = ::write(fd, text, std::strlen(text));
    (void)ignored;
}

// Async-signal-safe: pipes and write only. Every signal reaches the watchdog, which ends the
// program once the grace time after the first has run out, or at a second signal.
void onSignal(int signalNumber)
{
    const char byte = static_cast<char>(signalNumber);
    ssize_t ignored = 0;
    // The event loop hears of the first signal only, while the watchdog gets a byte for each one.
    if (g_received == 0) {
        g_received = signalNumber;
        ignored = ::write(g_loopPipe[1], &byte, 1);
    }
    ignored = ::write(g_watchdogPipe[1], &byte, 1);
    (void)ignored;
}

// Whether a second signal came before the grace time ran out.
bool secondSignalWithin(std::chrono::seconds grace)
{
    const auto until = std::chrono::steady_clock::now() + grace;
    for (;;) {
        // Worked out again in each round, since poll() can return early when a signal interrupts
        // it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd second {g_watchdogPipe[0], POLLIN, 0};
        if (::poll(&second, 1, static_cast<int>(left.count())) > 0)
            return true;
    }
}

void watchdog()
{
    char byte = 0;
    // Sleeps here until the first signal; an interrupted read is tried again.
    while (::read(g_watchdogPipe[0], &byte, 1) != 1) {
    }
    const bool again = secondSignalWithin(std::chrono::seconds(g_grace.load()));
    QString said;
    {
        // Held during the call, so setLastWords({}) waits for a call in progress, and the object
        // behind the callback can be destroyed after it returns.
        std::lock_guard<std::mutex> lock(g_lastWordsMutex);
        if (g_lastWords)
            said = g_lastWords(byte, again);
    }
    if (said.isEmpty())
        said = QStringLiteral("The program did not stop within its grace time after the stop signal; it ends now.");
    // A plain write() followed by _exit() runs no destructors or exit handlers, which might wait
    // for the stuck thread.
    writeAll(STDERR_FILENO, (said + QLatin1Char('\n')).toLocal8Bit().constData());
    ::_exit(StopSignals::exitCodeFor(byte));
}

bool makePipe(int fds[2])
{
    return ::pipe2(fds, O_CLOEXEC) == 0;
}

} // namespace

StopSignals &StopSignals::instance()
{
    static StopSignals stopSignals;
    return stopSignals;
}

QString StopSignals::nameOf(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    default:
        return QStringLiteral("signal %1").arg(signalNumber);
    }
}

void StopSignals::install(int graceSeconds)
{
    g_grace = graceSeconds;
    // Pipes, notifier and thread are made once; later calls only set the grace time and the
    // handlers.
    if (!m_notifier) {
        if (!makePipe(g_loopPipe) || !makePipe(g_watchdogPipe))
            return;
        m_notifier = new QSocketNotifier(g_loopPipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readPipe);
        std::thread(watchdog).detach();
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Calls such as read() resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    g_installed = true;
}

void StopSignals::keepInstalled()
{
    if (!g_installed)
        return;
    for (int signalNumber : {SIGTERM, SIGINT}) {
        struct sigaction current {};
        // Passing no new action only asks for the present handler, so nothing changes while ours
        // is still in place.
        if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler != onSignal) {
            install(g_grace.load());
            return;
        }
    }
}

bool StopSignals::received()
{
    return g_received != 0;
}

void StopSignals::setLastWords(LastWords lastWords)
{
    std::lock_guard<std::mutex> lock(g_lastWordsMutex);
    g_lastWords = std::move(lastWords);
}

void StopSignals::readPipe()
{
    char byte = 0;
    if (::read(g_loopPipe[0], &byte, 1) == 1)
        Q_EMIT stopRequested(byte);
}
