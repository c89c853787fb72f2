/*
 * Keeps one small JSON file per login process and turns those files back into a list of live
 * logins. publish() makes the folder, checks it and writes the file; running() checks the folder
 * again, then each file, then the process behind it, before it takes an entry. The folder is
 * worked out from the environment at each call, so a writer and a reader meet only when both see
 * the same variables. The program name is one value for the whole process, and running() compares
 * against whatever it holds at that moment.
 */
#include "LoginSessions.h"

#include "AppError.h"
#include "TableFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name must keep matching the "login-*.json" pattern that running() lists: process 4711 gives
// login-4711.json.
QString fileOf(qint64 pid)
{
    return QDir(LoginSessions::folder()).filePath(QStringLiteral("login-%1.json").arg(pid));
}

// lstat looks at the entry itself, so a link matches neither a folder nor a plain file. Mode 0755
// passes, 0775 fails on the group's write bit.
bool ownedByUser(const QString &path, mode_t type)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return (info.st_mode & S_IFMT) == type && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString g_programName = QStringLiteral("kestrix");

// A name as the process list compares it: the file name, case-folded, without ".exe".
QString comparable(QString name)
{
    // Folding the case comes first so that ".EXE" is cut as well: "/opt/kx/Kestrix.EXE" becomes
    // "kestrix".
    name = QFileInfo(name).fileName().toCaseFolded();
    if (name.endsWith(QLatin1String(".exe")))
        name.chop(4);
    return name;
}

// The process runs as this user (its /proc entry is ours).
bool alive(qint64 pid)
{
    struct stat info;
    return pid > 0 && ::stat(QFile::encodeName(QStringLiteral("/proc/%1").arg(pid)).constData(), &info) == 0
        && info.st_uid == ::geteuid();
}

// Its program image, or its first argument when the image cannot be read; /proc's "comm" would
// cut a longer name to 15 characters.
bool isKestrix(qint64 pid)
{
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    QString image = QFile::symLinkTarget(proc + QStringLiteral("/exe"));
    // Linux adds " (deleted)" to the link once the program file is replaced or removed under a
    // running process; left on, it would spoil the name comparison.
    image.remove(QRegularExpression(QStringLiteral(" \\(deleted\\)$")));
    if (image.isEmpty()) {
        QFile cmdline(proc + QStringLiteral("/cmdline"));
        if (cmdline.open(QIODevice::ReadOnly))
            image = QString::fromLocal8Bit(cmdline.read(4096).split('\0').value(0));
    }
    return !image.isEmpty() && comparable(image) == comparable(g_programName);
}

// Makes the folder with mode 0700 when it is missing; whoever made it, it must then pass trusted().
void makeFolder(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // mkdir sets the mode as it creates the folder, so it never stands open with wider rights;
    // mkpath makes only the parents.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        throw AppError(QStringLiteral("Cannot make the login session folder %1").arg(path));
}

} // namespace

namespace LoginSessions {

QString folder()
{
    const QString fromEnv = qEnvironmentVariable("KX_KESTRIX_SESSIONS");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A runtime folder that fails the check is passed over for the temporary folder, where the
    // user id in the name keeps users apart.
    if (!runtime.isEmpty() && trusted(runtime))
        return QDir(runtime).filePath(QStringLiteral("kestrix-sessions"));
    return QDir::temp().filePath(QStringLiteral("kestrix-sessions-%1").arg(::geteuid()));
}

bool trusted(const QString &path)
{
    return ownedByUser(path, S_IFDIR);
}

// entry.pid has to be this process's own id, since withdraw() looks for the file under that id.
void publish(const Entry &entry)
{
    const QString dir = folder();
    makeFolder(dir);
    if (!trusted(dir))
        throw AppError(QStringLiteral("The login session folder %1 belongs to another user or others may write to it").arg(dir));
    const QJsonObject o{{QStringLiteral("pid"), entry.pid},
                        {QStringLiteral("dcf"), entry.dcfPath},
                        {QStringLiteral("database"), entry.database},
                        {QStringLiteral("user"), entry.user}};
    TableFile::save(fileOf(entry.pid), QJsonDocument(o).toJson(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void withdraw()
{
    QFile::remove(fileOf(QCoreApplication::applicationPid()));
}

void setProgramName(const QString &name)
{
    g_programName = name.trimmed().isEmpty() ? QStringLiteral("kestrix") : name.trimmed();
}

QString programName()
{
    return g_programName;
}

QList<Entry> running()
{
    QList<Entry> entries;
    const QDir dir(folder());
    // A folder that is missing or fails the check means no logins here, where publish() raises an
    // error.
    if (!trusted(dir.path()))
        return entries;
    const QStringList files = dir.entryList({QStringLiteral("login-*.json")}, QDir::Files, QDir::Time);
    for (const QString &name : files) {
        const QString path = dir.filePath(name);
        if (!ownedByUser(path, S_IFREG))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Text that is no JSON object yields process 0, which alive() refuses, so such a file is
        // removed like one left by a process that ended without withdraw().
        const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
        const qint64 pid = o.value(QStringLiteral("pid")).toInteger();
        if (!alive(pid)) {
            file.remove();
            continue;
        }
        // The system may give an ended login's process id to another program; the name tells them
        // apart.
        if (!isKestrix(pid))
            continue;
        entries.append({pid, o.value(QStringLiteral("dcf")).toString(), o.value(QStringLiteral("database")).toString(),
                        o.value(QStringLiteral("user")).toString()});
    }
    return entries;
}

} // namespace LoginSessions
