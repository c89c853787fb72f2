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
    const QString asNamed = dir.filePath(fileName);
    if (QFileInfo::exists(asNamed))
        return asNamed;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries) {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return asNamed;
}

void save(const MemTable &list, const QString &folder, const QString &fileName)
{
    SaveFormattedXml(QString::fromUtf8(DataPacket::write(list, DataPacket::Layout::Indented)), resolve(folder, fileName));
}

namespace {

// All the packet is written from: the fields and every value, Null told from empty; a null
// array for a list with detail tables, which is always written.
QByteArray contentOf(const MemTable &list)
{
    // Worked out twice for every file of an unattended run: texts go in as they are kept, in UTF-8,
    // each behind its length, so that no two lists give the same content.
    const auto number = [](QByteArray &content, qint64 value, char separator) {
        char digits[24];
        const char *end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        content.append(digits, end - digits).append(separator);
    };
    const auto text = [&number](QByteArray &content, QByteArrayView utf8) {
        number(content, utf8.size(), ':');
        content.append(utf8);
    };
    QByteArray content;
    content.reserve(1024);
    for (const FieldDef &def : list.fieldDefs()) {
        if (def.type == FieldType::DataSet)
            return QByteArray();
        text(content, def.name.toUtf8());
        number(content, int(def.type), '\x1f');
        number(content, def.size, '\x1f');
        content.append(def.required ? '1' : '0').append(def.readOnly ? '1' : '0').append('\x1e');
    }
    number(content, list.nextAutoIncValue(), '\x1d');
    const std::vector<FieldDef> &defs = list.fieldDefs();
    for (int row = 0; row < list.physicalCount(); ++row) {
        for (int field = 0; field < list.fieldCount(); ++field) {
            if (list.physicalIsNull(row, field)) {
                content.append('\x01');
            } else if (valueKindOf(defs[size_t(field)].type) == ValueKind::Text) {
                content.append('T');
                text(content, list.physicalUtf8(row, field));
            } else {
                const QVariant value = list.physicalValue(row, field);
                number(content, value.typeId(), '\x02');
                text(content, value.toString().toUtf8());
            }
        }
        content.append('\x1e');
    }
    return content;
}

} // namespace

void SaveMemo::save(const MemTable &list, const QString &folder, const QString &fileName)
{
    const QString path = resolve(folder, fileName);
    const QByteArray content = contentOf(list);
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
