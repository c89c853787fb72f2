#pragma once

#include <QString>

#include <functional>

// Where the option file and the templates live: shared beside the program (programDir/../Common
// and ../Others) when that folder can be used, otherwise a per-user tree under the documents
// folder (Tessavin/Utilities/Drovalenk/Common and /Others).
struct SettingsFolders
{
    QString sOptionPath;
    QString sOthersPath;
    bool perUser = false;

    static QString sharedOptionPath(const QString &programDir);
    static QString sharedOthersPath(const QString &programDir);
    static QString perUserBase(const QString &documentsDir);

    // commonWritable answers whether the shared folder can be used. When it cannot, the per-user
    // folders are made as needed and the shared option file is copied there unless one exists.
    static SettingsFolders choose(const QString &programDir, const QString &documentsDir,
                                  const std::function<bool()> &commonWritable);
};
