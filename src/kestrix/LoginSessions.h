#pragma once

#include <QString>

// The logins that running `kestrix login` processes hold. Each writes a small file naming its
// process and the database; a server in another process that was never logged in itself takes
// the first such login whose process still runs (what an interactive start relies on).
namespace LoginSessions {

struct Entry
{
    qint64 pid = 0;
    QString dcfPath;
    QString database;
    QString user;
};

QString folder(); // env KX_KESTRIX_SESSIONS, or a per-user folder under the temporary folder

void publish(const Entry &entry);   // for this process
void withdraw();                    // this process's file
bool running(Entry *entry);         // the first live login, if any

} // namespace LoginSessions
