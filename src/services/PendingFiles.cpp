/*
 * Lists the files waiting in the pending folder, moves finished ones away and finds names that are
 * still free. GetFileList walks the whole tree, then orders its files by pattern; DoneFolder::read
 * fetches the settings that MoveXLS needs for each file, and FreeFileName supplies the target
 * name. An unusable pending folder raises AppError, while a failed move is logged and gives an
 * empty text, so the caller can go on to the next file.
 */
#include "PendingFiles.h"

#include "AppError.h"
#include "CommonFolder.h"
#include "DesktopServices.h"
#include "OptionStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// The order here is the order of the list GetFileList returns.
const QStringList kPatterns = QStringLiteral("*.json;*.xls;*.xlsx;*.csv;*.txt").split(QLatin1Char(';'));

bool hasInvalidPathCharacters(const QString &path)
{
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>')
            || c == QLatin1Char('|'))
            return true;
    }
    return false;
}

// Depth-first, each folder in name order (the order the original platform lists a folder in);
// a subfolder is entered where the listing meets it. Linked folders are not entered, so a link
// back to a parent cannot loop.
void walk(const QDir &folder, QFileInfoList &files)
{
    // Only the last four letters count, so "Done" and "Undone" both match. This keeps files
    // MoveXLS put in a "Done" folder from being listed again. Subfolders are still entered, and
    // judged by their own names.
    const bool doneFolder = folder.absolutePath().right(4).toUpper() == QLatin1String("DONE");
    const QFileInfoList entries = folder.entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            if (!entry.isSymLink())
                walk(QDir(entry.absoluteFilePath()), files);
        } else if (!doneFolder) {
            files << entry;
        }
    }
}

} // namespace

QString GetFileList(const ServiceContext &context)
{
    const QString pending = ReadOption(context.optionPath(), QStringLiteral("PendingFolder"));
    // Must come before the existence test: QDir takes an empty path as the current folder, which
    // exists.
    if (pending.trimmed().isEmpty())
        throw AppError(QStringLiteral("Path is empty"));
    if (hasInvalidPathCharacters(pending))
        throw AppError(QStringLiteral("Invalid characters in path"));
    const QDir root(QDir::fromNativeSeparators(pending));
    if (!root.exists())
        throw AppError(QStringLiteral("The specified path was not found"));

    // The tree is walked once and its files taken pattern after pattern, each in the walk's order.
    QFileInfoList files;
    walk(root, files);
    QStringList names;
    names.reserve(files.size());
    for (const QFileInfo &file : std::as_const(files))
        names << file.fileName();
    QString list;
    for (const QString &wildcard : kPatterns) {
        // The expression is anchored to the whole name, so "*.xls" does not match "a.xlsx" and no
        // file is listed twice.
        const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(wildcard),
                                         QRegularExpression::CaseInsensitiveOption);
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (pattern.match(names.at(i)).hasMatch())
                list += QDir::toNativeSeparators(files.at(i).absoluteFilePath()) + QLatin1String("\r\n");
        }
    }
    return list;
}

QString FreeFileName(const QString &folder, const QString &wanted, const QDateTime &now)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(wanted)))
        return wanted;
    const QFileInfo info(wanted);
    // Only the last suffix is split off: "a.b.xlsx" becomes "a.b_20240131093000.xlsx". A name
    // without a suffix gets no trailing dot.
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = info.completeBaseName() + QLatin1Char('_') + now.toString(QStringLiteral("yyyyMMddHHmmss"));
    QString name = stem + suffix;
    // The time stays fixed here, so a second clash within the same second needs the counter, which
    // starts at 2.
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n)
        name = stem + QLatin1Char('_') + QString::number(n) + suffix;
    return name;
}

DoneFolder DoneFolder::read(const ServiceContext &context)
{
    const QStringList options = ReadOptions(context.optionPath(), {QStringLiteral("InclSubFolder"), QStringLiteral("DoneFolder")});
    // Only a capital "T" selects the folder beside the file.
    return {options.at(0) == QLatin1String("T"), options.at(1)};
}

QString MoveXLS(const ServiceContext &context, const QString &lFN, const DoneFolder &done)
{
    const QFileInfo source(QDir::fromNativeSeparators(lFN));
    QString folder;
    if (done.besideFile) {
        folder = source.dir().filePath(QStringLiteral("Done"));
    } else {
        folder = QDir::fromNativeSeparators(done.folder.trimmed());
        if (folder.isEmpty()) {
            context.log(QStringLiteral("Error : Done Folder is not set, %1 stays pending").arg(lFN));
            return QString();
        }
    }
    // The folder is never created here, not even the "Done" folder beside the file.
    if (!QFileInfo(folder).isDir()) {
        context.log(QStringLiteral("Error : Done Folder %1 not found, %2 stays pending")
                        .arg(QDir::toNativeSeparators(folder), lFN));
        return QString();
    }
    const QString target = QDir(folder).filePath(FreeFileName(folder, source.fileName(), context.now()));
    QFile file(source.absoluteFilePath());
    // QFile::rename refuses an existing target, so a file that appears after FreeFileName looked
    // is not overwritten; the move fails and is logged.
    if (!file.rename(target)) {
        context.log(QStringLiteral("Error : Cannot move %1 to %2 - %3")
                        .arg(lFN, QDir::toNativeSeparators(target), file.errorString()));
        return QString();
    }
    return QDir::toNativeSeparators(target);
}

QString GetDeskTopPath(const ServiceContext &context)
{
    // A test supplied by the context takes the place of the real check of the common folder.
    const bool writable = context.commonWritable ? context.commonWritable()
                                                 : IsCommonFolderWritable(QStringLiteral("ProjOptions"), CommonFolder());
    if (writable)
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return DesktopServices::documentsFolder();
}
