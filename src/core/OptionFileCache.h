#pragma once

#include "MemTable.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

// The parsed option files read or written last, kept so that a run reading its settings one by one
// does not parse a file of a thousand log lines for each of them, nor again after each of its own
// writes. A kept file is used only while the file on disk is still the one it was parsed from: same
// device, inode, size, modification and change times (to the nanosecond). A file touched within the
// last seconds may change again within the same timestamp, so it is compared byte for byte instead
// until it has settled; a file the store has just written is always such a file. Anything that
// cannot be shown unchanged is read and parsed again, so other writers are seen at the next read
// and a corrupt file is refused as it would be without the cache.
namespace OptionFileCache {

// Each key (in upper case) with the value of its first row in file order.
using Values = QHash<QString, QString>;

// A file's table as parsed, and its values.
struct Parsed
{
    std::unique_ptr<MemTable> table;
    Values values;
};

using Load = std::function<QByteArray()>;
using Parse = std::function<Parsed(const QByteArray &)>;

// The values of the file: the kept ones when the file is unchanged, otherwise parse(load()).
// Errors of load and parse reach the caller untouched; the file is then no longer kept.
Values values(const QString &fileName, const Load &load, const Parse &parse);

// The file's table and values to change, taken out of what is kept (or parsed as values() would).
Parsed take(const QString &fileName, const Load &load, const Parse &parse);

// Keeps what the store has just written to the file: the bytes and, parsed, what they hold.
void keep(const QString &fileName, const QByteArray &bytes, Parsed parsed);

// Drops what is kept of the file, after the store itself has rewritten it.
void forget(const QString &fileName);

} // namespace OptionFileCache
