/*
 * Fetches one address into a device and turns the asynchronous network reply into a blocking call
 * with a local event loop. Handlers on the reply write the body as it arrives and abort when a
 * limit is passed or a write fails, leaving the reason in a shared variable. After the loop that
 * reason is judged first, then the reply's own error, and only then is a status returned.
 */
#include "PatchDownload.h"

#include "AppError.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

enum class Stop { None, NoAnswer, TooLarge, WriteFailed };

} // namespace

void PatchDownload::checkAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        throw AppError(QStringLiteral("\"%1\" is not an http or https address.").arg(url.toDisplayString()));
}

PatchDownload::Response PatchDownload::get(const QUrl &url, QIODevice &body) const
{
    checkAddress(url);

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(m_limits.stallMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager.get(request);

    // Set before each abort(), because an aborted reply reports just a cancelled operation and the
    // reason would be lost.
    Stop stop = Stop::None;
    qint64 received = 0;
    QTimer answerTimer;
    answerTimer.setSingleShot(true);
    QObject::connect(&answerTimer, &QTimer::timeout, reply, [&] {
        stop = Stop::NoAnswer;
        reply->abort();
    });
    // connectMs covers only the wait for the headers; from then on the transfer timeout of stallMs
    // guards the body.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &answerTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        // The size is tested before the write, so the device never receives more than maxBytes. A
        // body of exactly maxBytes passes.
        if (received > m_limits.maxBytes) {
            stop = Stop::TooLarge;
            reply->abort();
        } else if (body.write(chunk) != chunk.size()) {
            stop = Stop::WriteFailed;
            reply->abort();
        }
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    answerTimer.start(m_limits.connectMs);
    // The run blocks the window as a whole: no click may start a second one meanwhile.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    answerTimer.stop();

    const QString address = url.toDisplayString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    switch (stop) {
    case Stop::NoAnswer:
        throw AppError(QStringLiteral("%1 did not answer within %2 seconds.").arg(address).arg(m_limits.connectMs / 1000.0));
    case Stop::TooLarge:
        // Shifting by 20 turns bytes into MB: the default limit of 268435456 bytes is shown as
        // 256.
        throw AppError(QStringLiteral("The download of %1 is larger than %2 MB and was stopped.").arg(address).arg(m_limits.maxBytes >> 20));
    case Stop::WriteFailed:
        throw AppError(QStringLiteral("The download of %1 cannot be written: %2").arg(address, body.errorString()));
    case Stop::None:
        break;
    }
    // Aborts made by the handlers have already thrown above, so a cancellation seen here comes
    // from the transfer timeout.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        throw AppError(QStringLiteral("The download of %1 stopped: nothing came for %2 seconds.").arg(address).arg(m_limits.stallMs / 1000.0));
    // A transport error after the status line leaves the body cut short: no answer either.
    if (status <= 0 || (error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError))
        throw AppError(QStringLiteral("The download of %1 failed: %2").arg(address, errorText));
    return {status, statusText};
}
