#pragma once

#include <QString>
#include <QStringList>

// Which pending files an import window takes in an unattended run.
namespace PendingFileMatch {

// A window of bizType takes a file when bizType occurs in the file's path relative to the pending
// folder (upper-cased), and no longer BizType of the auto post list that contains bizType occurs
// there too: "AR_DP" leaves "AR_DP_REFUND" files to their own window, "ST_ITEM" leaves
// "ST_ITEM_TPL" files. listBizTypes are the auto post list's business objects.
bool takes(const QString &bizType, const QString &relativePath, const QStringList &listBizTypes);

// takes() for one window over a whole run: its BizType and the longer ones of the list that
// contain it are upper-cased once, not again for every file.
class Matcher
{
public:
    Matcher(const QString &bizType, const QStringList &listBizTypes);
    bool takes(const QString &relativePath) const;

private:
    QString m_own;
    QStringList m_longer; // the list's BizTypes longer than m_own that contain it, upper-cased
};

// The path below the pending folder; the path itself when it does not lie below it.
QString relativePath(const QString &pendingFolder, const QString &path);

// The BIZOBJ of every row of the option AutoPostList, upper-cased; empty when the option is
// blank or cannot be read as a list.
QStringList autoPostBizTypes(const QString &optionPath);

} // namespace PendingFileMatch
