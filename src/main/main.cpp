#include "AppTitle.h"
#include "EngineWarnings.h"
#include "DesktopServices.h"
#include "HeadlessStart.h"
#include "LoginSessions.h"
#include "TfmMain.h"
#include "UnattendedLock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <unistd.h>

namespace {

// An unattended run's output is what a scheduler keeps: its own log lines. Qt's notices about the
// platform (offscreen size hints, a missing runtime folder) would only bury them; critical
// messages still reach standard error.
void unattendedMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fputs(qPrintable(message), stderr);
        std::fputc('\n', stderr);
    }
}

// Qt wants a private runtime folder and says so on standard error at every start without one (a
// session started by su, a container, a terminal without a login session): the program gives it
// the per-user folder Qt would fall back on, made private.
void ensureRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QString folder = QDir::temp().filePath(QStringLiteral("runtime-%1").arg(::getuid()));
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return;
    if (QFileInfo(folder).ownerId() != ::getuid())
        return;
    // A Kestrix login started the same way published its session where the folder's absence
    // put it; the program keeps looking there.
    if (qEnvironmentVariableIsEmpty("KX_KESTRIX_SESSIONS"))
        qputenv("KX_KESTRIX_SESSIONS", QFile::encodeName(LoginSessions::folder()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
}

// Without TZ the C library looks at the zone file again at every local time it works out (each
// entry's date of every workbook opened, each log stamp): an unattended run of many small files
// did so thousands of times. Named in TZ, the same file is read once; a run is over long before
// anyone changes the machine's zone.
void pinLocalTimeZone()
{
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QStringLiteral("/etc/localtime")))
        return;
    qputenv("TZ", ":/etc/localtime");
}

} // namespace

// A scheduler may start the unattended run again while the last one still works; the second
// copy then leaves at once so that two runs never post the same files. Of unattended copies
// started together, the one that takes the lock runs.
int main(int argc, char **argv)
{
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const bool autoStart = argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("-Auto");
    UnattendedLock lock;
    if (autoStart) {
        pinLocalTimeZone();
        qInstallMessageHandler(unattendedMessages);
        QString documents = DesktopServices::documentsFolder();
        if (documents.isEmpty())
            documents = QDir::homePath();
        const QString lockPath = UnattendedLock::pathFor(QFileInfo(exe).path(), documents);
        const UnattendedLock::Result taken = lock.tryLock(lockPath);
        if (taken == UnattendedLock::Result::CannotOpen) {
            std::fprintf(stderr, "The lock file %s cannot be made (%s); this unattended run did nothing.\n",
                         qPrintable(lockPath), qPrintable(lock.errorString()));
            return 1;
        }
        if (taken == UnattendedLock::Result::HeldElsewhere || UnattendedLock::interactiveCopies(QFileInfo(exe).fileName()) > 0) {
            std::fputs("Another copy of the program is running; this unattended run did nothing.\n", stderr);
            return 0;
        }
    }

    // A scheduled run has no display: it runs offscreen rather than fail to start.
    HeadlessStart::applyBeforeApplication(argc, argv);
    ensureRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppTitle::title());
    InstallEngineWarnings();
    TfmMain main(StartupContext::fromApplication());
    main.showMaximized();
    return app.exec();
}
