#include "MappingTemplate.h"

#include "DataPacket.h"
#include "FileStamp.h"
#include "MemTable.h"
#include "OptionStore.h"
#include "TableFile.h"

#include <QDir>

#include <charconv>
#include <string>

namespace MappingTemplate {

namespace {

struct Located
{
    QString path;
    std::optional<FileStamp> stamp; // none when no file is there
};

// The resolved path with the file's stamp. The stamp also tells that the file exists as named:
// one stat where a check of existence and a stamp would each ask the system (an unattended run
// finds its template three times for every file).
Located locate(const QString &folder, const QString &fileName)
{
    const QDir dir(folder);
    const QString asNamed = dir.filePath(fileName);
    if (std::optional<FileStamp> stamp = FileStamp::of(asNamed))
        return {asNamed, stamp};
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries) {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0) {
            const QString path = dir.filePath(entry);
            return {path, FileStamp::of(path)};
        }
    }
    return {asNamed, std::nullopt};
}

} // namespace

QString resolve(const QString &folder, const QString &fileName)
{
    return locate(folder, fileName).path;
}

void save(const MemTable &list, const QString &folder, const QString &fileName)
{
    SaveFormattedXml(QString::fromUtf8(DataPacket::write(list, DataPacket::Layout::Indented)), resolve(folder, fileName));
}

namespace {

// All the packet is written from: the fields and every value, Null told from empty; nothing for
// a list with detail tables, which is always written.
std::optional<std::string> contentOf(const MemTable &list)
{
    // Worked out twice for every file of an unattended run, so gathered as plain bytes: texts as
    // they are kept (in UTF-8, or a QString's UTF-16), each behind its length, so that no two lists
    // give the same content.
    std::string content;
    content.reserve(1024);
    const auto number = [&content](qint64 value, char separator) {
        char digits[24];
        const char *end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        content.append(digits, size_t(end - digits));
        content.push_back(separator);
    };
    const auto bytes = [&](const char *data, qsizetype size) {
        number(size, ':');
        content.append(data, size_t(size));
    };
    const auto text = [&](const QString &value) {
        bytes(reinterpret_cast<const char *>(value.utf16()), value.size() * qsizetype(sizeof(char16_t)));
    };
    for (const FieldDef &def : list.fieldDefs()) {
        if (def.type == FieldType::DataSet)
            return std::nullopt;
        text(def.name);
        number(int(def.type), '\x1f');
        number(def.size, '\x1f');
        content.push_back(def.required ? '1' : '0');
        content.push_back(def.readOnly ? '1' : '0');
        content.push_back('\x1e');
    }
    number(list.nextAutoIncValue(), '\x1d');
    const std::vector<FieldDef> &defs = list.fieldDefs();
    for (int row = 0; row < list.physicalCount(); ++row) {
        for (int field = 0; field < list.fieldCount(); ++field) {
            if (list.physicalIsNull(row, field)) {
                content.push_back('\x01');
            } else if (valueKindOf(defs[size_t(field)].type) == ValueKind::Text) {
                content.push_back('T');
                const QByteArrayView utf8 = list.physicalUtf8(row, field);
                bytes(utf8.data(), utf8.size());
            } else {
                const QVariant value = list.physicalValue(row, field);
                number(value.typeId(), '\x02');
                text(value.toString());
            }
        }
        content.push_back('\x1e');
    }
    return content;
}

} // namespace

void SaveMemo::save(const MemTable &list, const QString &folder, const QString &fileName)
{
    const Located located = locate(folder, fileName);
    const QString &path = located.path;
    std::optional<std::string> content = contentOf(list);
    const auto saved = m_saved.constFind(path);
    if (content && saved != m_saved.constEnd() && saved->content == *content && saved->stamp
        && saved->stamp == located.stamp)
        return;
    m_saved.remove(path);
    SaveFormattedXml(QString::fromUtf8(DataPacket::write(list, DataPacket::Layout::Indented)), path);
    if (content)
        m_saved.insert(path, {std::move(*content), FileStamp::of(path)});
}

void load(MemTable &list, const QString &folder, const QString &fileName)
{
    DataPacket::loadFromFile(list, resolve(folder, fileName));
}

LoadMemo::LoadMemo() = default;
LoadMemo::~LoadMemo() = default;

void LoadMemo::load(MemTable &list, const QString &folder, const QString &fileName)
{
    const qint64 readAt = FileStamp::now();
    const Located located = locate(folder, fileName);
    const QString &path = located.path;
    const std::optional<FileStamp> &stamp = located.stamp;
    auto read = m_read.find(path);
    if (read == m_read.end() || !stamp || !read->second.settled || read->second.stamp != *stamp) {
        QByteArray bytes = TableFile::load(path);
        if (read == m_read.end() || read->second.bytes != bytes) {
            m_read.erase(path);
            auto table = std::make_unique<MemTable>(list.name());
            DataPacket::read(*table, bytes);
            read = m_read.emplace(path, Read {std::move(bytes), std::move(table), {}, false}).first;
        }
        // The stamp belongs to the bytes only when the file did not change while it was read.
        read->second.stamp = stamp.value_or(FileStamp {});
        read->second.settled = stamp && FileStamp::of(path) == stamp && stamp->settledAt(readAt);
    }
    list.copyFrom(*read->second.table);
}

} // namespace MappingTemplate
