#include "ProcessList.h"
#include "ProgramTree.h"
#include "TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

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

    QProcess *second = start({QStringLiteral("-Auto")});
    ASSERT_TRUE(second->waitForFinished(10000)) << "a second -Auto copy must end at once";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);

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

TEST_F(SingleInstanceTest, FirstUnattendedCopyOpens)
{
    QProcess *first = start({QStringLiteral("-Auto")});
    EXPECT_FALSE(first->waitForFinished(2500));
    EXPECT_EQ(first->state(), QProcess::Running);
    // It ran its start-up: the shared folder was usable and the log was kept there.
    QFile options(tree.sharedOptionPath());
    ASSERT_TRUE(options.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QDir(tree.documentsDir() + QStringLiteral("/Documents/Tessavin")).exists());
}
