/*
 * Walks the numbered folders of /proc to describe the running processes, then counts or kills
 * those that fit a name. Both operations take a fresh snapshot and put its entries through the
 * same name test, so they agree on what a match is. A snapshot is a moment's picture: a process
 * may start or end while it is being read or used.
 */
#include "ProcessList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QLatin1String kDeletedSuffix(" (deleted)");

// Both sides of a comparison pass through here: "Tool.exe" and "tool" both become "TOOL".
// Upper-casing comes first, so one test covers each spelling of the ending.
QString normalisedName(QString name)
{
    name = name.toUpper();
    if (name.endsWith(QLatin1String(".EXE")))
        name.chop(4);
    return name;
}

// /proc/<pid>/exe is readable only for our own processes; argv[0] stands in for the others.
QString imagePathOf(const QString &procDir)
{
    QString path = QFile::symLinkTarget(procDir + QLatin1String("/exe"));
    // Linux adds this suffix to the link once the program file is removed or replaced. Without the
    // cut, a process still running after an update would no longer match its name.
    if (path.endsWith(kDeletedSuffix))
        path.chop(kDeletedSuffix.size());
    if (!path.isEmpty())
        return path;
    QFile cmdline(procDir + QLatin1String("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        // Arguments are separated by NUL bytes, so the text before the first one is argv[0].
        const QByteArray raw = cmdline.read(4096);
        const QByteArray first = raw.left(raw.indexOf('\0'));
        if (!first.isEmpty())
            return QString::fromLocal8Bit(first);
    }
    QFile comm(procDir + QLatin1String("/comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readAll()).trimmed();
    return QString();
}

// The real user id from /proc/<pid>/status ("Uid:" real, effective, saved, file system).
qint64 ownerOf(const QString &procDir)
{
    QFile status(procDir + QLatin1String("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of 0, so the whole text is read rather than up to "the end".
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("Uid:")) {
            bool ok = false;
            // A tab follows "Uid:" and separates the numbers; simplified() turns tabs into single
            // spaces. "Uid:\t1000\t1001\t1001\t1001" thus gives 1000.
            const qint64 uid = line.mid(4).simplified().split(' ').value(0).toLongLong(&ok);
            return ok ? uid : -1;
        }
    }
    return -1;
}

} // namespace

namespace ProcessList {

QList<ProcessEntry> snapshot()
{
    QList<ProcessEntry> result;
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        // Process folders have plain numbers as names; others, such as "sys", are passed over.
        if (!ok)
            continue;
        const QString image = imagePathOf(proc.filePath(entry));
        if (image.isEmpty())
            continue; // kernel threads and processes that ended meanwhile
        result.append({pid, QFileInfo(image).fileName(), image, ownerOf(proc.filePath(entry))});
    }
    return result;
}

bool matches(const ProcessEntry &entry, const QString &name)
{
    const QString wanted = normalisedName(name);
    // A blank name, or ".exe" alone, comes down to nothing and matches no process.
    if (wanted.isEmpty())
        return false;
    return normalisedName(entry.exeName) == wanted || normalisedName(entry.imagePath) == wanted;
}

int CountRunningInstances(const QString &name)
{
    int count = 0;
    const QList<ProcessEntry> list = snapshot();
    for (const ProcessEntry &entry : list) {
        if (matches(entry, name))
            ++count;
    }
    return count;
}

int killByName(const QString &name)
{
    const qint64 self = QCoreApplication::applicationPid();
    const qint64 user = qint64(::getuid());
    int count = 0;
    const QList<ProcessEntry> list = snapshot();
    for (const ProcessEntry &entry : list) {
        // An unreadable owner is -1, which never equals the unsigned user id widened to 64 bits,
        // so such a process is left alone.
        if (entry.pid == self || entry.uid != user || !matches(entry, name))
            continue;
        if (::kill(static_cast<pid_t>(entry.pid), SIGKILL) == 0)
            ++count;
    }
    return count;
}

} // namespace ProcessList
