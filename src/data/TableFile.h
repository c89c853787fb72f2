#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QSaveFile>
#include <QString>

// Whole-file reads and all-or-nothing writes, with the user-facing errors.
//
// Every write of the program that replaces a file goes through here. A write that fails part
// way (a full disk above all) leaves the old file whole and raises AppError: the new content is
// written unbuffered into a temporary file, every write is checked, and only a complete
// temporary file replaces the old one. (A buffered QSaveFile can report a successful commit
// after its buffer failed to reach the disk, which leaves an empty file behind.)
namespace TableFile {

QByteArray load(const QString &path);

// Replaces path by bytes, or leaves it as it was and raises AppError. A file that does not exist
// yet is created with newFilePermissions when they are given (an existing file keeps its own).
void save(const QString &path, const QByteArray &bytes, QFileDevice::Permissions newFilePermissions = {});

// The same for a writer that produces its file in pieces: write() as often as needed, then
// commit(). A writer destroyed without commit(), or after a failed write, leaves the old file.
class Writer
{
public:
    explicit Writer(const QString &path, QFileDevice::Permissions newFilePermissions = {});
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    void write(const QByteArray &bytes);
    void commit();

private:
    [[noreturn]] void fail(const QString &reason);

    QString m_path;
    QSaveFile m_file;
    bool m_open = false;
};

} // namespace TableFile
