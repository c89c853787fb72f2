#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

// What shows a file unchanged without reading it: device, inode, size, modification and change
// times to the nanosecond. A file replaced or written over gets another stamp, except one written
// again within its timestamp's resolution, which callers must allow for.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modified = 0; // nanoseconds since the epoch
    qint64 changed = 0;

    bool operator==(const FileStamp &) const = default;

    // The file's stamp now; none for a missing or unreadable file or an empty name.
    static std::optional<FileStamp> of(const QString &fileName);

    // Whether the stamp, taken no earlier than takenAt (see now()), alone shows the file unchanged
    // while it stays the same: the file had not been touched for some seconds by then. Timestamps of
    // some file systems have whole or even two seconds; a file changed just before could be changed
    // again without its times moving.
    bool settledAt(qint64 takenAt) const;

    // The wall clock, in nanoseconds since the epoch.
    static qint64 now();
};
