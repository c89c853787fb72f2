#include "LastPostedStatus.h"

#include "AppError.h"
#include "FdStorage.h"
#include "MemTable.h"

#include <QDir>
#include <QFileInfo>

namespace LastPostedStatus {

namespace {

// The BizType names the files; one that could lead out of the templates folder names none.
QString pathIn(const QString &othersPath, const QString &fileName, const QString &bizType)
{
    if (bizType.isEmpty() || bizType.contains(QLatin1Char('/')) || bizType.contains(QLatin1Char('\\')) || bizType.startsWith(QLatin1Char('.')))
        throw AppError(QStringLiteral("\"%1\" cannot name a last posted status file.").arg(bizType));
    return QDir(othersPath).filePath(fileName);
}

// Reads the file into a fresh table named like the target, or leaves it empty when there is none.
bool readIfPresent(const QString &path, MemTable &fresh)
{
    if (!QFileInfo::exists(path))
        return false;
    FdStorage::loadFromFile(fresh, path);
    return true;
}

} // namespace

QString dataFileName(const QString &bizType)
{
    return bizType + QStringLiteral("-ST-cdsData.xml");
}

QString docNoFileName(const QString &bizType)
{
    return bizType + QStringLiteral("-ST-cdsDocNo.xml");
}

void save(const QString &othersPath, const QString &bizType, const MemTable &cdsData, const MemTable &cdsDocNo)
{
    FdStorage::saveToFile(cdsData, pathIn(othersPath, dataFileName(bizType), bizType));
    FdStorage::saveToFile(cdsDocNo, pathIn(othersPath, docNoFileName(bizType), bizType));
}

void load(const QString &othersPath, const QString &bizType, MemTable &cdsData, MemTable &cdsDocNo)
{
    // Both files are read before either table changes, so a damaged second file leaves the first
    // table as it was too.
    MemTable data(cdsData.name());
    MemTable docNo(cdsDocNo.name());
    const bool haveData = readIfPresent(pathIn(othersPath, dataFileName(bizType), bizType), data);
    const bool haveDocNo = readIfPresent(pathIn(othersPath, docNoFileName(bizType), bizType), docNo);
    if (haveData)
        cdsData.swapContents(data);
    if (haveDocNo)
        cdsDocNo.swapContents(docNo);
}

} // namespace LastPostedStatus
