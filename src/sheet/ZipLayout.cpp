#include "ZipLayout.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr qsizetype kEndSize = 22;
constexpr qsizetype kCentralSize = 46;
constexpr qsizetype kLocalSize = 30;
constexpr qsizetype kLocatorSize = 20;
// The tail libzip searches for the end record: the record, the longest comment, a ZIP64 locator.
constexpr qsizetype kTailSearched = kEndSize + 65535 + kLocatorSize;
constexpr quint32 kNone32 = 0xFFFFFFFF; // a field that says its value is in a ZIP64 extra field
constexpr quint16 kNone16 = 0xFFFF;

quint16 u16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 u32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

// Extra fields of a central record that change nothing libzip compares: well formed, and neither
// ZIP64 sizes nor a Unicode path (which replaces the name the local header is compared with).
bool plainExtra(QByteArrayView extra)
{
    qsizetype at = 0;
    while (at < extra.size()) {
        if (extra.size() - at < 4)
            return false;
        const quint16 id = u16(extra.data() + at);
        const quint16 length = u16(extra.data() + at + 2);
        if (id == 0x0001 || id == 0x7075 || extra.size() - at - 4 < length)
            return false;
        at += 4 + length;
    }
    return true;
}

} // namespace

bool ZipLayout::plainlyConsistent(QByteArrayView zip)
{
    const qsizetype size = zip.size();
    if (size < kEndSize)
        return false;
    // One end record in the tail leaves libzip no candidates to weigh against each other.
    // (Searched as libzip does, by the first byte: a general search costs more than opening.)
    const qsizetype tailStart = std::max<qsizetype>(0, size - kTailSearched);
    const std::string_view tail(zip.data() + tailStart, size_t(size - tailStart));
    const std::string_view magic("PK\5\6", 4);
    const size_t found = tail.find(magic);
    if (found == std::string_view::npos || tail.find(magic, found + 1) != std::string_view::npos)
        return false;
    const qsizetype end = tailStart + qsizetype(found);
    if (size - end < kEndSize)
        return false;
    const char *e = zip.data() + end;
    const quint16 entries = u16(e + 10);
    const quint32 directorySize = u32(e + 12);
    const quint32 directoryOffset = u32(e + 16);
    if (u16(e + 4) != 0 || u16(e + 6) != 0 || u16(e + 8) != entries || entries == kNone16 || directorySize == kNone32
        || directoryOffset == kNone32 || end + kEndSize + u16(e + 20) != size)
        return false;
    if (end >= kLocatorSize && zip.sliced(end - kLocatorSize, 4) == QByteArrayView("PK\6\7"))
        return false;
    if (qint64(directoryOffset) + qint64(directorySize) != end)
        return false;

    std::vector<QByteArrayView> names;
    names.reserve(entries);
    qsizetype at = directoryOffset;
    for (int i = 0; i < entries; ++i) {
        if (end - at < kCentralSize)
            return false;
        const char *c = zip.data() + at;
        const quint32 packed = u32(c + 20);
        const quint32 unpacked = u32(c + 24);
        const quint16 nameLength = u16(c + 28);
        const quint16 extraLength = u16(c + 30);
        const quint32 offset = u32(c + 42);
        const qsizetype recordEnd = at + kCentralSize + nameLength + extraLength + u16(c + 32);
        if (u32(c) != 0x02014b50 || recordEnd > end || nameLength == 0 || packed == kNone32 || unpacked == kNone32
            || offset == kNone32 || u16(c + 34) != 0)
            return false;
        if (!plainExtra(zip.sliced(at + kCentralSize + nameLength, extraLength)))
            return false;
        const QByteArrayView name = zip.sliced(at + kCentralSize, nameLength);
        // libzip tells names apart as it reads them, another code page turned into UTF-8: names of
        // other bytes could be alike. ASCII names are read as they are.
        if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            return false;
        // The local header, its name and packed data before the central directory, repeats the
        // central record: version needed (at most), flags, method, time, date, CRC, sizes, name.
        if (qint64(offset) + kLocalSize + nameLength + packed > directoryOffset)
            return false;
        const char *l = zip.data() + offset;
        if (u32(l) != 0x04034b50 || u16(l + 4) > u16(c + 6) || std::memcmp(l + 6, c + 8, 22) != 0 || u16(l + 28) != 0
            || QByteArrayView(l + kLocalSize, nameLength) != name)
            return false;
        names.push_back(name);
        at = recordEnd;
    }
    if (at != end)
        return false;
    // libzip refuses an archive that names an entry twice.
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
}
