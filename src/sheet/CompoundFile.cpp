/*
 * Lays out a compound file in memory as header, stream sectors, FAT, DIFAT extension and one
 * directory sector, in that order. Sector numbers count from after the header, so sector n starts
 * at byte (n + 1) * 512. build() settles the sector counts first, because the header, the FAT and
 * the directory all refer to positions that follow from them. The parts must then be appended in
 * exactly that order.
 */
#include "CompoundFile.h"

#include <QtEndian>

#include <vector>

namespace CompoundFile {

namespace {

constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr int kSector = 512;
constexpr int kEntriesPerSector = kSector / 4;
constexpr int kHeaderDifat = 109;
constexpr int kMiniCutoff = 4096;

void put16(QByteArray &out, int at, quint16 v) { qToLittleEndian(v, out.data() + at); }
void put32(QByteArray &out, int at, quint32 v) { qToLittleEndian(v, out.data() + at); }

// One 128-byte entry. The name is cut at 31 UTF-16 units, which leaves room for the terminating
// zero in its 64 bytes; both sibling links stay kFree, so a storage can hold one child at most.
QByteArray directoryEntry(const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray entry(128, '\0');
    for (int i = 0; i < name.size() && i < 31; ++i)
        put16(entry, i * 2, name.at(i).unicode());
    // The length counts bytes and includes the terminating zero: "Workbook" gives (8 + 1) * 2 =
    // 18.
    put16(entry, 64, quint16((std::min<int>(int(name.size()), 31) + 1) * 2));
    entry[66] = char(type);
    entry[67] = 1; // black
    put32(entry, 68, kFree);
    put32(entry, 72, kFree);
    put32(entry, 76, child);
    put32(entry, 116, start);
    put32(entry, 120, size);
    return entry;
}

} // namespace

QByteArray build(const QString &streamName, const QByteArray &stream)
{
    QByteArray data = stream;
    if (data.size() < kMiniCutoff)
        data.append(QByteArray(kMiniCutoff - data.size(), '\0'));
    const quint32 dataSectors = quint32((data.size() + kSector - 1) / kSector);
    // Fills the last sector: 5000 bytes take 10 sectors and 120 zeros. Unlike the padding to
    // kMiniCutoff, these zeros are not counted in the size the directory gives.
    data.append(QByteArray(qsizetype(dataSectors) * kSector - data.size(), '\0'));

    // Sectors: the stream, the FAT, the DIFAT extension, one directory sector.
    quint32 fat = 1;
    quint32 difat = 0;
    // The FAT also describes its own sectors and the DIFAT's, so its size is found by trying. With
    // 127 data sectors one FAT sector is too few (127 + 1 + 0 + 1 = 129 entries, 128 fit); two are
    // enough.
    while (true) {
        // Rounds up: a DIFAT sector lists 127 FAT sectors, its last slot being the link onward.
        // 110 FAT sectors need one, 237 need two.
        difat = fat > quint32(kHeaderDifat) ? (fat - kHeaderDifat + kEntriesPerSector - 2) / (kEntriesPerSector - 1) : 0;
        const quint32 total = dataSectors + fat + difat + 1;
        if (quint64(fat) * kEntriesPerSector >= total)
            break;
        ++fat;
    }
    const quint32 fatStart = dataSectors;
    const quint32 difatStart = fatStart + fat;
    const quint32 dirSector = difatStart + difat;

    std::vector<quint32> table(size_t(fat) * kEntriesPerSector, kFree);
    for (quint32 s = 0; s < dataSectors; ++s)
        table[s] = s + 1 < dataSectors ? s + 1 : kEndOfChain;
    for (quint32 s = 0; s < fat; ++s)
        table[fatStart + s] = kFatSector;
    for (quint32 s = 0; s < difat; ++s)
        table[difatStart + s] = kDifatSector;
    table[dirSector] = kEndOfChain;

    QByteArray header(kSector, '\0');
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    for (int i = 0; i < 8; ++i)
        header[i] = char(signature[i]);
    put16(header, 24, 0x003E);
    put16(header, 26, 0x0003);
    put16(header, 28, 0xFFFE);
    put16(header, 30, 9);
    put16(header, 32, 6);
    put32(header, 44, fat);
    put32(header, 48, dirSector);
    put32(header, 56, kMiniCutoff);
    put32(header, 60, kEndOfChain);
    put32(header, 64, 0);
    put32(header, 68, difat ? difatStart : kEndOfChain);
    put32(header, 72, difat);
    for (int i = 0; i < kHeaderDifat; ++i)
        put32(header, 76 + i * 4, quint32(i) < fat ? fatStart + quint32(i) : kFree);

    QByteArray out = header;
    out.reserve(qsizetype(dirSector + 2) * kSector);
    out.append(data);
    QByteArray fatBytes(qsizetype(table.size()) * 4, '\0');
    for (size_t i = 0; i < table.size(); ++i)
        put32(fatBytes, int(i * 4), table[i]);
    out.append(fatBytes);
    for (quint32 s = 0; s < difat; ++s) {
        QByteArray sector(kSector, '\0');
        for (int i = 0; i < kEntriesPerSector - 1; ++i) {
            // Continues where the header's 109 entries end: the second DIFAT sector starts at FAT
            // sector 109 + 127 = 236.
            const quint32 index = kHeaderDifat + s * (kEntriesPerSector - 1) + quint32(i);
            put32(sector, i * 4, index < fat ? fatStart + index : kFree);
        }
        put32(sector, kSector - 4, s + 1 < difat ? difatStart + s + 1 : kEndOfChain);
        out.append(sector);
    }
    QByteArray directory;
    directory.append(directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0));
    directory.append(directoryEntry(streamName, 2, kFree, 0, quint32(std::max<qsizetype>(stream.size(), kMiniCutoff))));
    // Unused entries fill the sector up to four. Their name length is reset to 0, since
    // directoryEntry() counts a terminator even for an empty name.
    while (directory.size() < kSector) {
        QByteArray empty = directoryEntry(QString(), 0, kFree, 0, 0);
        put16(empty, 64, 0);
        empty[67] = 0;
        directory.append(empty);
    }
    out.append(directory);
    return out;
}

} // namespace CompoundFile
