#include "SheetTestSupport.h"

#include "AppError.h"
#include "ExtractProcess.h"
#include "TestPaths.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// Sets the helper's limits for one test and puts the previous ones back.
class LimitsScope
{
public:
    explicit LimitsScope(const ExtractProcess::Limits &limits) : m_previous(ExtractProcess::limits())
    {
        ExtractProcess::setLimits(limits);
    }
    ~LimitsScope() { ExtractProcess::setLimits(m_previous); }

private:
    ExtractProcess::Limits m_previous;
};

QString errorOf(const QString &fileName)
{
    try {
        loadTable(fileName);
    } catch (const AppError &error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

constexpr qint64 kMegabyte = 1024 * 1024;

TEST(ExtractProcess, LimitsEndARequestWithOneClearError)
{
    struct Case
    {
        const char *name;
        QString file;
        ExtractProcess::Limits limits;
        QString message;
    };
    const QString endless = TestPaths::fixture(QStringLiteral("sheet/mdb-endless.mdb"));
    const Case cases[] = {
        // mdbtools grows without end on this file while it says nothing.
        {"memory_ends_a_growing_read", endless, {60000, 60000, 128 * kMegabyte},
         QStringLiteral("its reader needs more than the 128 MB of memory it may use")},
        {"memory_too_small_for_any_file", TestPaths::sharedFixture(QStringLiteral("sheets/issue444.xls")),
         {60000, 60000, 4 * kMegabyte}, QStringLiteral("its reader needs more than the 4 MB of memory it may use")},
        {"total_time_ends_a_looping_read", endless, {60000, 1500, 0},
         QStringLiteral("its reader did not finish within 1.5 seconds")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file.startsWith(TestPaths::sharedFixturesDir()) && !TestPaths::sharedFixturesMissing().isEmpty()) {
            std::cout << c.name << " skipped: " << TestPaths::sharedFixturesMissing().toStdString() << '\n';
            continue;
        }
        const LimitsScope scope(c.limits);
        const QString message = errorOf(c.file);
        EXPECT_EQ(message.toStdString(), QStringLiteral("The file %1 cannot be read: %2.").arg(c.file, c.message).toStdString());
    }
}

// Files on which freexl and mdbtools misbehave, found by fuzzing their reading in process, end
// through the helper as one error of the read.
TEST(ExtractProcess, LibraryFaultsEndAsAnError)
{
    struct Case
    {
        const char *file;
        int silenceMs;
        QString message;
    };
    const Case cases[] = {
        // freexl reads before the start of a buffer of its own while converting a text.
        {"freexl-iconv-underflow.xls", 60000, QStringLiteral("cannot be read: it is damaged")},
        // freexl copies past the end of a heap block while it opens the workbook.
        {"freexl-heap-overflow.xls", 60000, QStringLiteral("cannot be read: it is in the Excel 5.0/95 format")},
        // freexl follows a wild pointer and the helper dies.
        {"freexl-segv.xls", 60000, QStringLiteral("cannot be read: it is damaged (its reader stopped unexpectedly).")},
        // mdbtools loops on the table list, silent and growing.
        {"mdb-catalog-loop.mdb", 1500, QStringLiteral("cannot be read: its reader stopped responding.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ExtractProcess::Limits limits = ExtractProcess::limits();
        limits.silenceMs = c.silenceMs;
        const LimitsScope scope(limits);
        const QString message = errorOf(TestPaths::fixture(QStringLiteral("sheet/") + QString::fromLatin1(c.file)));
        EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
    }
}

// How the helper ended tells the error; a helper that dies in the middle of a frame leaves bytes
// that will never become one.
TEST(ExtractProcess, HowTheHelperEndedTellsTheError)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    struct Case
    {
        const char *name;
        QByteArray script;
        qint64 memoryBytes;
        QString message;
    };
    const QByteArray outOfMemory = "exit " + QByteArray::number(ExtractProcess::kOutOfMemoryExit) + "\n";
    const Case cases[] = {
        {"frame_cut_short", "printf 'N\\000\\000'\nexit 0\n", 0, QStringLiteral("it is damaged (its reader stopped unexpectedly)")},
        {"out_of_memory_without_a_limit", outOfMemory, 0, QStringLiteral("its reader ran out of memory")},
        {"out_of_memory_under_a_limit", outOfMemory, 64 * kMegabyte,
         QStringLiteral("its reader needs more than the 64 MB of memory it may use")},
    };
    const QString file = TestPaths::sharedFixture(QStringLiteral("sheets/issue444.xls"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString helper = dir.filePath(QStringLiteral("helper"));
        writeFile(helper, "#!/bin/sh\n" + c.script);
        QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ExtractProcess::Limits limits = ExtractProcess::limits();
        limits.memoryBytes = c.memoryBytes;
        const LimitsScope scope(limits);
        qputenv("KX_SHEET_EXTRACT", helper.toLocal8Bit());
        const QString message = errorOf(file);
        qunsetenv("KX_SHEET_EXTRACT");
        EXPECT_EQ(message.toStdString(), QStringLiteral("The file %1 cannot be read: %2.").arg(file, c.message).toStdString());
    }
}

} // namespace
