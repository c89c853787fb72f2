#pragma once

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <gtest/gtest.h>

// The Firebird server of the machine on 127.0.0.1:3050 for tests that reach a company through a
// server, with the SYSDBA password the installation wrote. Tests that need it derive their
// fixture from FirebirdServer and skip themselves when `available()` is false.
class FirebirdServer : public ::testing::Test
{
public:
    static bool listening()
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), 3050);
        return socket.waitForConnected(1000);
    }

    static bool available() { return listening() && !sysdbaPassword().isEmpty(); }

    static QString sysdbaPassword()
    {
        QFile passwordFile(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
        if (!passwordFile.open(QIODevice::ReadOnly))
            return {};
        const QRegularExpression line(QStringLiteral("ISC_PASSWORD=\"?([^\"\\n]*)\"?"));
        return line.match(QString::fromUtf8(passwordFile.readAll())).captured(1);
    }

    // Runs a tool of the server with the system's Firebird configuration; returns its error output.
    static QString run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("FIREBIRD"));
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        process.waitForStarted();
        process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(60000);
        return QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    }

    // Runs an isql script as SYSDBA; returns its error output ("" when it went through).
    static QString isql(const QString &script)
    {
        return run(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"), sysdbaPassword()},
                   script.toUtf8());
    }

    // The password the test programs give the users below. Every program gives the same one: test
    // programs that run at the same time each remake the users, and a password of its own would
    // lock the others out of their companies.
    static QString usersPassword() { return QStringLiteral("kx-test-users"); }

    // Makes the database users a company on the server needs: `owner` (who creates it and whom
    // the direct window connects as) and the read-only user of Execute, both with `password`.
    // `scratch` is a path the server may create and drop a database at.
    static QString createUsers(const QString &scratch, const QString &owner, const QString &password)
    {
        return isql(QStringLiteral("CREATE DATABASE '127.0.0.1:%1';\nCREATE OR ALTER USER %2 PASSWORD '%3';\nCREATE OR ALTER USER KX_READONLY PASSWORD '%3';\n"
                                   "GRANT CREATE DATABASE TO USER %2;\nCOMMIT;\nDROP DATABASE;\n")
                        .arg(scratch, owner, password));
    }

    static void dropDatabase(const QString &path) { isql(QStringLiteral("CONNECT '127.0.0.1:%1';\nDROP DATABASE;\n").arg(path)); }

    // Lets the server's own user reach the files of a test folder.
    static void openToServer(const QString &folder)
    {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                          | QFileDevice::WriteOther | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                          | QFileDevice::ExeGroup);
    }

    // Started unless it runs, and ended after the last test run of the machine that asked for it
    // is done, when a test run started it (tests/support/firebird-server.sh): under ctest its
    // fixture holds it for the whole run; a test program run on its own holds it for its suites.
    static void SetUpTestSuite()
    {
        serverScript(QStringLiteral("start"));
    }

    static void TearDownTestSuite()
    {
        serverScript(QStringLiteral("stop"));
    }

private:
    static void serverScript(const QString &verb)
    {
        QProcess::execute(QStringLiteral("bash"), {QStringLiteral(KX_FIREBIRD_SERVER_SCRIPT), verb});
    }
};
