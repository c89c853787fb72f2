/*
 * Decides by substring search on upper-cased text which window takes a pending file.
 * autoPostBizTypes yields the BizTypes to compare with, relativePath cuts off the pending folder
 * so that its own name cannot match, and Matcher applies both tests to what is left.
 */
#include "PendingFileMatch.h"

#include "DataPacket.h"
#include "MemTable.h"
#include "OptionStore.h"

#include <QDir>

namespace PendingFileMatch {

bool takes(const QString &bizType, const QString &relativePath, const QStringList &listBizTypes)
{
    return Matcher(bizType, listBizTypes).takes(relativePath);
}

Matcher::Matcher(const QString &bizType, const QStringList &listBizTypes)
    : m_own(bizType.toUpper())
{
    for (const QString &other : listBizTypes) {
        QString longer = other.toUpper();
        // The size test keeps the window's own BizType, which contains itself, out of m_longer;
        // without it the window would refuse every file.
        if (longer.size() > m_own.size() && longer.contains(m_own))
            m_longer << std::move(longer);
    }
}

bool Matcher::takes(const QString &relativePath) const
{
    const QString path = relativePath.toUpper();
    if (m_own.isEmpty() || !path.contains(m_own))
        return false;
    for (const QString &longer : m_longer) {
        if (path.contains(longer))
            return false;
    }
    return true;
}

QString relativePath(const QString &pendingFolder, const QString &path)
{
    if (pendingFolder.trimmed().isEmpty())
        return path;
    const QString relative = QDir(pendingFolder).relativeFilePath(path);
    return relative.startsWith(QStringLiteral("..")) ? path : relative;
}

QStringList autoPostBizTypes(const QString &optionPath)
{
    const QString packet = ReadOption(optionPath, QStringLiteral("AutoPostList"));
    if (packet.trimmed().isEmpty())
        return {};
    MemTable list;
    try {
        DataPacket::read(list, packet.toUtf8());
    } catch (const AppError &) {
        // An unreadable option counts as an empty list, so no longer BizType then holds a window
        // back from a file.
        return {};
    }
    const int column = list.fieldIndex(QStringLiteral("BIZOBJ"));
    if (column < 0)
        return {};
    QStringList names;
    for (int row = 0; row < list.physicalCount(); ++row)
        names << list.physicalText(row, column).trimmed().toUpper();
    return names;
}

} // namespace PendingFileMatch
