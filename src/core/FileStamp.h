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
};
