/*
 * Takes a file's identity, size and times from one stat call and judges, against a clock reading
 * in the same nanosecond unit, whether those times are old enough to rely on.
 */
#include "FileStamp.h"

#include <QFile>

#include <algorithm>
#include <sys/stat.h>
#include <time.h>

namespace {

constexpr qint64 kSettleNs = 2'500'000'000;

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

std::optional<FileStamp> FileStamp::of(const QString &fileName)
{
    struct stat st {};
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp {st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

bool FileStamp::settledAt(qint64 takenAt) const
{
    // The later of the two times decides, strictly: with takenAt at 10.0 s, a last change at 7.4 s
    // is settled, one at 7.5 s is not.
    return std::max(modified, changed) < takenAt - kSettleNs;
}

qint64 FileStamp::now()
{
    timespec t {};
    clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}
