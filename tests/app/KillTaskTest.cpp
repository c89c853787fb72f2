/*
 * Runs copies of the system's sleep program under a random name and checks that KillTask ends the
 * ones whose name is configured. SetUp makes the copy, a test writes the name to Install.ini
 * before it opens the main window, and started processes are collected so that TearDown can end
 * what is left.
 */
#include "MainWindowFixture.h"

#include "ProcessList.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QUuid>

namespace {

class KillTaskTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        qunsetenv("KX_KESTRIX_PROCESS"); // the name under test comes from Install.ini or the default
        // Eight random hex digits keep the kill away from processes outside the test. The name has
        // 7 + 8 = 15 characters, as many as Linux keeps of a process's short name.
        name = QStringLiteral("kxkill-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        program = QDir(tree.root()).filePath(name);
        QFile::copy(QStringLiteral("/bin/sleep"), program);
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    }
    void TearDown() override
    {
        // For a process that KillTask has already ended, both calls return at once.
        for (QProcess *p : processes) {
            p->kill();
            p->waitForFinished(5000);
            delete p;
        }
        MainWindowFixture::TearDown();
    }
    QProcess *startOwn()
    {
        auto *p = new QProcess;
        p->start(program, {QStringLiteral("60")});
        p->waitForStarted(5000);
        processes << p;
        return p;
    }
    void configureProcessName(const QString &value)
    {
        QSettings ini(tree.commonDir() + QStringLiteral("/Install.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Installation/KestrixProcess"), value);
    }
    QString name;
    QString program;
    QList<QProcess *> processes;
};

} // namespace

TEST_F(KillTaskTest, EndsEveryProcessOfTheConfiguredName)
{
    // A file running as kxkill-1a2b3c4d is configured as KXKILL-1A2B3C4D.exe, so the match must
    // ignore case and the suffix.
    configureProcessName(name.toUpper() + QStringLiteral(".exe"));
    QProcess *a = startOwn();
    QProcess *b = startOwn();
    TfmMain &w = open();
    EXPECT_EQ(KestrixConnection::processName(w.sOptionPath), name.toUpper() + QStringLiteral(".exe"));
    w.KillTask();
    EXPECT_TRUE(a->waitForFinished(5000));
    EXPECT_TRUE(b->waitForFinished(5000));
    const QStringList lines = w.log().lines();
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("] Kill Running Kestrix...-End ")));
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("] Kill Running Kestrix...-Begin ")));
}

TEST_F(KillTaskTest, WithNothingRunningLogsTheTwoLinesOnly)
{
    configureProcessName(name);
    TfmMain &w = open();
    // Opening the window may log lines too, so the check counts from here.
    const int before = static_cast<int>(w.log().lines().size());
    w.KillTask();
    EXPECT_EQ(w.log().lines().size(), before + 2);
}

TEST_F(KillTaskTest, DefaultNameIsTheStandInsProgram)
{
    TfmMain &w = open();
    EXPECT_EQ(KestrixConnection::processName(w.sOptionPath), QStringLiteral("kestrix"));
}
