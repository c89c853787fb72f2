/*
 * Runs FTP listings, downloads and file commands through a libcurl handle that the client owns.
 * Each operation describes itself in a Request and hands it to perform, which sets the handle up
 * afresh, runs it and turns a failure into an AppError. Because the handle keeps its connection,
 * consecutive operations can share one login. The calls block, and nothing here locks the handle,
 * so two threads must not use the same client at once.
 */
#include "FtpClient.h"

#include "AppError.h"

#include <QFile>
#include <QUrl>

#include <curl/curl.h>

namespace {

// libcurl is set up once for the program, before the first handle.
void globalInit()
{
    // A function-local static is initialised once even when several threads arrive together. A
    // failed start is remembered too, so later calls throw without trying again.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!done)
        throw AppError(QStringLiteral("The FTP library cannot start."));
}

// Serves both listings and control answers, which arrive in pieces of any size. Returning the full
// byte count tells libcurl to go on; another number would end the transfer with an error.
size_t collect(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// A failed write returns -1, which as size_t cannot equal the bytes offered, and a short write
// does not equal them either. In both cases libcurl stops the transfer with a write error.
size_t writeFile(char *data, size_t size, size_t count, void *target)
{
    return size_t(static_cast<QFile *>(target)->write(data, qint64(size * count)));
}

// Without a write function libcurl would print received data to standard output.
size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

// libcurl calls this regularly during a request, and a non-zero result aborts it. An empty stop
// function means the request is never stopped from here.
int stopCheck(void *stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto &asked = *static_cast<const std::function<bool()> *>(stop);
    return asked && asked() ? 1 : 0;
}

// A command argument may not carry a line end, which would start another command.
QString commandArgument(const QString &path)
{
    // simplified() turns the line ends into spaces, so the message itself stays on one line.
    if (path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n')))
        throw AppError(QStringLiteral("Invalid FTP path: %1").arg(path.simplified()));
    return path;
}

// The folder named by the last "257" answer (PWD): the text between the first quote and the
// closing one, doubled quotes inside standing for one.
QString pwdFolder(const QByteArray &answers)
{
    QString folder;
    for (const QByteArray &line : answers.split('\n')) {
        if (!line.startsWith("257"))
            continue;
        const QString text = QString::fromUtf8(line).trimmed();
        const qsizetype open = text.indexOf(QLatin1Char('"'));
        if (open < 0)
            continue;
        // Each quoted 257 answer starts afresh, so the last one wins; an answer without a quote
        // leaves the earlier folder standing.
        folder.clear();
        for (qsizetype i = open + 1; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('"')) {
                // Looking one character ahead tells a doubled quote from the closing one: 257 "/in
                // ""new""" gives /in "new".
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    folder += QLatin1Char('"');
                    ++i;
                    continue;
                }
                break;
            }
            folder += text[i];
        }
    }
    return folder;
}

// Owns a libcurl command list and frees it on leaving scope, also when perform throws. libcurl
// copies the text of each command but not the list given to a handle, so the list must live until
// the request has run.
struct SList
{
    curl_slist *list = nullptr;
    ~SList() { curl_slist_free_all(list); }
    void add(const QString &command) { list = curl_slist_append(list, command.toUtf8().constData()); }
};

} // namespace

// Everything one call of perform needs. The handle receives pointers to these members, so the
// Request must stay in place until perform returns. At most one of text and file is meant to be
// set: text is looked at first, and with neither the data is dropped.
struct FtpClient::Request
{
    QByteArray url;
    bool body = false;             // a transfer (listing or download) follows the commands
    QByteArray customCommand;      // replaces the listing command (MLSD)
    SList before;                  // commands sent after login, before the folder change
    SList after;                   // commands sent after the folder change
    QByteArray *text = nullptr;    // receives a listing
    QFile *file = nullptr;         // receives a download
    QByteArray answers;            // the server's answers on the control connection
};

FtpClient::FtpClient(const Settings &settings) : m_settings(settings)
{
    globalInit();
    m_curl = curl_easy_init();
    if (!m_curl)
        throw AppError(QStringLiteral("The FTP library cannot start."));
}

FtpClient::~FtpClient()
{
    curl_easy_cleanup(static_cast<CURL *>(m_curl));
}

QByteArray FtpClient::url(const QString &path) const
{
    // "%2F" makes the path absolute: without it libcurl starts from the login folder.
    QByteArray encoded;
    // Each part is encoded separately so that the slashes between them stay separators while
    // spaces, "#" or "%" in names are escaped. "/in/a b.csv" becomes "/in/a%20b.csv", and then
    // "%2Fin/a%20b.csv" for the absolute form.
    const QStringList parts = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            encoded += '/';
        encoded += QUrl::toPercentEncoding(parts[i]);
    }
    if (encoded.startsWith('/'))
        encoded = "%2F" + encoded.mid(1);
    return "ftp://" + QUrl::toAce(m_settings.host) + ':' + QByteArray::number(m_settings.port) + '/' + encoded;
}

void FtpClient::perform(Request &request)
{
    CURL *curl = static_cast<CURL *>(m_curl);
    // Reset clears the options of the previous request, such as its custom command and lists, but
    // keeps the live connection. Every option therefore has to be set again below, including the
    // login.
    curl_easy_reset(curl);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.constData());
    // Limits the handle to FTP, so an address with another scheme is refused.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const QByteArray user = m_settings.user.toUtf8();
    const QByteArray password = m_settings.password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(m_settings.connectSeconds));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_settings.connectSeconds));
    // There is no limit on the total time: a request fails when it moves less than one byte a
    // second for stallSeconds, so a large but steady download may take as long as it needs.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(m_settings.stallSeconds));
    // The progress callback is off by default; without this line stopCheck would never be called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, stopCheck);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_settings.stop);
    // For FTP, libcurl passes the server's control answers to the header function, which is where
    // changeFolder finds the PWD answer.
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &request.answers);
    curl_easy_setopt(curl, CURLOPT_NOBODY, request.body ? 0L : 1L);
    if (!request.customCommand.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.customCommand.constData());
    if (request.before.list)
        curl_easy_setopt(curl, CURLOPT_QUOTE, request.before.list);
    if (request.after.list)
        curl_easy_setopt(curl, CURLOPT_POSTQUOTE, request.after.list);
    if (request.text) {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, request.text);
    } else if (request.file) {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, request.file);
    } else {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    }
    const CURLcode result = curl_easy_perform(curl);
    // A stop asked for by the caller gets its own message, ahead of the general failure text.
    if (result == CURLE_ABORTED_BY_CALLBACK)
        throw AppError(QStringLiteral("The transfer was stopped."));
    if (result != CURLE_OK) {
        // The error buffer usually holds more detail than the result code, but it may stay empty;
        // the code's general text then fills in.
        const QString message = QString::fromUtf8(error).trimmed();
        throw AppError(message.isEmpty() ? QString::fromUtf8(curl_easy_strerror(result)) : message);
    }
    // Reached only on success. A failed request leaves the flag as it was, so it tells of an
    // earlier success and not of the connection's present state.
    m_connected = true;
}

void FtpClient::connect()
{
    // A request without body or commands is enough to connect and log in, so wrong credentials
    // show up here as an AppError.
    Request request;
    request.url = url(QStringLiteral("/"));
    perform(request);
}

void FtpClient::disconnect()
{
    // A fresh handle closes the kept connection (libcurl sends QUIT).
    curl_easy_cleanup(static_cast<CURL *>(m_curl));
    // The new handle lets the client be used again: the next request connects and logs in anew.
    m_curl = curl_easy_init();
    m_connected = false;
}

QString FtpClient::changeFolder(const QString &folder)
{
    Request request;
    // The closing slash makes libcurl treat the last part as a folder to enter; without it that
    // part would be taken for a file name.
    request.url = url(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    // Asking after the change returns the folder as the server itself names it, which may differ
    // from the text passed in. The result is empty when the answer holds no quoted path.
    request.after.add(QStringLiteral("PWD"));
    perform(request);
    return pwdFolder(request.answers);
}

QByteArray FtpClient::list(const QString &folder)
{
    QByteArray listing;
    Request request;
    request.url = url(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    request.body = true;
    // Takes the place of the standard listing command. The reply is returned as raw bytes, and
    // reading its lines is left to the caller.
    request.customCommand = "MLSD";
    request.text = &listing;
    perform(request);
    return listing;
}

void FtpClient::download(const QString &folder, const QString &name, const QString &localPath)
{
    QFile file(localPath);
    // An existing local file is emptied before the server is contacted. If perform throws, the
    // file stays with whatever had arrived, so its presence alone does not show a complete
    // download.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(QStringLiteral("Cannot create file \"%1\". %2").arg(localPath, file.errorString()));
    Request request;
    request.url = url((folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + name);
    request.body = true;
    request.file = &file;
    perform(request);
    // QFile buffers its writes, so the last bytes may reach the disk only here; a full disk is
    // then reported instead of passing for success.
    if (!file.flush())
        throw AppError(QStringLiteral("Cannot write file \"%1\". %2").arg(localPath, file.errorString()));
}

void FtpClient::remove(const QString &path)
{
    Request request;
    request.url = url(QStringLiteral("/"));
    // The path goes to the server as written, not percent-encoded as in an address. The command
    // runs before the folder change, so a relative path depends on the folder the session is in at
    // that moment.
    request.before.add(QStringLiteral("DELE ") + commandArgument(path));
    perform(request);
}

void FtpClient::rename(const QString &from, const QString &to)
{
    Request request;
    request.url = url(QStringLiteral("/"));
    // RNTO has to follow RNFR directly, and libcurl sends the list in order, stopping when a
    // command is refused. Both paths are checked before perform, so a bad new name throws before
    // anything is sent.
    request.before.add(QStringLiteral("RNFR ") + commandArgument(from));
    request.before.add(QStringLiteral("RNTO ") + commandArgument(to));
    perform(request);
}

bool FtpClient::makeFolder(const QString &path)
{
    Request request;
    request.url = url(QStringLiteral("/"));
    request.before.add(QStringLiteral("MKD ") + commandArgument(path));
    // False covers every failure of the request, from a folder that already exists to a lost
    // connection or a stop. A path with a line end still throws, because it is checked before the
    // try block.
    try {
        perform(request);
    } catch (const AppError &) {
        return false;
    }
    return true;
}
