/*
 * Decides between the shared folders beside the program and a tree of the user's own. choose()
 * starts with the shared paths and replaces them only when commonWritable says no; folders are
 * made and the option file copied on that path alone.
 */
#include "SettingsFolders.h"

#include <QDir>
#include <QFile>

namespace {

const QString kOptionFile = QStringLiteral("ProjOptions");

} // namespace

QString SettingsFolders::sharedOptionPath(const QString &programDir)
{
    return QDir::cleanPath(programDir + QStringLiteral("/../Common/") + kOptionFile);
}

QString SettingsFolders::sharedOthersPath(const QString &programDir)
{
    return QDir::cleanPath(programDir + QStringLiteral("/../Others"));
}

QString SettingsFolders::perUserBase(const QString &documentsDir)
{
    return documentsDir + QStringLiteral("/Tessavin/Utilities/Drovalenk");
}

SettingsFolders SettingsFolders::choose(const QString &programDir, const QString &documentsDir,
                                        const std::function<bool()> &commonWritable)
{
    SettingsFolders folders;
    folders.sOptionPath = sharedOptionPath(programDir);
    folders.sOthersPath = sharedOthersPath(programDir);
    if (commonWritable())
        return folders;

    const QString base = perUserBase(documentsDir);
    if (!QDir(base + QStringLiteral("/Common")).exists()) {
        // Failures are ignored here: the option store reports a missing file when first read.
        QDir().mkdir(documentsDir + QStringLiteral("/Tessavin"));
        // mkdir() makes a single level, so each parent has to come before its child.
        QDir().mkdir(documentsDir + QStringLiteral("/Tessavin/Utilities"));
        QDir().mkdir(base);
        QDir().mkdir(base + QStringLiteral("/Common"));
        QDir().mkdir(base + QStringLiteral("/Others"));
    }
    // Kept before the path is overwritten, as the source of the copy below.
    const QString shared = folders.sOptionPath;
    folders.sOptionPath = base + QStringLiteral("/Common/") + kOptionFile;
    folders.sOthersPath = base + QStringLiteral("/Others");
    folders.perUser = true;
    // A copy the user already has keeps its changes; later changes to the shared file do not reach
    // it.
    if (!QFile::exists(folders.sOptionPath))
        QFile::copy(shared, folders.sOptionPath);
    return folders;
}
