#include "MappingTemplate.h"

#include "DataPacket.h"
#include "OptionStore.h"

#include <QDir>
#include <QFileInfo>

namespace MappingTemplate {

QString resolve(const QString &folder, const QString &fileName)
{
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(fileName)))
        return dir.filePath(fileName);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries) {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return dir.filePath(fileName);
}

void save(const MemTable &list, const QString &folder, const QString &fileName)
{
    SaveFormattedXml(QString::fromUtf8(DataPacket::write(list, DataPacket::Layout::Indented)), resolve(folder, fileName));
}

void load(MemTable &list, const QString &folder, const QString &fileName)
{
    DataPacket::loadFromFile(list, resolve(folder, fileName));
}

} // namespace MappingTemplate
