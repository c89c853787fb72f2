/*
 * Finds the settings folder relative to the executable and tests it by doing the real work: a
 * probe file is created and removed, then one option is read and written back.
 */
#include "CommonFolder.h"

#include "OptionStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <exception>

QString CommonFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Common"));
}

bool IsCommonFolderWritable(const QString &optionFileName, const QString &commonFolder)
{
    const QDir folder(commonFolder);
    QFile probe(folder.filePath(QStringLiteral("chk.tmp")));
    // NewOnly makes the open fail when chk.tmp already exists, so a file this call did not create
    // is neither emptied nor removed below.
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    probe.close();
    probe.remove();

    const QString optionFile = folder.filePath(optionFileName);
    try {
        QString icon = ReadOption(optionFile, QStringLiteral("Icon")).trimmed();
        if (icon.isEmpty())
            icon = QStringLiteral("0");
        WriteOption(optionFile, QStringLiteral("Icon"), icon, QStringLiteral("Blob"));
    } catch (const std::exception &) {
        return false;
    }
    return true;
}
