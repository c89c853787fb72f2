#include "OptionFileCache.h"

#include <QFile>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <optional>
#include <sys/stat.h>
#include <time.h>

namespace OptionFileCache {

namespace {

// Enough for the option file and the few others a run reads, small enough to cost little memory.
constexpr int kKeptFiles = 4;
// Timestamps of some file systems have whole or even two seconds; a file changed within this time
// of being read could be changed again without its times moving.
constexpr qint64 kSettleNs = 2'500'000'000;

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct Stamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modified = 0;
    qint64 changed = 0;

    bool operator==(const Stamp &) const = default;
};

std::optional<Stamp> stampOf(const QString &fileName)
{
    struct stat st {};
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return std::nullopt;
    return Stamp {st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

qint64 now()
{
    timespec t {};
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

struct Entry
{
    QString fileName;
    Stamp stamp;
    QByteArray bytes;
    std::shared_ptr<const Values> values;
    bool settled = false; // the stamp alone shows the file unchanged
};

QMutex mutex;
QList<Entry> kept; // the file read last first

int indexOf(const QString &fileName)
{
    for (int i = 0; i < kept.size(); ++i) {
        if (kept.at(i).fileName == fileName)
            return i;
    }
    return -1;
}

void dropLocked(const QString &fileName)
{
    const int i = indexOf(fileName);
    if (i >= 0)
        kept.removeAt(i);
}

} // namespace

std::shared_ptr<const Values> values(const QString &fileName, const std::function<QByteArray()> &load,
                                     const std::function<Values(const QByteArray &)> &parse)
{
    const qint64 readAt = now();
    const std::optional<Stamp> stamp = stampOf(fileName);
    Entry previous;
    {
        QMutexLocker lock(&mutex);
        const int i = indexOf(fileName);
        if (i >= 0) {
            if (stamp && kept.at(i).stamp == *stamp && kept.at(i).settled) {
                kept.move(i, 0);
                return kept.first().values;
            }
            previous = kept.takeAt(i);
        }
    }
    const QByteArray bytes = load();
    const std::shared_ptr<const Values> values =
        previous.values && bytes == previous.bytes ? previous.values : std::make_shared<const Values>(parse(bytes));
    // Kept only when the file did not change while it was read, so the stamp belongs to these bytes.
    if (stamp && stampOf(fileName) == stamp) {
        const bool settled = std::max(stamp->modified, stamp->changed) < readAt - kSettleNs;
        QMutexLocker lock(&mutex);
        dropLocked(fileName);
        kept.prepend(Entry {fileName, *stamp, bytes, values, settled});
        while (kept.size() > kKeptFiles)
            kept.removeLast();
    }
    return values;
}

void forget(const QString &fileName)
{
    QMutexLocker lock(&mutex);
    dropLocked(fileName);
}

} // namespace OptionFileCache
