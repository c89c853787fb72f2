#include "KxTestHelpers.h"

#include "CompanyCreator.h"
#include "StandInServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace KxTest;

namespace {

bool listening()
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), 3050);
    return socket.waitForConnected(1000);
}

QString run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("FIREBIRD")); // the server and its tools use the system's configuration
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForStarted();
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
}

// The Firebird server of the machine on 127.0.0.1:3050, started here when it is not running
// (and then ended here), with the database user the direct window connects as.
class FirebirdServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!QFileInfo::exists(QStringLiteral("/usr/sbin/fbguard")))
            return;
        if (!listening()) {
            const QString pidFile = QDir::temp().filePath(QStringLiteral("kx-kestrix-fbguard.pid"));
            QFile::remove(pidFile);
            run(QStringLiteral("su"), {QStringLiteral("-s"), QStringLiteral("/bin/sh"), QStringLiteral("firebird"), QStringLiteral("-c"),
                                       QStringLiteral("/usr/sbin/fbguard -pidfile %1 -daemon -forever").arg(pidFile)});
            for (int i = 0; i < 50 && !listening(); ++i)
                QThread::msleep(200);
            QFile file(pidFile);
            if (file.open(QIODevice::ReadOnly))
                startedGuard = file.readAll().trimmed().toLongLong();
        }
        QFile passwordFile(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
        if (passwordFile.open(QIODevice::ReadOnly)) {
            const QRegularExpression line(QStringLiteral("ISC_PASSWORD=\"?([^\"\\n]*)\"?"));
            sysdbaPassword = line.match(QString::fromUtf8(passwordFile.readAll())).captured(1);
        }
    }

    static void TearDownTestSuite()
    {
        if (startedGuard > 0)
            QProcess::execute(QStringLiteral("kill"), {QString::number(startedGuard)});
    }

    static inline qint64 startedGuard = 0;
    static inline QString sysdbaPassword;
};

TEST_F(FirebirdServer, PostsAndQueriesThroughTheServer)
{
    if (!listening() || sysdbaPassword.isEmpty())
        GTEST_SKIP() << "no Firebird server on 127.0.0.1:3050 (firebird3.0-server)";
    qputenv("KX_DCF_PASSPHRASE", "kestrix server phrase");
    QTemporaryDir dir(QStringLiteral("/tmp/kx-kestrix-server-XXXXXX"));
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                          | QFileDevice::WriteOther | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                          | QFileDevice::ExeGroup);
    const QString dbPassword = QStringLiteral("pw%1").arg(QCoreApplication::applicationPid());
    // The user the direct window connects as must exist on a server, and so must the read-only
    // user that runs Execute, with the same password.
    const QString scratch = dir.filePath(QStringLiteral("SCRATCH.FDB"));
    const QString errors = run(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"), sysdbaPassword},
                               QStringLiteral("CREATE DATABASE '127.0.0.1:%1';\nCREATE OR ALTER USER PWJFAN PASSWORD '%2';\nCREATE OR ALTER USER KX_READONLY PASSWORD '%2';\n"
                                              "GRANT CREATE DATABASE TO USER PWJFAN;\nCOMMIT;\nDROP DATABASE;\n")
                                   .arg(scratch, dbPassword)
                                   .toUtf8());
    ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();

    DatabaseLocation location;
    location.server = QStringLiteral("127.0.0.1");
    location.path = dir.filePath(QStringLiteral("SERVED.FDB"));
    location.password = dbPassword;
    NewCompany newCompany;
    newCompany.companyName = QStringLiteral("Served Company");
    newCompany.password = QStringLiteral("secret");
    CompanyCreator::create(location, newCompany);
    const QString dcf = dir.filePath(QStringLiteral("Served.DCF"));
    CompanyCreator::listInDcf(dcf, dir.path(), location.server, QStringLiteral("SERVED.FDB"), newCompany, location);

    StandInServer server;
    server.Login(QStringLiteral("ADMIN"), QStringLiteral("secret"), dcf, QStringLiteral("SERVED.FDB"));
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT COMPANYNAME FROM SY_PROFILE")), QStringLiteral("Served Company"));
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")), QStringLiteral("KX_READONLY"));
    {
        CompanyDatabase::Scope scope(server.database());
        EXPECT_EQ(server.database().scalar(QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")).toString(), QStringLiteral("PWJFAN"));
    }
    auto agent = server.BizObjects().Find(QStringLiteral("AGENT"));
    agent->New();
    set(agent->DataSets().Find(QStringLiteral("MainDataSet")), QStringLiteral("Code"), QStringLiteral("SERVED"));
    agent->Save();
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT COUNT(*) FROM AGENT WHERE CODE='SERVED'")), QStringLiteral("1"));
    server.logout();
    run(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"), sysdbaPassword},
        QStringLiteral("CONNECT '127.0.0.1:%1';\nDROP DATABASE;\n").arg(location.path).toUtf8());
}

} // namespace
