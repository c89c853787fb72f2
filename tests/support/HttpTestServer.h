#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A small HTTP/1.1 server on 127.0.0.1 for one test. It answers GET with what put() stored for
// the path, 404 for anything else, nothing at all for a path given to stall(), and only a start
// for one given to stallAfterStart(); it works
// while the test's thread runs an event loop (as a download does while it waits).
class HttpTestServer : public QObject
{
public:
    HttpTestServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    void put(const QString &path, const QByteArray &body, int status = 200, const QByteArray &reason = "OK")
    {
        m_answers.insert(path, {status, reason, body});
    }
    void remove(const QString &path) { m_answers.remove(path); }
    // The request is read and never answered, as a server that hangs.
    void stall(const QString &path) { m_stalled << path; }
    // The status line and a few bytes of a longer body are sent, then nothing more.
    void stallAfterStart(const QString &path) { m_started << path; }

    QStringList requests; // the paths asked for, in order

private:
    struct Answer
    {
        int status;
        QByteArray reason;
        QByteArray body;
    };

    void serve(QTcpSocket *socket)
    {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> requestLine = pending.left(pending.indexOf("\r\n")).split(' ');
        pending.clear();
        const QString path = QString::fromLatin1(requestLine.value(1));
        requests << path;
        if (m_stalled.contains(path))
            return;
        if (m_started.contains(path)) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
            return;
        }
        const Answer answer = m_answers.value(path, Answer{404, "Not Found", "no such file"});
        QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason + "\r\n";
        response += "Content-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(answer.body.size())
                    + "\r\nConnection: close\r\n\r\n";
        response += answer.body;
        socket->write(response);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QStringList m_stalled;
    QStringList m_started;
    QHash<QTcpSocket *, QByteArray> m_pending;
};
