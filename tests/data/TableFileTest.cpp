/*
 * Checks that a file on disk is replaced completely or not at all, both by a one-call save and by
 * a writer that is fed in pieces and then committed. Most tests store a known old text first, then
 * let the next write succeed, run out of room or stop before its commit. Afterwards they read back
 * the file, and in several cases the list of names in its folder, so that both lost content and
 * leftover files show up.
 */
#include "AppError.h"
#include "SmallDisk.h"
#include "TableFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // A file that can't be opened gives a marker text, so a lost file is not mistaken for an empty
    // one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList filesIn(const QString &path)
{
    // Takes the path of a file and lists the folder around it. Hidden names are included so that a
    // temporary file whose name starts with a dot is seen too.
    return QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden);
}

const QByteArray kOld = "old content, whole\n";

} // namespace

TEST(TableFileTest, SaveReplacesTheFileAndGivesANewFileItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.xml"));
    TableFile::save(path, kOld, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(contentOf(path), kOld);
    // Qt reports the rights of the owner and those of the current user separately, so the two
    // flags asked for come back as four.
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    TableFile::save(path, "new");
    EXPECT_EQ(contentOf(path), QByteArray("new"));
    EXPECT_EQ(filesIn(path), QStringList{QStringLiteral("table.xml")});
    EXPECT_EQ(TableFile::load(path), QByteArray("new"));
}

TEST(TableFileTest, AFailedWriteLeavesTheOldFileAndSaysWhy)
{
    SmallDisk disk;
    SMALL_DISK_OR_SKIP(disk);
    const QString path = disk.filePath(QStringLiteral("options.xml"));
    // The old file has to be written before fill(), while there is still room for it.
    TableFile::save(path, kOld);
    disk.fill();

    struct Case
    {
        const char *name;
        std::function<void()> write;
    };
    const QByteArray big(64 * 1024, 'n');
    const Case cases[] = {
        {"one save", [&] { TableFile::save(path, "new content that does not fit"); }},
        {"a streaming writer", [&] {
             TableFile::Writer writer(path);
             writer.write("header\n");
             writer.write(big);
             writer.commit();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.write();
            ADD_FAILURE() << "no error";
        } catch (const AppError &error) {
            // The message must name the file and also carry the system's own reason, so that a
            // user can tell what to do.
            EXPECT_TRUE(error.message().contains(QStringLiteral("options.xml"))) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("No space left on device"))) << error.message().toStdString();
        }
        EXPECT_EQ(contentOf(path), kOld);
        // The list is exact: a temporary file left behind by either failed write would make it
        // longer.
        EXPECT_EQ(filesIn(path), (QStringList{QStringLiteral(".ballast"), QStringLiteral("options.xml")}));
    }

    // With room again the same writes go through.
    disk.free();
    TableFile::save(path, "fits now");
    EXPECT_EQ(contentOf(path), QByteArray("fits now"));
}

TEST(TableFileTest, AWriterThatRunsOutOfRoomPartWayLeavesTheOldFile)
{
    SmallDisk disk(16 * 1024);
    SMALL_DISK_OR_SKIP(disk);
    const QString path = disk.filePath(QStringLiteral("export.csv"));
    TableFile::save(path, kOld);
    TableFile::Writer writer(path);
    // Nine pieces of 4096 bytes make 36864, more than twice the 16384 given to the disk. The first
    // goes through and the room must run out inside the loop.
    writer.write(QByteArray(4096, 'a')); // fits
    EXPECT_THROW(
        {
            for (int i = 0; i < 8; ++i)
                writer.write(QByteArray(4096, 'b'));
        },
        AppError);
    // A commit after a failed write must fail as well. Otherwise a caller that missed the first
    // error would replace the old file with a cut-off one.
    EXPECT_THROW(writer.commit(), AppError);
    EXPECT_EQ(contentOf(path), kOld);
}

TEST(TableFileTest, AWriterLeftWithoutCommitLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("status.xml"));
    TableFile::save(path, kOld);
    {
        // The inner block ends the writer's life before the checks, so they see what its
        // destructor leaves behind.
        TableFile::Writer writer(path);
        writer.write("half of it");
    }
    EXPECT_EQ(contentOf(path), kOld);
    EXPECT_EQ(filesIn(path), QStringList{QStringLiteral("status.xml")});
}

TEST(TableFileTest, AFolderThatDoesNotExistIsAnError)
{
    QTemporaryDir dir;
    EXPECT_THROW(TableFile::save(dir.filePath(QStringLiteral("no/such/folder/file.xml")), "x"), AppError);
}
