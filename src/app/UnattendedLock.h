#pragma once

#include <QString>

// Which of several unattended starts runs. Counting running copies alone let two copies started
// at the same moment each count the other and both leave; the first copy to take this lock (an
// advisory lock on a file beside the option file) runs, every other unattended copy leaves. The
// lock lasts as long as the process: the kernel lets it go however the process ends.
class UnattendedLock
{
public:
    UnattendedLock() = default;
    ~UnattendedLock();
    UnattendedLock(const UnattendedLock &) = delete;
    UnattendedLock &operator=(const UnattendedLock &) = delete;

    enum class Result { Taken, HeldElsewhere, CannotOpen };
    // Takes the lock without waiting. The file is made when missing and never removed.
    Result tryLock(const QString &path);
    QString errorString() const { return m_error; } // why CannotOpen
    bool locked() const { return m_fd >= 0; }

    // The lock file beside the option file this installation uses: the shared settings folder
    // when it can be written, else the per-user one (made when missing).
    static QString pathFor(const QString &programDir, const QString &documentsDir);

    // Copies of the program called name that run interactively (their first argument is not
    // "-Auto"); this process is not counted. Unattended copies settle among themselves through
    // the lock.
    static int interactiveCopies(const QString &name);

private:
    int m_fd = -1;
    QString m_error;
};
