#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

struct zip;
struct zip_file;
struct zip_stat;

// One archive opened for reading, entry by entry. Entries stream through read() so that a large
// member never sits in memory whole. Entries packed with LZMA are decoded here because the system
// libzip is built without it. Every entry is checked against zip bombs before it is opened.
class ZipArchive
{
public:
    // Guards against hostile archives: an entry that claims (or turns out) to inflate beyond
    // maxEntrySize, or more than maxRatio times its packed size once above ratioFloor, is refused.
    struct Limits
    {
        qint64 maxEntrySize;
        qint64 maxRatio;
        qint64 ratioFloor;
    };
    static constexpr Limits kDefaultLimits{qint64(4) << 30, 1000, qint64(1) << 20};

    class Entry
    {
    public:
        ~Entry();
        Entry(const Entry &) = delete;
        Entry &operator=(const Entry &) = delete;

        // Up to maxSize bytes of inflated data; 0 at the end. Throws AppError on damaged data.
        qint64 read(char *data, qint64 maxSize);
        QByteArray readAll();
        qint64 size() const { return m_size; }
        QString name() const { return m_name; }

    private:
        friend class ZipArchive;
        struct Lzma;
        Entry(zip_file *file, const QString &name, qint64 size, bool lzma, const QString &archive);
        qint64 readLzma(char *data, qint64 maxSize);
        [[noreturn]] void fail(const QString &why) const;

        zip_file *m_file = nullptr;
        QString m_name;
        QString m_archive;
        qint64 m_size = 0;
        qint64 m_delivered = 0;
        std::unique_ptr<Lzma> m_lzma;
    };

    // Throws AppError when the file cannot be opened or is not a consistent zip archive.
    explicit ZipArchive(const QString &fileName, Limits limits = kDefaultLimits);
    // Reads an archive held in memory (the buffer must outlive the archive).
    explicit ZipArchive(const QByteArray &buffer, Limits limits = kDefaultLimits);
    // The same, named in messages as the file its bytes were read from.
    ZipArchive(const QByteArray &buffer, const QString &fileName, Limits limits = kDefaultLimits);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // The name given when opened ("the archive" for one held in memory), for messages.
    QString fileName() const { return m_fileName; }
    // Names as written, except that backslashes (which some writers put between folders) are
    // read as slashes; contains() and open() find entries by these names.
    QStringList entryNames() const;
    bool contains(const QString &name) const;
    // The first entry named as name but for letter case (as QString compares them without it);
    // empty when none is.
    QString entryNamedAlike(const QString &name) const;
    // Throws AppError when the entry is absent, uses an unknown method or is refused by the limits.
    std::unique_ptr<Entry> open(const QString &name) const;
    QByteArray read(const QString &name) const;
    // The entry as stored, without inflating it: its method, CRC, sizes and packed bytes. Entries
    // of one packed form read alike, bytes and errors. Empty when more than maxPacked bytes are
    // packed; throws AppError when the entry is absent or cannot be read.
    QByteArray packedForm(const QString &name, qint64 maxPacked) const;
    // Writes every entry below targetDir (no entry may escape it). Throws AppError.
    void extractAll(const QString &targetDir) const;

private:
    void checkOpen(int error, qint64 archiveSize);
    void checkLimits(const QString &name, const struct zip_stat &st) const; // open()'s refusal of bombs
    qint64 indexOf(const QString &name) const; // -1 when absent
    zip *m_zip = nullptr;
    QHash<QString, qint64> m_backslashed; // entries written with backslashes, by their slashed names
    QString m_fileName;
    Limits m_limits;
};
