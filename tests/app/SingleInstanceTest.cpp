#include "OptionStore.h"
#include "ProcessList.h"
#include "ProgramTree.h"
#include "TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The real program copied into a temporary program tree under a name of its own, so that
// copies started by other tests never count as running copies here.
class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString built = TestPaths::binaryDir() + QStringLiteral("/src/main/kestrix-import");
        ASSERT_TRUE(QFile::exists(built)) << built.toStdString();
        name = QStringLiteral("kestrix-import-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        program = tree.programDir() + QLatin1Char('/') + name;
        ASSERT_TRUE(QFile::copy(built, program));
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), tree.documentsDir());
        env.insert(QStringLiteral("KX_KESTRIX_SESSIONS"), sessions.path());
        env.insert(QStringLiteral("KX_KESTRIX_PROCESS"), name + QStringLiteral("-kestrix")); // KillTask ends nothing else
    }
    void TearDown() override
    {
        for (QProcess *p : processes) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
    }
    QProcess *start(const QStringList &args)
    {
        auto *p = new QProcess;
        p->setProcessEnvironment(env);
        p->start(program, args);
        p->waitForStarted(5000);
        processes << p;
        return p;
    }
    bool waitForCount(int count)
    {
        for (int i = 0; i < 200; ++i) {
            if (ProcessList::CountRunningInstances(name) == count)
                return true;
            QThread::msleep(25);
        }
        return false;
    }

    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static constexpr const char *kSkippedLine = "Another copy of the program is running; this unattended run did nothing.\n";

    ProgramTree tree;
    QTemporaryDir sessions;
    QString name;
    QString program;
    QProcessEnvironment env;
    QList<QProcess *> processes;
};

} // namespace

TEST_F(SingleInstanceTest, SecondUnattendedCopyEndsAtOnceOthersOpen)
{
    QProcess *first = start({});
    ASSERT_TRUE(waitForCount(1));

    // the first copy's start-up has written the option file once it stays the same a while
    QByteArray optionsBefore = fileBytes(tree.sharedOptionPath());
    for (int i = 0; i < 40; ++i) {
        QThread::msleep(250);
        const QByteArray now = fileBytes(tree.sharedOptionPath());
        if (now == optionsBefore && i >= 4)
            break;
        optionsBefore = now;
    }
    QProcess *second = start({QStringLiteral("-Auto")});
    ASSERT_TRUE(second->waitForFinished(10000)) << "a second -Auto copy must end at once";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    // a scheduler's log shows the skipped run; the option file is left as it was
    EXPECT_EQ(second->readAllStandardError(), kSkippedLine);
    EXPECT_TRUE(second->readAllStandardOutput().isEmpty());
    EXPECT_EQ(fileBytes(tree.sharedOptionPath()), optionsBefore);

    const struct {
        const char *label;
        QStringList args;
    } opening[] = {
        {"lower-case -auto", {QStringLiteral("-auto")}},
        {"no argument", {}},
    };
    for (const auto &c : opening) {
        SCOPED_TRACE(c.label);
        QProcess *other = start(c.args);
        EXPECT_FALSE(other->waitForFinished(2000)) << "it should open a second main window";
        EXPECT_EQ(other->state(), QProcess::Running);
    }
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, FirstUnattendedCopyRuns)
{
    // The tree's option file holds no auto post list version: the run ends with code 2, after
    // ending Kestrix and its pause; a copy turned away would end at once with 0.
    QProcess *first = start({QStringLiteral("-Auto")});
    EXPECT_FALSE(first->waitForFinished(2500));
    ASSERT_TRUE(first->waitForFinished(30000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 2);
    // It ran in the shared folder, whose log holds the run's end of Kestrix (start-up ends none).
    EXPECT_TRUE(ReadOption(tree.sharedOptionPath(), QStringLiteral("PostLog")).contains(QStringLiteral("] Kill Running Kestrix...-End ")));
    EXPECT_FALSE(QDir(tree.documentsDir() + QStringLiteral("/Documents/Tessavin")).exists());
}

TEST_F(SingleInstanceTest, OfUnattendedCopiesStartedTogetherExactlyOneRuns)
{
    // Counting alone let each copy count the other and both leave. The tree's option file holds
    // no auto post list version: the copy that runs ends with 2 after its pause, one turned away
    // ends at once with 0 and says so.
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(trial);
        QList<QProcess *> pair;
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess;
            p->setProcessEnvironment(env);
            processes << p;
            pair << p;
        }
        for (QProcess *p : pair)
            p->start(program, {QStringLiteral("-Auto")});
        QList<int> codes;
        int skipped = 0;
        for (QProcess *p : pair) {
            ASSERT_TRUE(p->waitForFinished(30000));
            codes << p->exitCode();
            if (p->readAllStandardError() == kSkippedLine)
                ++skipped;
        }
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, (QList<int>{0, 2}));
        EXPECT_EQ(skipped, 1);
    }
}
