#include "StopSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <mutex>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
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

// Async-signal-safe: pipes, write and _exit only.
void onSignal(int signalNumber)
{
    if (g_received != 0) {
        writeAll(STDERR_FILENO, "A second stop signal: the program ends at once.\n");
        ::_exit(StopSignals::exitCodeFor(signalNumber));
    }
    g_received = signalNumber;
    const char byte = static_cast<char>(signalNumber);
    ssize_t ignored = ::write(g_loopPipe[1], &byte, 1);
    ignored = ::write(g_watchdogPipe[1], &byte, 1);
    (void)ignored;
}

void watchdog()
{
    char byte = 0;
    while (::read(g_watchdogPipe[0], &byte, 1) != 1) {
    }
    std::this_thread::sleep_for(std::chrono::seconds(g_grace.load()));
    QString said;
    {
        std::lock_guard<std::mutex> lock(g_lastWordsMutex);
        if (g_lastWords)
            said = g_lastWords(byte);
    }
    if (said.isEmpty())
        said = QStringLiteral("The program did not stop within its grace time after the stop signal; it ends now.");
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
        if (sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler != onSignal) {
            install(g_grace.load());
            return;
        }
    }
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
