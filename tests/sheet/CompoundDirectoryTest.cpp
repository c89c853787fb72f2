#include "CompoundDirectory.h"

#include "CompoundFile.h"
#include "TestPaths.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

quint32 get32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

void set32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

QStringList namesOf(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("file.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {QStringLiteral("(not written)")};
    file.close();
    return CompoundDirectory::streamNames(path);
}

// The directory is read through the allocation table, also where the table's sectors are listed
// beyond the header; a file whose header or chains do not hold together gives no names or stops,
// never reads past its end or runs in a circle.
TEST(CompoundDirectory, NamesTheStreamsOrNothingOfADamagedFile)
{
    const QByteArray small = CompoundFile::build(QStringLiteral("Workbook"), QByteArray(100, 'x'));
    struct Case
    {
        const char *name;
        std::function<QByteArray()> bytes;
        QStringList expected;
        bool repeats = false; // a directory read over and over: the names, more than once
    };
    const Case cases[] = {
        {"one stream", [&] { return small; }, {"Workbook"}},
        // more than 109 sectors of allocation table: the rest are listed in a chain of their own
        {"large stream", [] { return CompoundFile::build(QStringLiteral("Book"), QByteArray(8 << 20, 'b')); }, {"Book"}},
        {"header cut short", [&] { return small.left(300); }, {}},
        {"not a compound file", [] { return QByteArray("PK\x03\x04").repeated(200); }, {}},
        {"unknown sector size",
         [&] {
             QByteArray bytes = small;
             bytes[0x1E] = 20;
             return bytes;
         },
         {}},
        {"directory past the end",
         [&] {
             QByteArray bytes = small;
             set32(bytes, 0x30, 0x00FFFFFF);
             return bytes;
         },
         {}},
        {"directory chain in a circle",
         [&] {
             QByteArray bytes = small;
             const quint32 directory = get32(bytes, 0x30);
             const quint32 fat = get32(bytes, 0x4C);
             set32(bytes, (qsizetype(fat) + 1) * 512 + 4 * qsizetype(directory), directory);
             return bytes;
         },
         {"Workbook"},
         true},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList names = namesOf(dir, c.bytes());
        if (c.repeats)
            EXPECT_EQ(QSet<QString>(names.begin(), names.end()), QSet<QString>(c.expected.begin(), c.expected.end()));
        else
            EXPECT_EQ(names, c.expected);
    }
}

// A stream is read whole through its chain, found under any letter case of its name; a stream
// that claims more than the file holds, or whose chain runs in a circle, gives nothing rather than
// bytes from elsewhere or a read without end.
TEST(CompoundDirectory, ReadsAStreamWholeOrNothing)
{
    QByteArray large(8 << 20, '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 / 512);
    const QByteArray file = CompoundFile::build(QStringLiteral("BOOK"), large);
    const qsizetype sizeField = (qsizetype(get32(file, 0x30)) + 1) * 512 + 128 + 120;
    struct Case
    {
        const char *name;
        std::function<QByteArray()> bytes;
        QByteArray expected;
    };
    const Case cases[] = {
        {"whole", [&] { return file; }, large},
        {"size past the end",
         [&] {
             QByteArray bytes = file;
             set32(bytes, sizeField, 0x7FFFFFFF);
             return bytes;
         },
         {}},
        {"chain in a circle",
         [&] {
             QByteArray bytes = file;
             set32(bytes, (qsizetype(get32(bytes, 0x4C)) + 1) * 512 + 4 * 5, 2);
             return bytes;
         },
         {}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.bin"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes());
        out.close();
        const QByteArray data = CompoundDirectory::streamData(path, {QStringLiteral("Workbook"), QStringLiteral("Book")});
        EXPECT_TRUE(data == c.expected) << data.size();
    }
}

// A real workbook with macros: twenty entries, a directory of several sectors chained through the
// allocation table.
TEST(CompoundDirectory, FollowsADirectoryOverSeveralSectors)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    const QStringList names = CompoundDirectory::streamNames(TestPaths::sharedFixture(QStringLiteral("sheets/issues.xls")));
    for (const char *name : {"Workbook", "ThisWorkbook", "_VBA_PROJECT", "PROJECTwm", "dir"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    EXPECT_EQ(names.size(), 20);
}

} // namespace
