/*
 * Settles which unattended start may run by means of flock on a shared file. pathFor picks the
 * file, tryLock opens it and keeps the descriptor in m_fd, and the destructor closes that
 * descriptor, which gives the lock up. interactiveCopies is the separate count of copies without
 * -Auto, taken from a process snapshot and /proc.
 */
#include "UnattendedLock.h"

#include "ProcessList.h"
#include "SettingsFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kLockName = QStringLiteral("ProjOptions.lock");

// A copy that has ended meanwhile (no command line to read, or a zombie's empty one) is none: an
// unattended copy turned away a moment ago must not turn away the one that runs.
bool runsInteractively(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray commandLine = file.readAll();
    if (commandLine.isEmpty())
        return false;
    // Each argument ends in a NUL, so "prog\0-Auto\0" splits into "prog", "-Auto" and an empty
    // tail; index 1 is the first real argument.
    const QList<QByteArray> arguments = commandLine.split('\0');
    return !(arguments.size() > 1 && arguments.at(1) == "-Auto");
}

} // namespace

UnattendedLock::~UnattendedLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

UnattendedLock::Result UnattendedLock::tryLock(const QString &path)
{
    // A second open of the same file would conflict with our own flock, so a holder answers at
    // once.
    if (m_fd >= 0)
        return Result::Taken;
    // O_CLOEXEC keeps child programs from inheriting the descriptor, which would hold the lock
    // after this process has ended.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return Result::CannotOpen;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Result::HeldElsewhere;
    }
    m_fd = fd;
    return Result::Taken;
}

QString UnattendedLock::pathFor(const QString &programDir, const QString &documentsDir)
{
    const QFileInfo shared(QFileInfo(SettingsFolders::sharedOptionPath(programDir)).path());
    if (shared.isDir() && shared.isWritable())
        return QDir(shared.filePath()).filePath(kLockName);
    const QString perUser = SettingsFolders::perUserBase(documentsDir) + QStringLiteral("/Common");
    QDir().mkpath(perUser);
    return QDir(perUser).filePath(kLockName);
}

int UnattendedLock::interactiveCopies(const QString &name)
{
    const qint64 self = QCoreApplication::applicationPid();
    int count = 0;
    for (const ProcessEntry &entry : ProcessList::snapshot()) {
        if (entry.pid != self && ProcessList::matches(entry, name) && runsInteractively(entry.pid))
            ++count;
    }
    return count;
}
