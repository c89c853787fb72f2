#include "CompoundDirectory.h"

#include <QFile>
#include <QtEndian>

#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr quint32 kLastRegularSector = 0xFFFFFFFA;
constexpr int kHeaderFatSectors = 109;
constexpr int kEntrySize = 128;
constexpr int kStreamEntry = 2;

quint32 u32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 u16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// The sectors of a file; sector n follows the header at (n + 1) sector sizes.
class Sectors
{
public:
    Sectors(QFile &file, int shift) : m_file(file), m_size(qint64(1) << shift)
    {
        m_count = file.size() / m_size - 1 + (file.size() % m_size ? 1 : 0);
    }
    qint64 size() const { return m_size; }
    qint64 count() const { return m_count; }
    bool read(quint32 sector, QByteArray &out)
    {
        if (sector >= m_count || !m_file.seek((qint64(sector) + 1) * m_size))
            return false;
        out = m_file.read(m_size);
        if (out.size() < m_size)
            out.append(QByteArray(m_size - out.size(), '\0'));
        return true;
    }

private:
    QFile &m_file;
    qint64 m_size;
    qint64 m_count = 0;
};

// The sector allocation table: for each sector, the next of its chain.
std::vector<quint32> readFat(const QByteArray &header, Sectors &sectors)
{
    const qint64 fatCount = u32(header, 0x2C);
    if (fatCount > sectors.count())
        return {};
    std::vector<quint32> fatSectors;
    for (int i = 0; i < kHeaderFatSectors && qint64(fatSectors.size()) < fatCount; ++i)
        fatSectors.push_back(u32(header, 0x4C + 4 * i));
    // Files of more than 109 FAT sectors list the rest in a chain of their own.
    QByteArray sector;
    const qsizetype perSector = sectors.size() / 4 - 1;
    quint32 next = u32(header, 0x44);
    for (qint64 hops = 0; qint64(fatSectors.size()) < fatCount && next <= kLastRegularSector; ++hops) {
        if (hops > sectors.count() || !sectors.read(next, sector))
            return {};
        for (qsizetype i = 0; i < perSector && qint64(fatSectors.size()) < fatCount; ++i)
            fatSectors.push_back(u32(sector, 4 * i));
        next = u32(sector, 4 * perSector);
    }
    std::vector<quint32> fat;
    fat.reserve(fatSectors.size() * size_t(sectors.size() / 4));
    for (const quint32 s : fatSectors) {
        if (!sectors.read(s, sector))
            return {};
        for (qsizetype i = 0; i < sectors.size() / 4; ++i)
            fat.push_back(u32(sector, 4 * i));
    }
    return fat;
}

// size bytes of the chain from start through the table (size -1: the whole chain), read a unit at
// a time. A stream larger than the units there are (available bytes), or whose chain ends early
// or comes back to a unit it passed, gives nothing.
QByteArray readChain(const std::vector<quint32> &table, quint32 start, qint64 size, qint64 unit, qint64 available,
                     const std::function<bool(quint32, QByteArray &)> &readUnit)
{
    const bool whole = size < 0;
    if (size == 0 || size > available)
        return {};
    QByteArray out;
    out.reserve(whole ? 0 : size);
    QByteArray piece;
    std::vector<bool> passed(table.size());
    quint32 current = start;
    while (whole || out.size() < size) {
        if (whole && current > kLastRegularSector)
            break;
        if (current >= table.size() || passed[current] || !readUnit(current, piece))
            return {};
        passed[current] = true;
        out.append(piece.constData(), whole ? unit : std::min<qint64>(unit, size - out.size()));
        current = table[current];
    }
    return out;
}

struct Entry
{
    QString name;
    int type = 0;
    quint32 start = 0;
    qint64 size = 0;
};

// The header, allocation table and directory of an open compound file.
class Compound
{
public:
    explicit Compound(QFile &file) : m_file(file) {}

    bool open()
    {
        m_header = m_file.read(512);
        if (m_header.size() < 512 || !m_header.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
            return false;
        const int shift = u16(m_header, 0x1E);
        if (shift != 9 && shift != 12)
            return false;
        m_sectors.emplace(m_file, shift);
        m_fat = readFat(m_header, *m_sectors);
        return true;
    }

    // Every stream and storage entry of the directory, and the root first.
    std::vector<Entry> entries()
    {
        std::vector<Entry> out;
        QByteArray sector;
        quint32 current = u32(m_header, 0x30);
        // A chain that runs in a circle ends once it is longer than the file has sectors.
        for (qint64 hops = 0; current <= kLastRegularSector && hops <= m_sectors->count(); ++hops) {
            if (!m_sectors->read(current, sector))
                return {};
            for (qsizetype at = 0; at + kEntrySize <= sector.size(); at += kEntrySize) {
                const int nameBytes = u16(sector, at + 0x40);
                Entry entry;
                entry.type = sector.at(at + 0x42);
                if (nameBytes < 2 || nameBytes > 64)
                    entry.type = 0;
                for (int i = 0; i + 2 < nameBytes && entry.type; i += 2)
                    entry.name.append(QChar(u16(sector, at + i)));
                entry.start = u32(sector, at + 0x74);
                // Version 3 files keep only the low half of the size; the high half may hold anything.
                entry.size = m_sectors->size() == 512 ? u32(sector, at + 0x78) : qFromLittleEndian<qint64>(sector.constData() + at + 0x78);
                out.push_back(entry);
            }
            if (current >= m_fat.size())
                break;
            current = m_fat[current];
        }
        return out;
    }

    QByteArray stream(const Entry &entry, const Entry &root)
    {
        const auto readSector = [this](quint32 sector, QByteArray &out) { return m_sectors->read(sector, out); };
        const qint64 sector = m_sectors->size();
        const qint64 inFile = m_sectors->count() * sector;
        if (entry.size >= u32(m_header, 0x38))
            return readChain(m_fat, entry.start, entry.size, sector, inFile, readSector);
        // Small streams live in the mini stream, in units of their own, chained by the mini table.
        const qint64 miniSize = qint64(1) << std::min<int>(u16(m_header, 0x20), 16);
        const QByteArray miniTableBytes =
            readChain(m_fat, u32(m_header, 0x3C), qint64(u32(m_header, 0x40)) * sector, sector, inFile, readSector);
        // The root's own size is left aside: some writers leave it 0.
        const QByteArray miniStream = readChain(m_fat, root.start, -1, sector, inFile, readSector);
        std::vector<quint32> miniTable(size_t(miniTableBytes.size() / 4));
        for (size_t i = 0; i < miniTable.size(); ++i)
            miniTable[i] = u32(miniTableBytes, qsizetype(i) * 4);
        const QByteArray small = readChain(miniTable, entry.start, entry.size, miniSize, miniStream.size(), [&](quint32 unit, QByteArray &out) {
            if ((qint64(unit) + 1) * miniSize > miniStream.size())
                return false;
            out = miniStream.mid(qint64(unit) * miniSize, miniSize);
            return true;
        });
        // Some writers keep small streams in whole sectors all the same.
        return small.isEmpty() ? readChain(m_fat, entry.start, entry.size, sector, inFile, readSector) : small;
    }

private:
    QFile &m_file;
    QByteArray m_header;
    std::optional<Sectors> m_sectors;
    std::vector<quint32> m_fat;
};

} // namespace

QStringList CompoundDirectory::streamNames(const QString &fileName)
{
    QFile file(fileName);
    Compound compound(file);
    if (!file.open(QIODevice::ReadOnly) || !compound.open())
        return {};
    QStringList names;
    for (const Entry &entry : compound.entries()) {
        if (entry.type == kStreamEntry)
            names.append(entry.name);
    }
    return names;
}

QByteArray CompoundDirectory::streamData(const QString &fileName, const QStringList &names)
{
    QFile file(fileName);
    Compound compound(file);
    if (!file.open(QIODevice::ReadOnly) || !compound.open())
        return {};
    const std::vector<Entry> entries = compound.entries();
    if (entries.empty())
        return {};
    for (const QString &name : names) {
        for (const Entry &entry : entries) {
            if (entry.type == kStreamEntry && entry.name.compare(name, Qt::CaseInsensitive) == 0)
                return compound.stream(entry, entries.front());
        }
    }
    return {};
}
