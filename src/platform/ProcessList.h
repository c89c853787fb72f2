#pragma once

#include <QList>
#include <QString>

// One running process as the process list reports it.
struct ProcessEntry
{
    qint64 pid = 0;
    QString exeName;   // file name of the program image, no folder
    QString imagePath; // the whole image path (argv[0] when the image cannot be read)
    qint64 uid = -1;   // the real user id of its owner; -1 when it cannot be read
};

// The running processes of this machine, read from /proc.
namespace ProcessList {

QList<ProcessEntry> snapshot();

// True when the process's file name or whole image path equals name, without regard to case
// and with or without a trailing ".exe" on either side.
bool matches(const ProcessEntry &entry, const QString &name);

// How many running processes match name; the calling process counts itself.
int CountRunningInstances(const QString &name);

// Ends every matching process of the user running the caller, except the caller, at once
// (SIGKILL: a process that is stuck or ignores a polite request must not keep its hold on the
// company database), with no waiting. Processes of other users are never touched, whatever
// rights the caller has. Returns how many were signalled; failures are skipped.
int killByName(const QString &name);

} // namespace ProcessList
