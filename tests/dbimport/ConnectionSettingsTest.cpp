/*
 * Checks how the parts of a database connection are worked out from settings: the path from folder
 * and file name, and the password from a list entry or the stored default. No server is needed, as
 * the tests call only static functions and use an option file in a temporary folder.
 */
#include "DbConnection.h"

#include "MemTable.h"
#include "OptionScrambler.h"
#include "OptionStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DbConnection, DatabasePathJoinsFolderAndFileByTheFoldersSeparator)
{
    // The folder decides the separator: a backslash if it has only those, a slash if it has any. A
    // blank folder adds nothing, and a separator already at the end is not doubled.
    const struct {
        const char *folder;
        const char *path;
    } cases[] = {
        {"D:/Data", "D:/Data/ACC-0001.FDB"},
        {"D:\\Data", "D:\\Data\\ACC-0001.FDB"},
        {"", "ACC-0001.FDB"},
        {"   ", "ACC-0001.FDB"},
        {"/srv/kestrix/", "/srv/kestrix/ACC-0001.FDB"},
        {"D:\\Data\\", "D:\\Data\\ACC-0001.FDB"},
        {"D:\\Mixed/Data", "D:\\Mixed/Data/ACC-0001.FDB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DbConnection::databasePath(QString::fromLatin1(c.folder), QStringLiteral("ACC-0001.FDB")), QString::fromLatin1(c.path)) << c.folder;
}

TEST(DbConnection, PasswordOfTheEntryElseTheStoredDefault)
{
    QTemporaryDir dir;
    const QString options = dir.filePath(QStringLiteral("ProjOptions"));
    MemTable table;
    DefineOptionTable(table);
    // The option file must exist before a default password can be looked up or stored in it.
    SaveOptionFile(table, options);

    // Nothing stored: an entry without a password connects with none, and the server refuses it.
    EXPECT_EQ(DbConnection::password(QString(), options), QString());
    EXPECT_EQ(DbConnection::password(QStringLiteral(" own "), options), QStringLiteral("own"));

    DbConnection::storeDefaultPassword(options, QStringLiteral("fallback 'pw'"));
    // The option holds the scrambled form, and the raw file must not show the plain text either.
    EXPECT_EQ(ReadOption(options, DbConnection::defaultPasswordKey), ScrambleOptionText(QStringLiteral("fallback 'pw'")));
    QFile file(options);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("fallback"));
    // An entry of spaces counts as having no password, so the default is used; an entry with its
    // own password still wins.
    EXPECT_EQ(DbConnection::password(QStringLiteral("   "), options), QStringLiteral("fallback 'pw'"));
    EXPECT_EQ(DbConnection::password(QStringLiteral("own"), options), QStringLiteral("own"));
}

} // namespace
