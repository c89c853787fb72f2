#pragma once

#include <QList>
#include <QString>

// The logins that running `kestrix login` processes hold. Each writes a small file naming its
// process and the database; a server in another process that was never logged in itself may take
// such a login (what an interactive start relies on). The files live in a folder only the user
// can write: the user's runtime folder, or a folder of the temporary folder made with mode 0700;
// a folder owned by someone else, or writable by others, is never trusted.
//
// A login counts while its process is alive, runs as this user and is the Kestrix program: the
// program of the name the installation configures (the one KillTask ends), "kestrix" unless
// told otherwise. A file of a live process of another name is left alone, not taken.
namespace LoginSessions {

struct Entry
{
    qint64 pid = 0;
    QString dcfPath;
    QString database;
    QString user;
};

// env KX_KESTRIX_SESSIONS, else "kestrix-sessions" in XDG_RUNTIME_DIR, else
// "kestrix-sessions-<uid>" in the temporary folder.
QString folder();

// Whether path is a directory (not a link) owned by this user and writable by no one else.
bool trusted(const QString &path);

void publish(const Entry &entry); // for this process; raises AppError when the folder is not trusted
void withdraw();                  // this process's file
QList<Entry> running();           // the live logins of this user's Kestrix processes, newest first

// The Kestrix program's name: its file name or whole path, without regard to case, with or
// without ".exe"; empty: "kestrix".
void setProgramName(const QString &name);
QString programName();

} // namespace LoginSessions
