#include "OptionFileCache.h"

#include "FileStamp.h"

#include <QMutex>
#include <QMutexLocker>

#include <optional>
#include <vector>

namespace OptionFileCache {

namespace {

// Enough for the option file and the few others a run reads, small enough to cost little memory.
constexpr size_t kKeptFiles = 4;

struct Entry
{
    QString fileName;
    FileStamp stamp;
    QByteArray bytes;
    Parsed parsed;
    bool settled = false; // the stamp alone shows the file unchanged
};

QMutex mutex;
std::vector<Entry> kept; // the file read last first

// Takes the file's entry out of what is kept.
std::optional<Entry> takeLocked(const QString &fileName)
{
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->fileName == fileName) {
            Entry entry = std::move(*it);
            kept.erase(it);
            return entry;
        }
    }
    return std::nullopt;
}

void store(Entry entry)
{
    QMutexLocker lock(&mutex);
    takeLocked(entry.fileName);
    kept.insert(kept.begin(), std::move(entry));
    if (kept.size() > kKeptFiles)
        kept.resize(kKeptFiles);
}

// The file as it is now, parsed: the kept form when the file is unchanged. No longer kept; with it,
// whether its stamp belongs to its bytes (the file did not change while it was read), so that it
// may be kept again.
Entry current(const QString &fileName, const Load &load, const Parse &parse, bool &keepable)
{
    const qint64 readAt = FileStamp::now();
    const std::optional<FileStamp> stamp = FileStamp::of(fileName);
    std::optional<Entry> previous;
    {
        QMutexLocker lock(&mutex);
        previous = takeLocked(fileName);
    }
    if (previous && stamp && previous->stamp == *stamp && previous->settled) {
        keepable = true;
        return std::move(*previous);
    }
    QByteArray bytes = load();
    Parsed parsed = previous && bytes == previous->bytes ? std::move(previous->parsed) : parse(bytes);
    keepable = stamp && FileStamp::of(fileName) == stamp;
    const bool settled = keepable && stamp->settledAt(readAt);
    return Entry {fileName, stamp.value_or(FileStamp {}), std::move(bytes), std::move(parsed), settled};
}

} // namespace

Values values(const QString &fileName, const Load &load, const Parse &parse)
{
    bool keepable = false;
    Entry entry = current(fileName, load, parse, keepable);
    Values values = entry.parsed.values;
    if (keepable)
        store(std::move(entry));
    return values;
}

Parsed take(const QString &fileName, const Load &load, const Parse &parse)
{
    bool keepable = false;
    return current(fileName, load, parse, keepable).parsed;
}

void keep(const QString &fileName, const QByteArray &bytes, Parsed parsed)
{
    // Never settled: another writer may have replaced the file since, within the same timestamp.
    const std::optional<FileStamp> stamp = FileStamp::of(fileName);
    if (stamp)
        store(Entry {fileName, *stamp, bytes, std::move(parsed), false});
    else
        forget(fileName);
}

void forget(const QString &fileName)
{
    QMutexLocker lock(&mutex);
    takeLocked(fileName);
}

} // namespace OptionFileCache
