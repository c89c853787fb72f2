#pragma once

#include <QString>
#include <QUrl>

class QIODevice;

// One HTTP(S) GET whose body goes into a device, without letting the user's input in meanwhile.
// A server that does not answer within connectMs, or that sends nothing for stallMs, ends the
// request, and so does a body beyond maxBytes: a patch cannot hang the window nor fill the disk.
class PatchDownload
{
public:
    struct Limits
    {
        int connectMs = 20000;
        int stallMs = 60000;
        qint64 maxBytes = qint64(256) << 20;
    };
    struct Response
    {
        int statusCode = 0;
        QString statusText;
    };

    // Throws AppError unless the address is an http or https one with a host.
    static void checkAddress(const QUrl &url);

    explicit PatchDownload(Limits limits) : m_limits(limits) {}

    // Every answer with a status (404 too) is a response; a request that gets none (no
    // connection, a refused or unknown address, a time-out, a body too large) throws AppError
    // with the platform's message. Only http and https addresses are fetched.
    Response get(const QUrl &url, QIODevice &body) const;

private:
    Limits m_limits;
};
