/*
 * Checks how waiting import files are listed and how finished ones are moved away, using real
 * files in temporary folders. The fixture fills a ServiceContext with callbacks for the options,
 * the log and a fixed clock, and points PendingFolder at its own folder. Tests set options, create
 * files with put, then call GetFileList through listed, or MoveXLS with a DoneFolder read from the
 * same context. DoneFolder has to be read after the options are set. The last test needs no
 * fixture and tries the choice of a free file name alone.
 */
#include "PendingFiles.h"

#include "ServicesOptions.h"

#include "AppError.h"
#include "DesktopServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

class PendingFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        context.optionPath = [this] { return options.path(); };
        context.addLog = [this](const QString &text, int) { log << text; };
        // The fixed clock makes time-stamped names predictable: this moment becomes
        // 20240306140509.
        context.now = [] { return QDateTime(QDate(2024, 3, 6), QTime(14, 5, 9)); };
        options.set(QStringLiteral("PendingFolder"), pending);
    }

    // Creates the missing parent folders and writes the file, replacing one of the same name. The
    // QFile closes when it leaves scope, so the content is on disk when the caller gets the
    // absolute path.
    QString put(const QString &relative, const QByteArray &content = "x") const
    {
        const QString path = QDir(pending).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    // The listed paths relative to the pending folder.
    QStringList listed()
    {
        const QString list = GetFileList(context);
        // Each path in the list ends with a line end, including the last one; with no files the
        // text is empty.
        EXPECT_TRUE(list.isEmpty() || list.endsWith(QLatin1String("\r\n")));
        QStringList relative;
        for (const QString &line : list.split(QLatin1String("\r\n"), Qt::SkipEmptyParts))
            relative << QDir(pending).relativeFilePath(line);
        return relative;
    }

    // Must stay ahead of pending and done, whose initializers call it; members are initialized in
    // the order of their declaration.
    ServicesOptions options;
    QString pending = options.folder(QStringLiteral("Pending"));
    QString done = options.folder(QStringLiteral("Finished"));
    ServiceContext context;
    QStringList log;
};

TEST_F(PendingFilesTest, JsonFirstThenWorkbooksThenTextPatternAfterPattern)
{
    put("b.csv");
    put("a.xlsx");
    put("x.json");
    put("East/c.XLS");
    put("East/d.txt");
    put("notes.doc");
    put("report.xls.bak");
    put(".hidden.csv");
    // The kind of file decides before the folder does: East/c.XLS comes ahead of a.xlsx, but
    // East/d.txt comes last. Extensions match in either case, a hidden file counts, and
    // report.xls.bak does not pass as a workbook.
    EXPECT_EQ(listed(), QStringList({"x.json", "East/c.XLS", "a.xlsx", ".hidden.csv", "b.csv", "East/d.txt"}));
}

TEST_F(PendingFilesTest, FilesOfFoldersEndingInDoneAreLeftOutButTheirSubfoldersAreNot)
{
    put("Done/a.csv");
    put("ImportDone/b.csv");
    put("done/c.csv");
    put("Done/Old/d.csv");
    put("Donegal/e.csv");
    // The test is on the end of the folder's own name, ignoring case. Donegal merely starts with
    // the word, and Old lies below Done without ending in it itself.
    EXPECT_EQ(listed(), QStringList({"Done/Old/d.csv", "Donegal/e.csv"}));
}

TEST_F(PendingFilesTest, AnUnusablePendingFolderIsRefused)
{
    struct Case
    {
        const char *name;
        QString folder;
        QString message;
    };
    // The cases are told apart by their messages, so a blank path must not be reported as missing,
    // nor a bad character as a path not found.
    const Case cases[] = {{"Empty", "", "Path is empty"},
                          {"Blank", "   ", "Path is empty"},
                          {"BadCharacter", pending + "/a|b", "Invalid characters in path"},
                          {"Missing", pending + "/NoSuchFolder", "The specified path was not found"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        options.set(QStringLiteral("PendingFolder"), c.folder);
        try {
            GetFileList(context);
            ADD_FAILURE() << "no error";
        } catch (const AppError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST_F(PendingFilesTest, MoveToTheDoneFolderNeverReplacesAFinishedFile)
{
    options.set(QStringLiteral("InclSubFolder"), QStringLiteral("F"));
    options.set(QStringLiteral("DoneFolder"), done);
    const QString first = put("SL_IV.csv", "first");
    EXPECT_EQ(MoveXLS(context, first, DoneFolder::read(context)), QDir(done).filePath("SL_IV.csv"));
    // The first move took the source away, so this creates the same name again, with other content
    // to tell the two apart.
    const QString second = put("SL_IV.csv", "second");
    // SL_IV.csv is taken by now, so the time goes between the stem and the extension.
    EXPECT_EQ(MoveXLS(context, second, DoneFolder::read(context)), QDir(done).filePath("SL_IV_20240306140509.csv"));
    EXPECT_FALSE(QFileInfo::exists(second));
    QFile kept(QDir(done).filePath("SL_IV.csv"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "first");
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(PendingFilesTest, WithSubfoldersAFileMovesIntoTheDoneFolderBesideIt)
{
    options.set(QStringLiteral("InclSubFolder"), QStringLiteral("T"));
    options.set(QStringLiteral("DoneFolder"), done);
    const QString file = put("East/a.csv");
    // The folder has to exist beforehand, as the move does not create it. The configured
    // DoneFolder is set too, but with subfolders on, the folder beside the file wins.
    QDir().mkpath(QDir(pending).filePath("East/Done"));
    EXPECT_EQ(MoveXLS(context, file, DoneFolder::read(context)), QDir(pending).filePath("East/Done/a.csv"));
    // The moved file still lies under the pending folder, yet it is not listed again because its
    // folder ends in Done.
    EXPECT_EQ(listed(), QStringList());
}

TEST_F(PendingFilesTest, AMoveThatCannotBeDoneIsLoggedAndTheFileStays)
{
    struct Case
    {
        const char *name;
        QString inclSubFolder;
        QString doneFolder;
    };
    // With "T" the configured folder exists but does not help, since West has no done folder of
    // its own. With "F" the configured folder is needed, and it is blank or missing.
    const Case cases[] = {{"NoDoneFolderBesideTheFile", "T", done},
                          {"DoneFolderNotSet", "F", "  "},
                          {"DoneFolderMissing", "F", done + "/Missing"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        options.set(QStringLiteral("InclSubFolder"), c.inclSubFolder);
        options.set(QStringLiteral("DoneFolder"), c.doneFolder);
        const QString file = put("West/a.csv");
        // A failed move gives an empty path and one log line instead of an exception.
        EXPECT_EQ(MoveXLS(context, file, DoneFolder::read(context)), QString());
        EXPECT_TRUE(QFileInfo::exists(file));
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log.first().startsWith("Error : ")) << log.first().toStdString();
        // The missing folder must not be created as a side effect of the attempt.
        EXPECT_FALSE(QDir(done).exists("Missing"));
    }
    EXPECT_EQ(listed(), QStringList({"West/a.csv"}));
}

TEST_F(PendingFilesTest, TheOpenDialogStartsOnTheDesktopOnlyWhenTheSharedFolderIsUsable)
{
    context.commonWritable = [] { return true; };
    EXPECT_EQ(GetDeskTopPath(context), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    context.commonWritable = [] { return false; };
    EXPECT_EQ(GetDeskTopPath(context), DesktopServices::documentsFolder());
}

TEST(FreeFileName, KeepsTheStemAndCountsOnWhenTheTimeStampedNameIsTakenToo)
{
    QTemporaryDir dir;
    const QDateTime now(QDate(2024, 3, 6), QTime(14, 5, 9));
    const auto touch = [&](const QString &name) {
        QFile file(QDir(dir.path()).filePath(name));
        file.open(QIODevice::WriteOnly);
    };
    // A free name is returned unchanged. Once taken, it gets the time, and if that is taken too, a
    // counter that starts at 2. The extension begins at the last dot, so the stem here is "a.b".
    EXPECT_EQ(FreeFileName(dir.path(), "a.b.csv", now), "a.b.csv");
    touch("a.b.csv");
    EXPECT_EQ(FreeFileName(dir.path(), "a.b.csv", now), "a.b_20240306140509.csv");
    touch("a.b_20240306140509.csv");
    EXPECT_EQ(FreeFileName(dir.path(), "a.b.csv", now), "a.b_20240306140509_2.csv");
    touch("README");
    // Without an extension the time simply goes at the end.
    EXPECT_EQ(FreeFileName(dir.path(), "README", now), "README_20240306140509");
}

} // namespace
