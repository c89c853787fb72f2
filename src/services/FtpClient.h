#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The FTP client of the fetch and of the settings window's connection test, over libcurl: binary
// transfers, passive mode, one connection kept for all calls of one client. Every call raises
// AppError with libcurl's message when it fails. Server paths are absolute ("/In/Sales/"). No
// verbose output is ever switched on, so the password never reaches a log.
class FtpClient
{
public:
    struct Settings
    {
        QString host;
        int port = 21;
        QString user;
        QString password;
        int connectSeconds = 30; // connecting and each answer of the server
        int stallSeconds = 60;   // a transfer that moves no byte for this long is given up
        // Asked about once a second during every call: true gives the call up ("The transfer
        // was stopped."), so a stop of the program does not wait for a stalled server.
        std::function<bool()> stop;
    };

    explicit FtpClient(const Settings &settings);
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    void connect();
    bool connected() const { return m_connected; }
    void disconnect();

    // Changes to the folder and returns the server's name for it (PWD).
    QString changeFolder(const QString &folder);
    // The machine listing (MLSD) of the folder.
    QByteArray list(const QString &folder);
    // Downloads folder + name into localPath (a file the caller made; it is written over).
    void download(const QString &folder, const QString &name, const QString &localPath);
    void remove(const QString &path);
    void rename(const QString &from, const QString &to);
    // Makes the folder; false when the server refuses (it may exist already).
    bool makeFolder(const QString &path);

private:
    struct Request;
    void perform(Request &request);
    QByteArray url(const QString &path) const;

    Settings m_settings;
    void *m_curl = nullptr;
    bool m_connected = false;
};
