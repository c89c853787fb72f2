/*
 * Starts real child processes and checks how ProcessList lists, counts and kills them by name. The
 * children are copies of the system's sleep program under a random name, so counts can be exact
 * whatever else runs on the machine. Tests start them through OwnProcess, call ProcessList with
 * variants of the name, then look at the return value and at the QProcess objects to see who
 * survived.
 */
#include "ProcessList.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A harmless process of the test's own under a name nobody else uses.
class OwnProcess
{
public:
    OwnProcess()
    {
        // Seven characters of prefix plus eight of the id make 15, the longest process name the
        // Linux kernel keeps uncut. A longer prefix would risk a truncated name wherever that
        // short form is compared.
        m_name = QStringLiteral("kxproc-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        m_path = m_dir.filePath(m_name);
        QFile::copy(QStringLiteral("/bin/sleep"), m_path);
        QFile::setPermissions(m_path, QFile::permissions(m_path) | QFileDevice::ExeOwner);
    }
    // Ends and reaps the children in the body, before the members are destroyed, so the temporary
    // folder holding their executable is removed last.
    ~OwnProcess()
    {
        for (QProcess *p : m_processes) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
    }
    // asUser: a user id to run it as (the caller must be root), -1 for the caller's own.
    QProcess *start(int asUser = -1)
    {
        auto *p = new QProcess;
        if (asUser >= 0) {
            const QFileDevice::Permissions everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
            // A temporary folder is open to its owner alone, so another user could not reach the
            // executable without this.
            QFile::setPermissions(m_dir.path(), everyone);
            QFile::setPermissions(m_path, everyone);
            // Runs in the child between fork and exec. The group has to change first, because
            // after setuid() the process no longer has the right to change it. If either call
            // fails the child exits rather than run on as root.
            p->setChildProcessModifier([asUser] {
                if (::setgid(gid_t(asUser)) != 0 || ::setuid(uid_t(asUser)) != 0)
                    ::_exit(127);
            });
        }
        p->start(m_path, {QStringLiteral("60")});
        p->waitForStarted(5000);
        m_processes.append(p);
        return p;
    }
    QString name() const { return m_name; }
    QString path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_name;
    QString m_path;
    QList<QProcess *> m_processes;
};

// Polls up to 100 times with 50 ms pauses, about 5 seconds in all, because processes appear and
// vanish with some delay. Returns false if the count is never reached.
bool waitUntilCount(const QString &name, int count)
{
    for (int i = 0; i < 100; ++i) {
        if (ProcessList::CountRunningInstances(name) == count)
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace

TEST(ProcessList, SnapshotHoldsTheTestItself)
{
    const QList<ProcessEntry> list = ProcessList::snapshot();
    const qint64 self = QCoreApplication::applicationPid();
    auto it = std::find_if(list.begin(), list.end(), [&](const ProcessEntry &e) { return e.pid == self; });
    // Has to be an ASSERT: going on would dereference the end iterator.
    ASSERT_NE(it, list.end());
    EXPECT_EQ(it->imagePath, QCoreApplication::applicationFilePath());
    EXPECT_EQ(it->exeName, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

TEST(ProcessList, CountsByNameWithoutRegardToCaseAndExe)
{
    OwnProcess own;
    EXPECT_EQ(ProcessList::CountRunningInstances(own.name()), 0);
    own.start();
    own.start();
    const struct {
        const char *label;
        QString name;
    } cases[] = {
        {"as is", own.name()},
        {"upper case", own.name().toUpper()},
        {"with .exe", own.name() + QStringLiteral(".exe")},
        {"with .EXE upper", own.name().toUpper() + QStringLiteral(".EXE")},
        {"whole image path", own.path()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ProcessList::CountRunningInstances(c.name), 2);
    }
    // A name one character short must not match, so the comparison covers the whole name and not a
    // prefix. An empty name counts nothing.
    EXPECT_EQ(ProcessList::CountRunningInstances(own.name().left(own.name().size() - 1)), 0);
    EXPECT_EQ(ProcessList::CountRunningInstances(QString()), 0);
}

TEST(ProcessList, CountsTheCallerItself)
{
    // At least one, not exactly one, since another run of the same test program may be active.
    EXPECT_GE(ProcessList::CountRunningInstances(QFileInfo(QCoreApplication::applicationFilePath()).fileName()), 1);
}

TEST(ProcessList, KillByNameEndsOnlyMatchingProcesses)
{
    OwnProcess target;
    OwnProcess bystander;
    QProcess *a = target.start();
    QProcess *b = target.start();
    QProcess *other = bystander.start();

    // The result is the number of processes ended, and the name follows the same case and .exe
    // rules as counting.
    EXPECT_EQ(ProcessList::killByName(target.name().toUpper() + QStringLiteral(".exe")), 2);
    EXPECT_TRUE(a->waitForFinished(5000));
    EXPECT_TRUE(b->waitForFinished(5000));
    EXPECT_TRUE(waitUntilCount(target.name(), 0));
    EXPECT_EQ(other->state(), QProcess::Running);
    EXPECT_EQ(ProcessList::CountRunningInstances(bystander.name()), 1);
}

// A Kestrix run of another user on the same machine (a `kestrix sql` beside the import) is none
// of the caller's business, even when the caller could end it.
TEST(ProcessList, KillByNameLeavesOtherUsersProcessesAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting a process of another user needs root";
    const int nobody = 65534;
    OwnProcess target;
    QProcess *mine = target.start();
    QProcess *theirs = target.start(nobody);
    // Counting includes other users' processes, while the kill below must not.
    ASSERT_TRUE(waitUntilCount(target.name(), 2));
    const QList<ProcessEntry> list = ProcessList::snapshot();
    const auto entry = std::find_if(list.begin(), list.end(), [&](const ProcessEntry &e) { return e.pid == theirs->processId(); });
    ASSERT_NE(entry, list.end());
    // Confirms the user switch took effect, as otherwise the survival checked below would prove
    // nothing.
    EXPECT_EQ(entry->uid, nobody);

    EXPECT_EQ(ProcessList::killByName(target.name()), 1);
    EXPECT_TRUE(mine->waitForFinished(5000));
    // Waits half a second for an exit that must not come, so false is the good result here.
    EXPECT_FALSE(theirs->waitForFinished(500));
    EXPECT_EQ(theirs->state(), QProcess::Running);
}

TEST(ProcessList, KillByNameWithNothingRunningSignalsNothing)
{
    OwnProcess unused;
    EXPECT_EQ(ProcessList::killByName(unused.name()), 0);
}

TEST(ProcessList, KillByNameNeverEndsTheCaller)
{
    // The caller's own name does match, as the counting test shows, yet the result is 0 because
    // its own process is left out.
    EXPECT_EQ(ProcessList::killByName(QFileInfo(QCoreApplication::applicationFilePath()).fileName()), 0);
}
