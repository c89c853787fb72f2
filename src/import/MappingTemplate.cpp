#include "MappingTemplate.h"

#include "DataPacket.h"
#include "FileStamp.h"
#include "MemTable.h"
#include "OptionStore.h"
#include "TableFile.h"

#include <QDir>
#include <QFileInfo>

#include <charconv>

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

namespace {

// All the packet is written from: the fields and every value, Null told from empty; a null
// string for a list with detail tables, which is always written.
QString contentOf(const MemTable &list)
{
    // Appended piece by piece: worked out twice for every file of an unattended run, formatting
    // through arg() or a QString per number cost more than the comparison it serves.
    const auto separated = [](QString &content, qint64 number, QChar separator) {
        char digits[24];
        const char *end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        content.append(QLatin1StringView(digits, end - digits)).append(separator);
    };
    QString content;
    content.reserve(1024);
    for (const FieldDef &def : list.fieldDefs()) {
        if (def.type == FieldType::DataSet)
            return QString();
        content.append(def.name).append(QChar(0x1f));
        separated(content, int(def.type), QChar(0x1f));
        separated(content, def.size, QChar(0x1f));
        content.append(QLatin1Char(def.required ? '1' : '0')).append(QLatin1Char(def.readOnly ? '1' : '0')).append(QChar(0x1e));
    }
    separated(content, list.nextAutoIncValue(), QChar(0x1d));
    for (int row = 0; row < list.physicalCount(); ++row) {
        for (int field = 0; field < list.fieldCount(); ++field) {
            const QVariant value = list.physicalValue(row, field);
            if (value.isNull()) {
                content.append(QChar(0x1));
            } else {
                separated(content, value.typeId(), QChar(0x2));
                content.append(value.toString());
            }
            content.append(QChar(0x1f));
        }
        content.append(QChar(0x1e));
    }
    return content;
}

} // namespace

void SaveMemo::save(const MemTable &list, const QString &folder, const QString &fileName)
{
    const QString path = resolve(folder, fileName);
    const QString content = contentOf(list);
    const auto saved = m_saved.constFind(path);
    if (!content.isNull() && saved != m_saved.constEnd() && saved->content == content && saved->stamp
        && saved->stamp == FileStamp::of(path))
        return;
    m_saved.remove(path);
    SaveFormattedXml(QString::fromUtf8(DataPacket::write(list, DataPacket::Layout::Indented)), path);
    if (!content.isNull())
        m_saved.insert(path, {content, FileStamp::of(path)});
}

void load(MemTable &list, const QString &folder, const QString &fileName)
{
    DataPacket::loadFromFile(list, resolve(folder, fileName));
}

LoadMemo::LoadMemo() = default;
LoadMemo::~LoadMemo() = default;

void LoadMemo::load(MemTable &list, const QString &folder, const QString &fileName)
{
    const QString path = resolve(folder, fileName);
    QByteArray bytes = TableFile::load(path);
    auto read = m_read.find(path);
    if (read == m_read.end() || read->second.bytes != bytes) {
        m_read.erase(path);
        auto table = std::make_unique<MemTable>(list.name());
        DataPacket::read(*table, bytes);
        read = m_read.emplace(path, Read {std::move(bytes), std::move(table)}).first;
    }
    list.copyFrom(*read->second.table);
}

} // namespace MappingTemplate
