#include "LoginSessions.h"

#include "TableFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString fileOf(qint64 pid)
{
    return QDir(LoginSessions::folder()).filePath(QStringLiteral("login-%1.json").arg(pid));
}

// A login counts only while its process is alive and still the kestrix program.
bool alive(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return false;
    return comm.readAll().trimmed() == "kestrix";
}

} // namespace

namespace LoginSessions {

QString folder()
{
    const QString fromEnv = qEnvironmentVariable("KX_KESTRIX_SESSIONS");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString user = qEnvironmentVariable("USER", QStringLiteral("user"));
    return QDir::temp().filePath(QStringLiteral("kestrix-sessions-") + user);
}

void publish(const Entry &entry)
{
    QDir().mkpath(folder());
    const QJsonObject o{{QStringLiteral("pid"), entry.pid},
                        {QStringLiteral("dcf"), entry.dcfPath},
                        {QStringLiteral("database"), entry.database},
                        {QStringLiteral("user"), entry.user}};
    TableFile::save(fileOf(entry.pid), QJsonDocument(o).toJson());
}

void withdraw()
{
    QFile::remove(fileOf(QCoreApplication::applicationPid()));
}

bool running(Entry *entry)
{
    const QDir dir(folder());
    const QStringList files = dir.entryList({QStringLiteral("login-*.json")}, QDir::Files, QDir::Time);
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
        const qint64 pid = o.value(QStringLiteral("pid")).toInteger();
        if (!alive(pid)) {
            file.remove();
            continue;
        }
        if (entry)
            *entry = {pid, o.value(QStringLiteral("dcf")).toString(), o.value(QStringLiteral("database")).toString(),
                      o.value(QStringLiteral("user")).toString()};
        return true;
    }
    return false;
}

} // namespace LoginSessions
