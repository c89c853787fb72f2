#include "FtpFetch.h"

#include "FtpClient.h"
#include "TextUtils.h"
#include "MlsdListing.h"
#include "PendingFiles.h"

#include "AppError.h"
#include "OptionScrambler.h"
#include "OptionStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <functional>

#include <sys/file.h>

namespace {

// A name as a log line may show it: control characters would break the line, and a name of
// hundreds of characters would bury it.
QString shown(const QString &name)
{
    QString text = name;
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return CutValue(text);
}

QString errorLine(const QString &message)
{
    return QStringLiteral("Error : ") + QString(message).replace(QLatin1String("\r\n"), QLatin1String(" "));
}

// One entry's step on its own: its failure is logged under its name and the fetch goes on with
// the next entry, so one bad entry neither stops the others nor keeps the fetched ones on the
// server. Whether the step was done.
bool forEntry(const ServiceContext &context, const QString &what, const QString &name, const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const AppError &e) {
        context.log(errorLine(QStringLiteral("%1 %2 - %3").arg(what, shown(name), e.message())));
        return false;
    }
}

bool sameBytes(const QString &a, const QString &b)
{
    QFile first(a);
    QFile second(b);
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    while (!first.atEnd()) {
        if (first.read(1 << 16) != second.read(1 << 16))
            return false;
    }
    return true;
}

// The pending file of that name, or a copy FreeFileName gave a time-stamped name, that holds the
// same bytes as the download; empty when there is none.
QString pendingTwin(const QString &pending, const QString &name, const QString &download)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QRegularExpression copy(QLatin1Char('^') + QRegularExpression::escape(info.completeBaseName())
                                  + QStringLiteral("_\\d{14}(?:_\\d+)?") + QRegularExpression::escape(suffix) + QLatin1Char('$'));
    const QDir folder(pending);
    QStringList candidates {name};
    for (const QString &entry : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (copy.match(entry).hasMatch())
            candidates << entry;
    }
    for (const QString &candidate : std::as_const(candidates)) {
        if (QFileInfo(folder.filePath(candidate)).isFile() && sameBytes(folder.filePath(candidate), download))
            return candidate;
    }
    return QString();
}

const QString kPartPattern = QStringLiteral(".kxftp-*.part");

bool stopped(const ServiceContext &context)
{
    return context.stopRequested && context.stopRequested();
}

// Downloads into a temporary file of the pending folder and gives it its name only when the
// transfer is complete, so a broken transfer never leaves a file that would be imported. The
// temporary file is locked while it is written: one no copy of the program locks is left over
// from a copy that ended mid-transfer (see RemoveUnfinishedFtpDownloads). A
// download whose bytes a pending file of that name (or a time-stamped copy of it) holds already
// adds nothing: files left on the server come down at every fetch, and each copy would be
// imported once more. Returns the pending file, or the empty text when nothing was added.
QString fetch(const ServiceContext &context, FtpClient &client, const QString &folder, const QString &name,
              const QString &pending, const QDateTime &now)
{
    QTemporaryFile part(QDir(pending).filePath(QString(kPartPattern).replace(QLatin1Char('*'), QStringLiteral("XXXXXX"))));
    if (!part.open() || ::flock(part.handle(), LOCK_EX | LOCK_NB) != 0)
        throw AppError(QStringLiteral("Cannot create file in \"%1\". %2").arg(pending, part.errorString()));
    client.download(folder, name, part.fileName());
    const QString twin = pendingTwin(pending, name, part.fileName());
    if (!twin.isEmpty()) {
        context.log(QStringLiteral("Skip FTP File, same as pending file : ") + shown(twin));
        return QString();
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString target = QDir(pending).filePath(FreeFileName(pending, name, now));
        if (part.rename(target)) {
            part.setAutoRemove(false);
            return target;
        }
    }
    throw AppError(QStringLiteral("Cannot rename \"%1\" to \"%2\". %3").arg(part.fileName(), shown(name), part.errorString()));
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
    settings.stop = context.stopRequested;

    FtpClient client(settings);
    try {
        client.connect();
        context.log(QStringLiteral("Connected to FTP..."));
        const QString folder = QLatin1Char('/') + ftpPath + QLatin1Char('/');
        const QByteArray listing = client.list(folder);
        const QStringList lines = MlsdListing::lines(listing);
        if (!lines.isEmpty()) {
            context.log(QStringLiteral("Delimiter Count..."));
            QStringList pieces;
            for (const QString &piece : lines.first().split(QLatin1Char(';'), Qt::SkipEmptyParts))
                pieces << shown(piece);
            context.log(pieces.join(QLatin1Char('\n')));
        }

        QStringList fetched;
        for (const QString &name : MlsdListing::fileNames(listing)) {
            if (!MlsdListing::IsBareFileName(name)) {
                context.log(QStringLiteral("Skip FTP File, not a plain file name : ") + shown(name));
                continue;
            }
            context.log(QStringLiteral("Download File : ") + shown(name));
            if (forEntry(context, QStringLiteral("Cannot download"), name, [&] { fetch(context, client, folder, name, pending, now); }))
                fetched << name;
            else if (stopped(context))
                throw AppError(QStringLiteral("The FTP fetch was stopped; the files on the server stay as they are."));
            else
                client.changeFolder(folder); // a server that is gone ends the fetch, not each entry in turn
        }

        context.log(QStringLiteral("FTP Action : ") + QString::number(action));
        context.log(QStringLiteral("Before Action :") + client.changeFolder(folder));
        if (action == 0) {
            for (const QString &name : std::as_const(fetched)) {
                context.log(QStringLiteral("Delete FTP File : ") + shown(name));
                forEntry(context, QStringLiteral("Cannot delete"), name, [&] { client.remove(folder + name); });
            }
        } else if (action == 1) {
            const QString archive = QLatin1Char('/') + ftpPath + QStringLiteral("/Archive");
            context.log(client.changeFolder(QStringLiteral("/")));
            context.log(QStringLiteral("Changing Path : ") + archive);
            context.log(client.changeFolder(archive + QLatin1Char('/')));
            client.makeFolder(archive + QLatin1Char('/') + today);
            for (const QString &name : std::as_const(fetched)) {
                context.log(QStringLiteral("Moving FTP File To Archive Folder : ") + shown(name));
                forEntry(context, QStringLiteral("Cannot move"), name, [&] {
                    client.rename(folder + name, archive + QLatin1Char('/') + today + QLatin1Char('/') + name);
                });
            }
        }
    } catch (const AppError &e) {
        context.log(errorLine(e.message()));
    }
    if (client.connected())
        client.disconnect();
}

void RemoveUnfinishedFtpDownloads(const ServiceContext &context)
{
    const QString folder = ReadOption(context.optionPath(), QStringLiteral("PendingFolder"));
    if (folder.trimmed().isEmpty())
        return;
    const QDir pending(QDir::fromNativeSeparators(folder));
    for (const QString &name : pending.entryList({kPartPattern}, QDir::Files | QDir::Hidden | QDir::System)) {
        QFile part(pending.filePath(name));
        // A copy of the program that is downloading into it holds its lock.
        if (!part.open(QIODevice::ReadOnly) || ::flock(part.handle(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (part.remove())
            context.log(QStringLiteral("Remove unfinished FTP download : ") + name);
    }
}
