#pragma once

#include "CompanyCreator.h"
#include "FirebirdServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

// A Firebird server of one test's own on a free port of 127.0.0.1: its own configuration, lock
// and temporary folders and a copy of the machine's security database (so SYSDBA's password is
// the installation's), run as the test's own user. A test may kill it, stop and continue it, and
// start it again, by its own process id; the machine's server on 3050, which other suites use
// at the same time, is never touched. Databases go in folder().
class PrivateFirebirdServer
{
public:
    static constexpr const char *program = "/usr/sbin/firebird";
    static constexpr const char *securityDatabase = "/var/lib/firebird/3.0/system/security3.fdb";

    PrivateFirebirdServer()
    {
        if (!m_root.isValid() || !QFile::exists(QString::fromLatin1(program)) || FirebirdServer::sysdbaPassword().isEmpty()) {
            m_unavailable = QStringLiteral("no Firebird server program or SYSDBA password (firebird3.0-server)");
            return;
        }
        QDir root(m_root.path());
        for (const char *folder : {"lock", "tmp", "data"})
            root.mkpath(QString::fromLatin1(folder));
        const QDir system(QStringLiteral("/etc/firebird/3.0"));
        for (const QString &conf : system.entryList({QStringLiteral("*.conf")}, QDir::Files)) {
            if (conf != QLatin1String("firebird.conf"))
                QFile::copy(system.filePath(conf), root.filePath(conf));
        }
        if (!QFile::copy(QString::fromLatin1(securityDatabase), root.filePath(QStringLiteral("security3.fdb")))) {
            m_unavailable = QStringLiteral("the security database %1 cannot be read by this user").arg(QString::fromLatin1(securityDatabase));
            return;
        }
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        QFile conf(root.filePath(QStringLiteral("firebird.conf")));
        conf.open(QIODevice::WriteOnly);
        conf.write(QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = %2\nServerMode = Super\n")
                       .arg(m_port)
                       .arg(root.filePath(QStringLiteral("security3.fdb")))
                       .toUtf8());
        conf.close();
        start();
        if (!listening())
            m_unavailable = QStringLiteral("the private Firebird server did not start: %1").arg(QString::fromLocal8Bit(m_process.readAll()));
    }

    ~PrivateFirebirdServer() { kill(); }
    PrivateFirebirdServer(const PrivateFirebirdServer &) = delete;
    PrivateFirebirdServer &operator=(const PrivateFirebirdServer &) = delete;

    // Empty when the server runs; otherwise why a test that needs it is skipped.
    QString unavailable() const { return m_unavailable; }
    // "host/port", as a database list names a server.
    QString server() const { return QStringLiteral("127.0.0.1/%1").arg(m_port); }
    QString folder() const { return m_root.filePath(QStringLiteral("data")); }

    void start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FIREBIRD"), m_root.path());
        environment.insert(QStringLiteral("FIREBIRD_LOCK"), m_root.filePath(QStringLiteral("lock")));
        environment.insert(QStringLiteral("FIREBIRD_TMP"), m_root.filePath(QStringLiteral("tmp")));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QString::fromLatin1(program), {});
        m_process.waitForStarted(10000);
        for (int i = 0; i < 100 && !listening(); ++i)
            QThread::msleep(100);
    }
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill(); // SIGKILL ends a stopped process too
        m_process.waitForFinished(10000);
    }
    void pause() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(m_process.processId()), SIGCONT); }

    bool listening() const
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        return socket.waitForConnected(500);
    }

    // Runs an isql script as SYSDBA on this server; returns its error output ("" when it went through).
    QString isql(const QString &script) const { return FirebirdServer::isql(script); }

    // The users a company on this server needs: `owner` and the read-only user of Execute, with
    // their passwords (the same one unless a test wants the read-only user refused).
    QString createUsers(const QString &owner, const QString &password, const QString &readerPassword) const
    {
        return isql(QStringLiteral("CREATE DATABASE '%1:%2';\nCREATE OR ALTER USER %3 PASSWORD '%4';\nCREATE OR ALTER USER KX_READONLY PASSWORD '%5';\nGRANT CREATE DATABASE TO USER %3;\n"
                                   "COMMIT;\nDROP DATABASE;\n")
                        .arg(server(), QDir(folder()).filePath(QStringLiteral("SCRATCH.FDB")), owner, password, readerPassword));
    }

    // A company "Served Company" (user ADMIN, password "secret") in SERVED.FDB on this server,
    // listed in a database-list file of its own; returns that file. The read-only user gets the
    // owner's password unless a test wants it refused. Needs KX_DCF_PASSPHRASE set.
    QString makeCompany(const QString &readerPassword = ownerPassword) const
    {
        const QString errors = createUsers(QStringLiteral("PWJFAN"), ownerPassword, readerPassword);
        if (!errors.isEmpty())
            throw AppError(errors);
        DatabaseLocation location;
        location.server = server();
        location.path = QDir(folder()).filePath(QStringLiteral("SERVED.FDB"));
        location.password = ownerPassword;
        NewCompany company;
        company.companyName = QStringLiteral("Served Company");
        company.password = QStringLiteral("secret");
        CompanyCreator::create(location, company);
        const QString dcf = QDir(folder()).filePath(QStringLiteral("Served.DCF"));
        CompanyCreator::listInDcf(dcf, folder(), location.server, QStringLiteral("SERVED.FDB"), company, location);
        return dcf;
    }

    static inline const QString ownerPassword = QStringLiteral("owner-pw");

private:
    QTemporaryDir m_root {QDir::temp().filePath(QStringLiteral("kx-private-fb-XXXXXX"))};
    QProcess m_process;
    quint16 m_port = 0;
    QString m_unavailable;
};
