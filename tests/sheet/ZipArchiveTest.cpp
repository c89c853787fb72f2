#include "ZipArchive.h"

#include "AppError.h"
#include "EntryReadAhead.h"
#include "SheetTestSupport.h"
#include "TestPaths.h"
#include "ZipLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

TEST(ZipArchive, ReadsDeflatedAndLzmaEntries)
{
    for (const char *file : {"sheet/typed.xlsx", "sheet/typed-lzma.xlsx"}) {
        SCOPED_TRACE(file);
        ZipArchive zip(TestPaths::fixture(QString::fromLatin1(file)));
        const QByteArray sheet = zip.read(QStringLiteral("xl/worksheets/sheet1.xml"));
        EXPECT_TRUE(sheet.startsWith("<?xml"));
        EXPECT_TRUE(sheet.endsWith("</worksheet>"));
        EXPECT_TRUE(zip.contains(QStringLiteral("xl/styles.xml")));
    }
}

// An LZMA entry's header names the dictionary its decoder allocates: a header asking for 4 GiB
// must not make a small workbook take that much memory.
TEST(ZipArchive, AnLzmaEntryTakesNoLargerDictionaryThanItsOwnSize)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit below";
#else
    QFile fixture(TestPaths::fixture(QStringLiteral("sheet/typed-lzma.xlsx")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QByteArray bytes = fixture.readAll();
    const QByteArray name("xl/worksheets/sheet1.xml");
    qsizetype local = -1;
    for (qsizetype at = 0; (at = bytes.indexOf(QByteArray("PK\x03\x04", 4), at)) >= 0; ++at) {
        if (bytes.mid(at + 30, name.size()) == name) {
            local = at;
            break;
        }
    }
    ASSERT_GE(local, 0);
    const auto word = [&](qsizetype at) { return int(uchar(bytes[at])) | (int(uchar(bytes[at + 1])) << 8); };
    // The packed data: LZMA version and size of the properties (4 bytes), then lc/lp/pb and the
    // dictionary size.
    const qsizetype data = local + 30 + word(local + 26) + word(local + 28);
    for (int i = 0; i < 4; ++i)
        bytes[data + 5 + i] = char(0xFF);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("greedy.xlsx"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    // Far less address space than the header asks for, far more than the workbook needs.
    rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    rlimit lowered = before;
    lowered.rlim_cur = rlim_t(3) << 30;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    QByteArray sheet;
    QString error;
    try {
        sheet = ZipArchive(path).read(QString::fromLatin1(name));
    } catch (const AppError &e) {
        error = e.message();
    }
    setrlimit(RLIMIT_AS, &before);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(sheet, ZipArchive(TestPaths::fixture(QStringLiteral("sheet/typed-lzma.xlsx"))).read(QString::fromLatin1(name)));
#endif
}

TEST(ZipArchive, StreamsInPieces)
{
    ZipArchive zip(TestPaths::fixture(QStringLiteral("sheet/typed-lzma.xlsx")));
    auto entry = zip.open(QStringLiteral("xl/worksheets/sheet1.xml"));
    QByteArray pieces;
    char buffer[7];
    for (qint64 got; (got = entry->read(buffer, sizeof buffer)) > 0;)
        pieces.append(buffer, got);
    EXPECT_EQ(pieces, zip.read(QStringLiteral("xl/worksheets/sheet1.xml")));
    EXPECT_EQ(pieces.size(), entry->size());
}

TEST(ZipArchive, ReadAheadGivesTheEntryBytes)
{
    // A small entry is read straight through, a large one on the worker: the same bytes either way,
    // also in pieces smaller than a chunk.
    for (const int numbers : {0, 10, 20000, 200000}) {
        SCOPED_TRACE(numbers);
        QTemporaryDir dir;
        QByteArray text;
        for (int i = 0; i < numbers; ++i)
            text += QByteArray::number(i) + ' ';
        const QString path = makeZip(dir.filePath(QStringLiteral("big.zip")), {{QStringLiteral("big.txt"), text}});
        ZipArchive zip(path);
        auto entry = zip.open(QStringLiteral("big.txt"));
        EntryReadAhead ahead(*entry);
        QByteArray pieces;
        char buffer[1000];
        for (qint64 got; (got = ahead.read(buffer, sizeof buffer)) > 0;)
            pieces.append(buffer, got);
        EXPECT_EQ(pieces, text);
        EXPECT_EQ(ahead.read(buffer, sizeof buffer), 0);
    }
}

TEST(ZipArchive, ReadAheadStopsHalfwayAndPassesErrorsOn)
{
    QTemporaryDir dir;
    QByteArray text;
    for (int i = 0; i < 400000; ++i)
        text += QByteArray::number(qint64(i) * 7919 % 100003) + ' ';
    const QString path = makeZip(dir.filePath(QStringLiteral("big.zip")), {{QStringLiteral("big.txt"), text}});
    {
        ZipArchive zip(path);
        auto entry = zip.open(QStringLiteral("big.txt"));
        EntryReadAhead ahead(*entry);
        char buffer[16];
        EXPECT_EQ(ahead.read(buffer, sizeof buffer), qint64(sizeof buffer));
    } // the worker is stopped and joined here, not left running

    // Damage the packed data in the middle: the worker's error reaches the reader.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    for (qsizetype i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i)
        bytes[i] = char(bytes[i] ^ 0x5A);
    file.seek(0);
    file.write(bytes);
    file.close();
    ZipArchive zip(path);
    auto entry = zip.open(QStringLiteral("big.txt"));
    EntryReadAhead ahead(*entry);
    char buffer[65536];
    EXPECT_THROW(
        {
            while (ahead.read(buffer, sizeof buffer) > 0) {
            }
        },
        AppError);
}

TEST(ZipArchive, RefusesBombsOverlapsAndMissingEntries)
{
    EXPECT_THROW(ZipArchive(TestPaths::fixture(QStringLiteral("sheet/bomb.xlsx"))).open(QStringLiteral("xl/worksheets/sheet1.xml")),
                 AppError);
    EXPECT_THROW(ZipArchive(TestPaths::fixture(QStringLiteral("sheet/overlap.xlsx"))), AppError);
    EXPECT_THROW(ZipArchive(TestPaths::fixture(QStringLiteral("sheet/truncated.xlsx"))), AppError);
    ZipArchive zip(TestPaths::fixture(QStringLiteral("sheet/typed.xlsx")));
    EXPECT_THROW(zip.open(QStringLiteral("no/such/entry")), AppError);
    ZipArchive::Limits tight = ZipArchive::kDefaultLimits;
    tight.maxEntrySize = 100;
    ZipArchive small(TestPaths::fixture(QStringLiteral("sheet/typed.xlsx")), tight);
    EXPECT_THROW(small.open(QStringLiteral("xl/worksheets/sheet1.xml")), AppError);
}

TEST(ZipArchive, ExtractsIntoTheTargetOnly)
{
    QTemporaryDir dir;
    const QString good = makeZip(dir.filePath(QStringLiteral("good.zip")),
                                 {{QStringLiteral("a.txt"), "A"}, {QStringLiteral("sub/b.txt"), "BB"}});
    const QString target = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(target);
    ZipArchive(good).extractAll(target);
    QFile b(target + QStringLiteral("/sub/b.txt"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), QByteArray("BB"));

    const QString evil = makeZip(dir.filePath(QStringLiteral("evil.zip")), {{QStringLiteral("../escaped.txt"), "X"}});
    EXPECT_THROW(ZipArchive(evil).extractAll(target), AppError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escaped.txt"))));
}

// Some writers put backslashes between folders: such entries answer to their slashed names, and
// a backslashed way out of the target is refused like a slashed one.
TEST(ZipArchive, BackslashedNamesAreFoundByTheirSlashedNames)
{
    QTemporaryDir dir;
    const QString path = makeZip(dir.filePath(QStringLiteral("backslashed.zip")),
                                 {{QStringLiteral("xl\\worksheets\\sheet1.xml"), "<worksheet/>"}, {QStringLiteral("top.xml"), "T"}});
    ZipArchive zip(path);
    EXPECT_EQ(zip.entryNames(), (QStringList{"xl/worksheets/sheet1.xml", "top.xml"}));
    EXPECT_TRUE(zip.contains(QStringLiteral("xl/worksheets/sheet1.xml")));
    EXPECT_EQ(zip.read(QStringLiteral("xl/worksheets/sheet1.xml")), QByteArray("<worksheet/>"));
    EXPECT_EQ(zip.read(QStringLiteral("top.xml")), QByteArray("T"));
    EXPECT_FALSE(zip.contains(QStringLiteral("xl/worksheets/sheet2.xml")));

    const QString target = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(target);
    zip.extractAll(target);
    EXPECT_TRUE(QFile::exists(target + QStringLiteral("/xl/worksheets/sheet1.xml")));
    const QString evil = makeZip(dir.filePath(QStringLiteral("evil.zip")), {{QStringLiteral("..\\escaped.txt"), "X"}});
    EXPECT_THROW(ZipArchive(evil).extractAll(target), AppError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escaped.txt"))));
}

// Part names that differ from what refers to them in letter case only are found, as QString
// compares them without it: backslashes read as slashes, letters outside ASCII folded too (the
// Kelvin sign is a k).
TEST(ZipArchive, FindsTheEntryNamedAlikeButForLetterCase)
{
    QTemporaryDir dir;
    const QString path = makeZip(dir.filePath(QStringLiteral("alike.zip")),
                                 {{QStringLiteral("xl/Styles.xml"), "S"},
                                  {QStringLiteral("xl\\Media\\Pic.png"), "P"},
                                  {QString::fromUtf8("\xE2\x84\xAA.xml"), "K"},
                                  {QString::fromUtf8("docs/\xC3\x89t\xC3\xA9.xml"), "E"},
                                  {QStringLiteral("xl/styles.xml.bak"), "B"}});
    const ZipArchive zip(path);
    const struct
    {
        const char *name;
        const char *found;
    } cases[] = {
        {"xl/styles.xml", "xl/Styles.xml"},
        {"XL/STYLES.XML", "xl/Styles.xml"},
        {"xl/media/pic.png", "xl/Media/Pic.png"},
        {"k.xml", "\xE2\x84\xAA.xml"},
        {"docs/\xC3\xA9t\xC3\xA9.xml", "docs/\xC3\x89t\xC3\xA9.xml"},
        {"xl/styles.xm", ""},
        {"xl/styles_xml", ""},
        {"xl\\styles.xml", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zip.entryNamedAlike(QString::fromUtf8(c.name)), QString::fromUtf8(c.found));
    }
}

TEST(ZipArchive, ReadsFromMemory)
{
    QFile file(TestPaths::fixture(QStringLiteral("sheet/typed.xlsx")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ZipArchive zip(bytes);
    EXPECT_TRUE(zip.entryNames().contains(QStringLiteral("xl/workbook.xml")));
    EXPECT_THROW(ZipArchive(QByteArray("PK\x03\x04 not really")), AppError);
}

// libzip's verdict on an archive in memory when it checks the local headers: empty when it opens
// it, else its reason.
QString checkedOpenError(const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    QString reason;
    if (archive)
        zip_discard(archive);
    else
        reason = QString::fromUtf8(zip_error_strerror(&error));
    if (source && !archive)
        zip_source_free(source);
    zip_error_fini(&error);
    return reason;
}

// A workbook read whole is opened without libzip's check of the local headers where that check
// could refuse nothing: every byte of a small archive altered in turn (and names made alike), the
// archive is still refused exactly when the check refuses it, with its reason.
TEST(ZipArchive, FromMemoryRefusesWhatTheHeaderCheckRefuses)
{
    QTemporaryDir dir;
    const QString path = makeZip(dir.filePath(QStringLiteral("small.zip")),
                                 {{QStringLiteral("a.txt"), "first"}, {QStringLiteral("b.txt"), "second entry"}});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    ASSERT_TRUE(ZipLayout::plainlyConsistent(original)); // the unaltered archive is opened without the check
    // Names alike once libzip reads a name that is not UTF-8 in the old DOS code page ("\x82" is "é").
    const QString accented = makeZip(dir.filePath(QStringLiteral("accented.zip")),
                                     {{QString::fromUtf8("\xC3\xA9.txt"), "first"}, {QStringLiteral("Z.txt"), "second"}});
    QFile accentedFile(accented);
    ASSERT_TRUE(accentedFile.open(QIODevice::ReadOnly));
    QList<QByteArray> variants{original, QByteArray(original).replace("b.txt", "a.txt"), original + "PK\5\6",
                               accentedFile.readAll().replace("Z.txt", "\x82.txt")};
    QByteArray commented = original;
    commented[commented.size() - 2] = 4;
    variants << commented + "PK\5\6";
    for (qsizetype at = 0; at < original.size(); ++at) {
        for (const char change : {'\x01', '\x80', '\xff'}) {
            QByteArray altered = original;
            altered[at] = char(altered[at] ^ change);
            variants << altered;
        }
    }
    int refused = 0;
    for (qsizetype i = 0; i < variants.size(); ++i) {
        SCOPED_TRACE(i);
        const QByteArray &bytes = variants.at(i);
        const QString reason = checkedOpenError(bytes);
        try {
            ZipArchive zip(bytes);
            EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
        } catch (const AppError &error) {
            ++refused;
            if (!reason.isEmpty())
                EXPECT_EQ(error.message(), QStringLiteral("the archive is not a readable zip archive: %1.").arg(reason));
            else
                EXPECT_TRUE(error.message().endsWith(QLatin1String("its entries overlap."))) << error.message().toStdString();
        }
    }
    EXPECT_GT(refused, 0);
}

} // namespace
