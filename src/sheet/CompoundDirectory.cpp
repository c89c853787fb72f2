#include "CompoundDirectory.h"

#include <QFile>
#include <QtEndian>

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

} // namespace

QStringList CompoundDirectory::streamNames(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = file.read(512);
    if (header.size() < 512 || !header.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return {};
    const int shift = u16(header, 0x1E);
    if (shift != 9 && shift != 12)
        return {};
    Sectors sectors(file, shift);
    const std::vector<quint32> fat = readFat(header, sectors);
    QStringList names;
    QByteArray sector;
    quint32 current = u32(header, 0x30);
    // A chain that runs in a circle ends once it is longer than the file has sectors.
    for (qint64 hops = 0; current <= kLastRegularSector && hops <= sectors.count(); ++hops) {
        if (!sectors.read(current, sector))
            return {};
        for (qsizetype at = 0; at + kEntrySize <= sector.size(); at += kEntrySize) {
            const int nameBytes = u16(sector, at + 0x40);
            if (sector.at(at + 0x42) != kStreamEntry || nameBytes < 2 || nameBytes > 64)
                continue;
            QString name;
            for (int i = 0; i + 2 < nameBytes; i += 2)
                name.append(QChar(u16(sector, at + i)));
            names.append(name);
        }
        if (current >= fat.size())
            break;
        current = fat[current];
    }
    return names;
}
