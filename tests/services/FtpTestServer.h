/*
 * Runs the FTP server script as a child process for the lifetime of one object. The constructor
 * returns once the script has printed its port or the wait has failed, and the destructor stops
 * it. path and put work on the server's root directly, without FTP.
 */
#pragma once

#include "TestPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Tests search the log for this password, so it must not be text that could occur there otherwise.
inline const QString kFtpUser = QStringLiteral("kxuser");
inline const QString kFtpPassword = QStringLiteral("kx-secret-pass");

// A real FTP server on 127.0.0.1 (pyftpdlib) over a temporary root, for one test.
class FtpServer
{
public:
    explicit FtpServer(const QStringList &extra = {})
    {
        const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                      : QStringLiteral("python3");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(python, QStringList{TestPaths::fixture(QStringLiteral("services/ftp_server.py")),
                                            QStringLiteral("--root"), m_root.path(), QStringLiteral("--user"), kFtpUser,
                                            QStringLiteral("--password"), kFtpPassword}
                                    + extra);
        QByteArray line;
        QElapsedTimer waited;
        waited.start();
        // Reads up to the newline, because a port that arrives in two pieces would otherwise be
        // cut short. The loop also ends when the process exits.
        while (!line.contains('\n') && waited.elapsed() < 20000 && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(500);
            line += m_process.readAllStandardOutput();
        }
        // Without output this gives 0, which is reported as a failure.
        port = line.trimmed().toInt();
        if (port <= 0)
            ADD_FAILURE() << "the FTP server (python3 with pyftpdlib) did not start";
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
    void put(const QString &relative, const QByteArray &content) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }

    int port = 0;

private:
    // Declared before the process, so it is destroyed after it.
    QTemporaryDir m_root;
    QProcess m_process;
};
