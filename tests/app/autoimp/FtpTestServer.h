/*
 * Runs a python script as a child process for as long as an FtpServer object lives, and learns the
 * port from the first line the script prints. The constructor blocks until that line comes, the
 * process ends or about 20 seconds pass. If no number came, port is 0, so a test checks it before
 * use.
 */
#pragma once

#include "TestPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

inline const QString kFtpUser = QStringLiteral("kxuser");
inline const QString kFtpPassword = QStringLiteral("kx-secret-pass");

// A real FTP server on 127.0.0.1 over a temporary root.
class FtpServer
{
public:
    FtpServer()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // the system's python, which has pyftpdlib, before any other on the path
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                      : QStringLiteral("python3");
        m_process.start(python,
                        {TestPaths::fixture(QStringLiteral("app/services/ftp_server.py")), QStringLiteral("--root"),
                         m_root.path(), QStringLiteral("--user"), kFtpUser, QStringLiteral("--password"), kFtpPassword});
        QByteArray line;
        QElapsedTimer waited;
        waited.start();
        // The line may arrive in pieces, so output is gathered until a newline. Short waits let
        // the loop notice a process that has ended.
        while (!line.contains('\n') && waited.elapsed() < 20000 && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(500);
            line += m_process.readAllStandardOutput();
        }
        port = line.trimmed().toInt();
    }
    ~FtpServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString path(const QString &relative) const { return QDir(m_root.path()).filePath(relative); }

    int port = 0;

private:
    // Declared before the process, so it is destroyed after it.
    QTemporaryDir m_root;
    QProcess m_process;
};
