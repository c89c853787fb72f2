#include "FtpFetch.h"

#include "FtpClient.h"
#include "TextUtils.h"
#include "MlsdListing.h"
#include "PendingFiles.h"

#include "AppError.h"
#include "OptionScrambler.h"
#include "OptionStore.h"

#include <QDir>
#include <QTemporaryFile>

namespace {

// A name as a log line may show it: control characters would break the line.
QString printable(const QString &name)
{
    QString shown = name;
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return shown;
}

// Downloads into a temporary file of the pending folder and gives it its name only when the
// transfer is complete, so a broken transfer never leaves a file that would be imported.
QString fetch(FtpClient &client, const QString &folder, const QString &name, const QString &pending,
              const QDateTime &now)
{
    QTemporaryFile part(QDir(pending).filePath(QStringLiteral(".kxftp-XXXXXX.part")));
    if (!part.open())
        throw AppError(QStringLiteral("Cannot create file in \"%1\". %2").arg(pending, part.errorString()));
    part.close();
    client.download(folder, name, part.fileName());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString target = QDir(pending).filePath(FreeFileName(pending, name, now));
        if (part.rename(target)) {
            part.setAutoRemove(false);
            return target;
        }
    }
    throw AppError(QStringLiteral("Cannot rename \"%1\" to \"%2\". %3").arg(part.fileName(), name, part.errorString()));
}

} // namespace

void GetFTPFile(const ServiceContext &context)
{
    const QString optionPath = context.optionPath();
    const QString ftpPath = ReadOption(optionPath, QStringLiteral("FTPPath"));
    const QString pending = QDir::fromNativeSeparators(ReadOption(optionPath, QStringLiteral("PendingFolder")));
    const int action = StrToInt(ReadOption(optionPath, QStringLiteral("FTPAction")));
    const QDateTime now = context.now();
    const QString today = now.toString(QStringLiteral("yyyyMMdd"));

    FtpClient::Settings settings;
    settings.host = ReadOption(optionPath, QStringLiteral("FTPHost")).trimmed();
    settings.user = ReadOption(optionPath, QStringLiteral("FTPUser"));
    settings.password = UnscrambleOptionText(ReadOption(optionPath, QStringLiteral("FTPPass")));
    settings.port = StrToInt(ReadOption(optionPath, QStringLiteral("FTPPortNo")));
    settings.connectSeconds = context.ftpConnectSeconds;
    settings.stallSeconds = context.ftpStallSeconds;

    FtpClient client(settings);
    try {
        client.connect();
        context.log(QStringLiteral("Connected to FTP..."));
        const QString folder = QLatin1Char('/') + ftpPath + QLatin1Char('/');
        const QByteArray listing = client.list(folder);
        const QStringList lines = MlsdListing::lines(listing);
        if (!lines.isEmpty()) {
            context.log(QStringLiteral("Delimiter Count..."));
            context.log(printable(lines.first().split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char('\n'))));
        }

        QStringList fetched;
        for (const QString &name : MlsdListing::fileNames(listing)) {
            if (!MlsdListing::IsBareFileName(name)) {
                context.log(QStringLiteral("Skip FTP File, not a plain file name : ") + printable(name));
                continue;
            }
            context.log(QStringLiteral("Download File : ") + name);
            fetch(client, folder, name, pending, now);
            fetched << name;
        }

        context.log(QStringLiteral("FTP Action : ") + QString::number(action));
        context.log(QStringLiteral("Before Action :") + client.changeFolder(folder));
        if (action == 0) {
            for (const QString &name : std::as_const(fetched)) {
                context.log(QStringLiteral("Delete FTP File : ") + name);
                client.remove(folder + name);
            }
        } else if (action == 1) {
            const QString archive = QLatin1Char('/') + ftpPath + QStringLiteral("/Archive");
            context.log(client.changeFolder(QStringLiteral("/")));
            context.log(QStringLiteral("Changing Path : ") + archive);
            context.log(client.changeFolder(archive + QLatin1Char('/')));
            client.makeFolder(archive + QLatin1Char('/') + today);
            for (const QString &name : std::as_const(fetched)) {
                context.log(QStringLiteral("Moving FTP File To Archive Folder : ") + name);
                client.rename(folder + name, archive + QLatin1Char('/') + today + QLatin1Char('/') + name);
            }
        }
    } catch (const AppError &e) {
        context.log(QStringLiteral("Error : ") + QString(e.message()).replace(QLatin1String("\r\n"), QLatin1String(" ")));
    }
    if (client.connected())
        client.disconnect();
}
