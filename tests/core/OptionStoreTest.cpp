/*
 * Exercises a store that keeps options as rows of an XML data packet, read and changed by key
 * through ReadOption, WriteOption and DeleteOption, with SaveOptionFile and SaveFormattedXml
 * writing whole files. The fixture copies a sample packet into a temporary folder for each test.
 * The store keeps what it parsed between calls, so many checks compare its answers with the bytes
 * on disk or with a forked child. The failure tests block the write by a size limit, a full disk
 * or a read-only folder, and then require the old file byte for byte.
 */
#include "AppError.h"
#include "CommonFolder.h"
#include "DataPacket.h"
#include "MemTable.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "SmallDisk.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iterator>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives the same empty result as an empty one, which callers use to
// recognise a deleted file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes into the existing file, so its inode stays, unlike a rename over it. The bytes are
// flushed when the QFile is destroyed on return. A failed ASSERT ends only this helper, and the
// calling test goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Runs the work in a process of its own, whose store knows nothing of the files this one kept.
void inChild(const std::function<void()> &work)
{
    // The child gets a copy of this process's memory, including what the store holds at that
    // moment. A path is therefore new to the child only if this process has not yet used it
    // through the store. Only the exit status comes back, so the work has to throw or exit to
    // report a failure; a failed expectation inside it would go unnoticed here.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            work();
        } catch (...) {
            // _exit skips destructors and exit handlers; a normal exit could run clean-up that
            // belongs to the parent and print its buffered output twice.
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status, so this is checked before the status is read.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
}

// The value written by a process of its own.
void writeOptionInChild(const QString &path, const QString &key, const QString &value)
{
    inChild([&] { WriteOption(path, key, value); });
}

// The values as a process of its own reads them.
QStringList readOptionsInChild(const QString &path, const QStringList &keys)
{
    // The child cannot hand its result back in memory, so the list travels through a file beside
    // the option file. The stream's QFile is destroyed at the end of the lambda, which flushes it
    // before inChild calls _exit.
    const QString out = path + QStringLiteral(".read");
    inChild([&] {
        QFile file(out);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            _exit(2);
        QDataStream stream(&file);
        stream << ReadOptions(path, keys);
    });
    QFile file(out);
    // Stays empty when the file cannot be opened, so the caller's comparison with a list of values
    // fails.
    QStringList values;
    if (file.open(QIODevice::ReadOnly)) {
        QDataStream stream(&file);
        stream >> values;
    }
    return values;
}

class OptionStoreTest : public ::testing::Test
{
protected:
    // QFile::copy does not overwrite, hence the remove first. It also carries over the permissions
    // of the source, which may be read-only, so they are set to a known state: writable by the
    // owner, readable by others. The SaveOptionFile test relies on that last bit.
    QString copyFixture(const QString &name, const QString &as = QStringLiteral("ProjOptions"))
    {
        const QString path = dir.filePath(as);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(TestPaths::fixture(QStringLiteral("core/") + name), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        return path;
    }

    // Removed with its contents when the fixture object dies; gtest makes a new object for each
    // test, so no files pass from one test to the next.
    QTemporaryDir dir;
};

TEST_F(OptionStoreTest, ReadsKeysWithoutRegardToCase)
{
    const QString path = copyFixture(QStringLiteral("options-compact.xml"));
    EXPECT_EQ(ReadOption(path, QStringLiteral("AutoReplace")), QStringLiteral("T"));
    EXPECT_EQ(ReadOption(path, QStringLiteral("autoreplace")), QStringLiteral("T"));
    EXPECT_EQ(ReadOption(path, QStringLiteral("NoSuchKey")), QString());
    // Stored twice (Dup and DUP): the first row in file order wins.
    EXPECT_EQ(ReadOption(path, QStringLiteral("dup")), QStringLiteral("first"));
    // Several at once: in the order asked, absent ones empty.
    EXPECT_EQ(ReadOptions(path, {QStringLiteral("NoSuchKey"), QStringLiteral("dup"), QStringLiteral("autoReplace")}),
              QStringList({QString(), QStringLiteral("first"), QStringLiteral("T")}));
}

TEST_F(OptionStoreTest, FieldNamesAreMatchedWithoutRegardToCase)
{
    const QString path = copyFixture(QStringLiteral("options-mixedcase.xml"));
    EXPECT_EQ(ReadOption(path, QStringLiteral("USINGFTP")), QStringLiteral("T"));
    // Read again after the two writes below, each of which stores the file anew: the line break
    // inside a value has to survive that.
    EXPECT_EQ(ReadOption(path, QStringLiteral("Note")), QStringLiteral("line one\r\nline two"));
    WriteOption(path, QStringLiteral("UsingFTP"), QStringLiteral("F"));
    WriteOption(path, QStringLiteral("FTPPath"), QStringLiteral("in/box"));
    EXPECT_EQ(ReadOption(path, QStringLiteral("usingftp")), QStringLiteral("F"));
    EXPECT_EQ(ReadOption(path, QStringLiteral("ftppath")), QStringLiteral("in/box"));
    EXPECT_EQ(ReadOption(path, QStringLiteral("Note")), QStringLiteral("line one\r\nline two"));
}

TEST_F(OptionStoreTest, WriteThenRead)
{
    const QString path = copyFixture(QStringLiteral("options-compact.xml"));
    const struct
    {
        const char *name;
        const char *key;
        // A QVariant, so a number can be passed as it is; it is stored and read back as text, 1 as
        // "1".
        QVariant value;
        const char *text;
    } cases[] = {
        {"text", "CSVChar", QStringLiteral(";"), ";"},
        {"number", "AutoPostListVersion", 1, "1"},
        {"quotes and markup", "Odd'Key", QStringLiteral("<a href=\"x\">'&'</a>"), "<a href=\"x\">'&'</a>"},
        {"outside ASCII", "Company", QStringLiteral("Müller & Söhne 株式会社"), "Müller & Söhne 株式会社"},
        {"line breaks", "Memo", QStringLiteral("one\r\ntwo\tthree"), "one\r\ntwo\tthree"},
        {"empty", "Blank", QString(), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteOption(path, QString::fromUtf8(c.key), c.value);
        EXPECT_EQ(ReadOption(path, QString::fromUtf8(c.key)), QString::fromUtf8(c.text));
    }
    // Every earlier key is still there.
    EXPECT_EQ(ReadOption(path, QStringLiteral("CSVChar")), QStringLiteral(";"));
    EXPECT_EQ(ReadOption(path, QStringLiteral("AutoReplace")), QStringLiteral("T"));
}

TEST_F(OptionStoreTest, NewKeyTakesTheFreeSeqAndExistingKeyKeepsItsRow)
{
    const QString path = copyFixture(QStringLiteral("options-compact.xml"));
    // Three rows were there before, and the new one gets SEQ 3 rather than 4: the smallest number
    // not in use counts, not the number of rows.
    WriteOption(path, QStringLiteral("NewKey"), QStringLiteral("v"), QStringLiteral("Memo"));
    // The type given here is ignored, since the key exists: only the content changes, and TYPE is
    // still String below.
    WriteOption(path, QStringLiteral("autoreplace"), QStringLiteral("F"), QStringLiteral("Integer"));
    // This spelling matches the second row exactly, yet the first row that matches without regard
    // to case is the one changed.
    WriteOption(path, QStringLiteral("DUP"), QStringLiteral("changed"));

    MemTable table;
    // Loads the file directly, past the store, so that the checks see what was written and not
    // what the store remembers.
    DataPacket::loadFromFile(table, path);
    ASSERT_EQ(table.recordCount(), 4);
    ASSERT_TRUE(table.locate(QStringLiteral("DESCRIPTION"), QStringLiteral("NewKey")));
    EXPECT_EQ(table.asString(QStringLiteral("SEQ")), QStringLiteral("3"));
    EXPECT_EQ(table.asString(QStringLiteral("TYPE")), QStringLiteral("Memo"));
    ASSERT_TRUE(table.locate(QStringLiteral("DESCRIPTION"), QStringLiteral("AutoReplace")));
    EXPECT_EQ(table.asString(QStringLiteral("SEQ")), QStringLiteral("1"));
    EXPECT_EQ(table.asString(QStringLiteral("TYPE")), QStringLiteral("String"));
    // The first of the two rows changed, the second did not.
    EXPECT_EQ(ReadOption(path, QStringLiteral("Dup")), QStringLiteral("changed"));
    // locate tells DUP from Dup here, while reads by key do not; that is how the second row can be
    // reached at all.
    ASSERT_TRUE(table.locate(QStringLiteral("DESCRIPTION"), QStringLiteral("DUP")));
    EXPECT_EQ(QString::fromUtf8(table.value(QStringLiteral("CONTENT")).toByteArray()), QStringLiteral("second"));
}

TEST_F(OptionStoreTest, DeleteRemovesTheFirstRowAndAlwaysRewrites)
{
    const QString path = copyFixture(QStringLiteral("options-compact.xml"));
    const QByteArray compact = fileBytes(path);
    // The key is absent, so no row goes, but the compact file is still written again in the
    // indented layout.
    DeleteOption(path, QStringLiteral("NotThere"));
    const QByteArray rewritten = fileBytes(path);
    EXPECT_NE(rewritten, compact);
    EXPECT_GT(rewritten.count('\n'), 5); // indented now
    EXPECT_EQ(ReadOption(path, QStringLiteral("AutoReplace")), QStringLiteral("T"));

    DeleteOption(path, QStringLiteral("dup"));
    // With the first row gone, the second one, hidden until now, answers for the key; it takes
    // another delete to remove that as well.
    EXPECT_EQ(ReadOption(path, QStringLiteral("Dup")), QStringLiteral("second"));
    DeleteOption(path, QStringLiteral("dup"));
    EXPECT_EQ(ReadOption(path, QStringLiteral("Dup")), QString());
}

TEST_F(OptionStoreTest, ScrambledPasswordsRoundTrip)
{
    const QString path = copyFixture(QStringLiteral("options-compact.xml"));
    const QString password = QStringLiteral("pä$$ 'wörd\"");
    for (const QString &key : {QStringLiteral("Password"), QStringLiteral("FTPPass"), QStringLiteral("SMTPPW")})
        WriteOption(path, key, ScrambleOptionText(password));
    EXPECT_EQ(UnscrambleOptionText(ReadOption(path, QStringLiteral("ftppass"))), password);
    // Scrambling gives the same result each time, so the stored text can be compared with a
    // freshly scrambled one.
    EXPECT_EQ(ReadOption(path, QStringLiteral("Password")), ScrambleOptionText(password));
    EXPECT_FALSE(fileBytes(path).contains(password.toUtf8()));
}

// Reads keep the parsed file; every way the file can change after a read must show at the next one.
// The files are read first when their times are some seconds old, as an option file's usually are,
// so that nothing but the file's own state tells a kept copy from a changed file.
TEST_F(OptionStoreTest, ReadsSeeEveryChangeOfTheFile)
{
    const QString key = QStringLiteral("AutoReplace");
    const QString packet = QString::fromUtf8(fileBytes(TestPaths::fixture(QStringLiteral("core/options-compact.xml"))));
    // The same packet with AutoReplace changed and its size kept ("T" and "F" are both "VA==" long in base 64).
    const QByteArray sameSize = packet.toUtf8().replace("CONTENT=\"VA==\"", "CONTENT=\"Rg==\"");
    const QByteArray longer = packet.toUtf8().replace("CONTENT=\"VA==\"", "CONTENT=\"bG9uZ2Vy\"");
    // These two checks guard the test itself: if the sample no longer held the text being
    // replaced, the changes below would change nothing and the same-size cases would prove
    // nothing.
    ASSERT_EQ(sameSize.size(), packet.toUtf8().size());
    ASSERT_NE(sameSize, packet.toUtf8());
    const QByteArray corrupt = fileBytes(TestPaths::fixture(QStringLiteral("core/options-corrupt.xml")));

    const struct
    {
        const char *name;
        std::function<void(const QString &)> change;
        const char *expected; // nullptr: the read is refused
    } cases[] = {
        {"written over in place, another size", [&](const QString &p) { writeBytes(p, longer); }, "longer"},
        {"written over in place, same size and a later time", [&](const QString &p) { writeBytes(p, sameSize); }, "F"},
        {"replaced by another file of the same size",
         [&](const QString &p) {
             // The rename puts another inode under the old name while the size stays the same, so
             // a store that compares only sizes would miss it.
             writeBytes(p + QStringLiteral(".new"), sameSize);
             ASSERT_EQ(::rename(QFile::encodeName(p + QStringLiteral(".new")).constData(), QFile::encodeName(p).constData()), 0);
         },
         "F"},
        {"written by another process", [&](const QString &p) { writeOptionInChild(p, key, QStringLiteral("F")); }, "F"},
        {"written through the store", [&](const QString &p) { WriteOption(p, key, QStringLiteral("F")); }, "F"},
        {"its key deleted through the store", [&](const QString &p) { DeleteOption(p, key); }, ""},
        {"saved as another table",
         [&](const QString &p) {
             // Builds a one-row table and saves it whole, without WriteOption. The values follow
             // the order number, type, key, content, the content being UTF-8 bytes.
             MemTable table;
             DefineOptionTable(table);
             table.appendRecord({1, QStringLiteral("String"), key, QByteArray("saved")});
             SaveOptionFile(table, p);
         },
         "saved"},
        {"given new XML text", [&](const QString &p) { SaveFormattedXml(QString::fromUtf8(longer), p); }, "longer"},
        {"replaced by a corrupt file", [&](const QString &p) { writeBytes(p, corrupt); }, nullptr},
        {"deleted", [&](const QString &p) { QFile::remove(p); }, nullptr},
    };
    // The case names serve as file names, so each case has a copy of its own. Making the copies
    // first lets one wait age them together instead of one wait for each case.
    QStringList paths;
    for (const auto &c : cases)
        paths << copyFixture(QStringLiteral("options-compact.xml"), QString::fromUtf8(c.name));
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));

    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto &c = cases[i];
        const QString &path = paths.at(i);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadOption(path, key), QStringLiteral("T"));
        // The first read parses the file and the second can be answered from the kept copy; both
        // come before the change, so the copy is in place when the file changes.
        EXPECT_EQ(ReadOption(path, key), QStringLiteral("T"));
        c.change(path);
        const QByteArray after = fileBytes(path);
        if (c.expected) {
            EXPECT_EQ(ReadOption(path, key), QString::fromUtf8(c.expected));
            continue;
        }
        // Asked twice, because a refused read must not leave anything behind that lets the next
        // one succeed with old values.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                ReadOption(path, key);
                ADD_FAILURE() << "no error";
            } catch (const AppError &e) {
                EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            }
        }
        EXPECT_THROW(WriteOption(path, key, QStringLiteral("F")), AppError);
        EXPECT_EQ(fileBytes(path), after);
        // After the deletion the bytes are empty and the file must still be missing, so the
        // refused write has not created it. The corrupt file has bytes and must still exist.
        EXPECT_EQ(QFileInfo::exists(path), !after.isEmpty());
    }
}

// The store keeps what it wrote for its next read and write; both must be as a process that
// parses the file afresh would have them, also for keys and values the packet cannot carry as
// they stand, and right after another writer changed the file.
TEST_F(OptionStoreTest, ReadsAndWritesAfterTheStoresOwnWritesAreAsFromTheFile)
{
    using Step = std::function<void(const QString &)>;
    // Key, value and type are captured by copy, because the step runs long after the arguments of
    // this call are gone.
    const auto write = [](const QString &key, const QString &value, const QString &type = QStringLiteral("String")) {
        return Step([=](const QString &p) { WriteOption(p, key, value, type); });
    };
    const auto remove = [](const QString &key) { return Step([=](const QString &p) { DeleteOption(p, key); }); };
    // XML 1.0 allows neither this control character nor half a surrogate pair nor U+FFFE. The key
    // CtlKey in the list below is this one without the control character, so two keys that differ
    // for the caller could meet in the file.
    const QString control = QStringLiteral("Ctl\x01Key");
    const QString surrogate = QStringLiteral("Half") + QChar(0xd800);
    const QString noncharacter = QStringLiteral("Non") + QChar(0xfffe);
    const QStringList keys = {QStringLiteral("AutoReplace"), QStringLiteral("Dup"), QStringLiteral("UsingFTP"),
                              QStringLiteral("Note"), QStringLiteral("New"), QStringLiteral("Memo"),
                              control, QStringLiteral("CtlKey"), surrogate, noncharacter, QStringLiteral("Value")};
    const struct
    {
        const char *fixture;
        std::vector<Step> steps;
    } cases[] = {
        {"options-compact.xml",
         {write(QStringLiteral("autoreplace"), QStringLiteral("F")), write(QStringLiteral("New"), QStringLiteral("n"), QStringLiteral("Memo")),
          write(QStringLiteral("New"), QStringLiteral("again")), write(QStringLiteral("Memo"), QStringLiteral("one\r\ntwo\tthree")),
          write(control, QStringLiteral("1")), write(control, QStringLiteral("2")), write(QStringLiteral("CtlKey"), QStringLiteral("3")),
          write(surrogate, QStringLiteral("4")), write(surrogate, QStringLiteral("5")), write(noncharacter, QStringLiteral("6")),
          write(QStringLiteral("Kind"), QStringLiteral("7"), QStringLiteral("Odd\x02")), remove(QStringLiteral("dup")),
          write(QStringLiteral("Dup"), QStringLiteral("after delete")), remove(QStringLiteral("NotThere"))}},
        {"options-mixedcase.xml",
         {write(QStringLiteral("Value"), QStringLiteral("bell\x07 in text")), write(QStringLiteral("Value"), QStringLiteral("plain")),
          write(QStringLiteral("Note"), QStringLiteral("half ") + QChar(0xdc00)), write(QStringLiteral("Note"), QStringLiteral("x")),
          write(QStringLiteral("UsingFTP"), QStringLiteral("F")), remove(QStringLiteral("usingftp"))}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString kept = copyFixture(QString::fromUtf8(c.fixture), QStringLiteral("kept"));
        const QString fresh = copyFixture(QString::fromUtf8(c.fixture), QStringLiteral("fresh"));
        // Makes the store parse and keep the file before the first step, so that already the first
        // write starts from a kept copy.
        ReadOptions(kept, keys);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            // A text XML cannot carry at all is refused by both, the file left as it was.
            const auto run = [&](const QString &path) {
                try {
                    c.steps[i](path);
                } catch (const AppError &) {
                }
            };
            // This path stays in one process, which goes on from what it kept. The other path is
            // used through the store only in children, a new one for each step, so each of them
            // has to parse the file.
            run(kept);
            inChild([&] { run(fresh); });
            // If only one side refuses a step that would change the file, it shows here as a
            // difference in the bytes. An ASSERT, since the later steps build on this state.
            ASSERT_EQ(fileBytes(kept), fileBytes(fresh));
            EXPECT_EQ(ReadOptions(kept, keys), readOptionsInChild(fresh, keys));
        }
    }

    // Another writer right after the store's own write, within the same second: same size in
    // place, and a file of the same size put in its place.
    const QString key = QStringLiteral("AutoReplace");
    const struct
    {
        const char *name;
        std::function<void(const QString &, const QByteArray &)> change;
    } others[] = {
        {"in place", [](const QString &p, const QByteArray &bytes) { writeBytes(p, bytes); }},
        {"replaced",
         [](const QString &p, const QByteArray &bytes) {
             writeBytes(p + QStringLiteral(".new"), bytes);
             ASSERT_EQ(::rename(QFile::encodeName(p + QStringLiteral(".new")).constData(), QFile::encodeName(p).constData()), 0);
         }},
    };
    for (const auto &o : others) {
        SCOPED_TRACE(o.name);
        const QString path = copyFixture(QStringLiteral("options-compact.xml"), QString::fromUtf8(o.name));
        WriteOption(path, key, QStringLiteral("A"));
        // In base 64 "A" is QQ== and "B" is Qg==, so the size stays the same; no pause follows the
        // store's own write, so the times can be very close.
        const QByteArray theirs = fileBytes(path).replace("CONTENT=\"QQ==\"", "CONTENT=\"Qg==\"");
        ASSERT_NE(theirs, fileBytes(path));
        o.change(path, theirs);
        EXPECT_EQ(ReadOption(path, key), QStringLiteral("B"));
        WriteOption(path, key, QStringLiteral("C"));
        o.change(path, fileBytes(path).replace("CONTENT=\"Qw==\"", "CONTENT=\"RA==\""));
        // Writes a different key over the changed file. Had the store started from its kept copy,
        // this write would bring back "C"; the read below expects "D", the other writer's value.
        WriteOption(path, QStringLiteral("Other"), QStringLiteral("E"));
        EXPECT_EQ(ReadOption(path, key), QStringLiteral("D"));
        EXPECT_EQ(ReadOption(path, QStringLiteral("Other")), QStringLiteral("E"));
    }
}

TEST_F(OptionStoreTest, UnusableFilesAreRefusedAndLeftAlone)
{
    const struct
    {
        const char *name;
        const char *fixture;
    } cases[] = {
        {"cut off in the middle", "options-corrupt.xml"},
        {"a packet of another table", "not-options.xml"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = copyFixture(QString::fromUtf8(c.fixture));
        const QByteArray before = fileBytes(path);
        try {
            ReadOption(path, QStringLiteral("x"));
            ADD_FAILURE() << "no error";
        } catch (const AppError &e) {
            // The path in the message tells the user which file is unusable.
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
        EXPECT_THROW(WriteOption(path, QStringLiteral("x"), QStringLiteral("y")), AppError);
        EXPECT_THROW(DeleteOption(path, QStringLiteral("x")), AppError);
        EXPECT_EQ(fileBytes(path), before);
    }
    const QString missing = dir.filePath(QStringLiteral("missing"));
    EXPECT_THROW(ReadOption(missing, QStringLiteral("x")), AppError);
    EXPECT_THROW(WriteOption(missing, QStringLiteral("x"), QStringLiteral("y")), AppError);
    // WriteOption changes files but does not make them: a missing file stays missing. A new one
    // starts with SaveOptionFile, as in the test with the empty table.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// A disk that fills up while the new file is written: the old file must stay whole and usable.
TEST_F(OptionStoreTest, FailedRewriteLeavesTheOldFileWhole)
{
    const QString path = copyFixture(QStringLiteral("options-compact.xml"));
    WriteOption(path, QStringLiteral("Small"), QStringLiteral("1"));
    const QByteArray before = fileBytes(path);

    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of this signal ends the process; with it ignored, a write past the limit
    // fails with an error that the store can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Room for the old file and a little more, but not for the new one: 64 KiB of text is over
    // 87,000 characters in base 64. Only the soft limit is lowered, so it can be raised again
    // without special rights.
    small.rlim_cur = rlim_t(before.size() + 512);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        WriteOption(path, QStringLiteral("Huge"), QString(64 * 1024, QLatin1Char('h')));
    } catch (const AppError &) {
        threw = true;
    }
    // The limit holds for the whole process, including files the test runner may write, so it is
    // lifted before the first check that could report something.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(threw);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(ReadOption(path, QStringLiteral("Small")), QStringLiteral("1"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary file left behind
}

// A disk that is full: the unattended run that writes its log must not leave an empty option file.
TEST_F(OptionStoreTest, FullDiskLeavesTheOldFileWholeAndSaysSo)
{
    // The copy is made by hand rather than by copyFixture, because the file has to lie on the
    // small disk and not in the temporary folder.
    SmallDisk disk;
    SMALL_DISK_OR_SKIP(disk);
    const QString path = disk.filePath(QStringLiteral("ProjOptions"));
    ASSERT_TRUE(QFile::copy(TestPaths::fixture(QStringLiteral("core/options-compact.xml")), path));
    // Has to come before the disk is filled: the failed writes below are measured against this
    // state, and DeleteOption needs the row to be there.
    WriteOption(path, QStringLiteral("PostLog"), QStringLiteral("first line"), QStringLiteral("Memo"));
    const QByteArray before = fileBytes(path);
    disk.fill();

    // Three ways into writing a file. SaveFormattedXml is given text that is no option packet, so
    // if it got through, the read after it would fail too.
    const std::pair<const char *, std::function<void()>> writes[] = {
        {"WriteOption", [&] { WriteOption(path, QStringLiteral("PostLog"), QStringLiteral("second line"), QStringLiteral("Memo")); }},
        {"DeleteOption", [&] { DeleteOption(path, QStringLiteral("PostLog")); }},
        {"SaveFormattedXml", [&] { SaveFormattedXml(QStringLiteral("<a><b/></a>"), path); }},
    };
    for (const auto &[name, write] : writes) {
        SCOPED_TRACE(name);
        try {
            write();
            ADD_FAILURE() << "no error";
        } catch (const AppError &error) {
            // This is the system's own English wording for a full disk; the message has to pass on
            // the cause and not just say that the write failed.
            EXPECT_TRUE(error.message().contains(QStringLiteral("No space left on device"))) << error.message().toStdString();
        }
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_EQ(ReadOption(path, QStringLiteral("PostLog")), QStringLiteral("first line"));
    }
    disk.free();
    // The same write that failed before now succeeds, so the failures left nothing in the store
    // that blocks later writes.
    WriteOption(path, QStringLiteral("PostLog"), QStringLiteral("second line"), QStringLiteral("Memo"));
    EXPECT_EQ(ReadOption(path, QStringLiteral("PostLog")), QStringLiteral("second line"));
}

// The new file cannot be made in a folder that may not be written, although the option file itself
// could be written over in place: the store must refuse rather than write it half. The superuser
// ignores folder permissions, so under it the write runs in a child process as an ordinary user.
TEST_F(OptionStoreTest, ReadOnlyFolderLeavesTheOldFile)
{
    const QString path = copyFixture(QStringLiteral("options-compact.xml"));
    const QByteArray before = fileBytes(path);
    // Write permission for everybody on the file itself leaves the folder as the only obstacle.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                                    | QFile::ReadOther | QFile::WriteOther);
    // The folder stays open for reading and entry by others, so the child with its changed user
    // can still reach the file; otherwise it would be refused for the wrong reason.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                          | QFile::ReadOther | QFile::ExeOther);
    // Returns true when the write was refused, which is the wanted outcome, and false when it went
    // through.
    auto tryWrite = [&path]() -> bool {
        try {
            WriteOption(path, QStringLiteral("x"), QStringLiteral("y"));
        } catch (const AppError &) {
            return true;
        }
        return false;
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(tryWrite());
    } else {
        // Forks directly instead of through inChild, because the exit status has to tell three
        // outcomes apart and the parent must keep its own user.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const uid_t nobody = 65534;
            // The group goes first: once the user is no longer the superuser, the process may not
            // change its group.
            if (setgid(nobody) != 0 || setuid(nobody) != 0)
                _exit(2);
            _exit(tryWrite() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write was not refused, 2: could not become an ordinary user";
    }
    // Gives the owner write permission again, without which the temporary folder could not be
    // emptied at the end.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(fileBytes(path), before);
}

TEST_F(OptionStoreTest, SaveOptionFileMakesNewFilesPrivateAndKeepsOldPermissions)
{
    MemTable table;
    DataPacket::loadFromFile(table, TestPaths::fixture(QStringLiteral("core/options-compact.xml")));
    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    SaveOptionFile(table, fresh);
    // Read and write bits of group and others; in a newly made file none of them may be set.
    const QFile::Permissions other = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(fresh) & other, QFile::Permissions());
    EXPECT_EQ(ReadOption(fresh, QStringLiteral("AutoReplace")), QStringLiteral("T"));

    const QString shared = copyFixture(QStringLiteral("options-compact.xml"), QStringLiteral("shared"));
    SaveOptionFile(table, shared);
    // This file existed before with read permission for others. Saving must keep that, although a
    // new file would not get it.
    EXPECT_TRUE(QFile::permissions(shared) & QFile::ReadOther);
}

TEST_F(OptionStoreTest, NewOptionFileFromAnEmptyTable)
{
    MemTable table;
    DefineOptionTable(table);
    const QString path = dir.filePath(QStringLiteral("ProjOptions"));
    SaveOptionFile(table, path);
    // A table without rows is a valid option file: reading an absent key gives an empty text, not
    // an error.
    EXPECT_EQ(ReadOption(path, QStringLiteral("Icon")), QString());
    WriteOption(path, QStringLiteral("Icon"), QStringLiteral("0"), QStringLiteral("Blob"));
    WriteOption(path, QStringLiteral("LogCount"), 500);
    EXPECT_EQ(ReadOption(path, QStringLiteral("ICON")), QStringLiteral("0"));
    EXPECT_EQ(ReadOption(path, QStringLiteral("logcount")), QStringLiteral("500"));
    MemTable saved;
    DataPacket::loadFromFile(saved, path);
    ASSERT_TRUE(saved.locate(QStringLiteral("DESCRIPTION"), QStringLiteral("LogCount")));
    // The numbers start at 1 in an empty table, so Icon took 1 and LogCount 2.
    EXPECT_EQ(saved.asString(QStringLiteral("SEQ")), QStringLiteral("2"));
    EXPECT_EQ(OptionTypeNames().size(), 9);
    EXPECT_TRUE(OptionTypeNames().contains(saved.asString(QStringLiteral("TYPE"))));
}

TEST_F(OptionStoreTest, DefaultFileNameIsNeverTheProgramItself)
{
    const QString name = DefaultOptionFileName();
    // Both sides are made absolute, so a relative name for the same file would not slip through.
    // The check below adds that the option file lies in the program's own folder.
    EXPECT_NE(QFileInfo(name).absoluteFilePath(), QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(name).absolutePath(), QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
}

TEST_F(OptionStoreTest, SaveFormattedXmlIndentsAndRefusesBrokenText)
{
    const QString path = dir.filePath(QStringLiteral("t.xml"));
    SaveFormattedXml(QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?><a x=\"1&#013;&#010;2\" b=\"&amp;\"><b/><c/></a>"), path);
    const QByteArray bytes = fileBytes(path);
    EXPECT_TRUE(bytes.contains("standalone=\"yes\""));
    EXPECT_TRUE(bytes.contains("\n  <b/>"));
    // The zero-padded references come out in short form, but still as references. Written as bare
    // line breaks, they would be turned into spaces when an XML parser reads the attribute.
    EXPECT_TRUE(bytes.contains("x=\"1&#13;&#10;2\""));
    EXPECT_TRUE(bytes.contains("b=\"&amp;\""));
    EXPECT_THROW(SaveFormattedXml(QStringLiteral("<a><b></a>"), path), AppError);
    // The text is refused before the file is touched: the earlier content is still there, byte for
    // byte.
    EXPECT_EQ(fileBytes(path), bytes);
}

// A file that already holds exactly the new bytes is left as it is (no new file replaces it);
// any other content, even of the same length, is replaced.
TEST_F(OptionStoreTest, SaveFormattedXmlLeavesAFileHoldingTheSameBytes)
{
    const QString path = dir.filePath(QStringLiteral("t.xml"));
    // A file that was replaced has another inode, while one left alone keeps it. A failed stat
    // gives 0.
    const auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    SaveFormattedXml(QStringLiteral("<a><b>one</b></a>"), path);
    const ino_t first = inode();
    SaveFormattedXml(QStringLiteral("<a>\n<b>one</b></a>"), path);
    EXPECT_EQ(inode(), first) << "the same bytes once indented";
    // "two" is as long as "one", so comparing sizes would not be enough to notice the change.
    SaveFormattedXml(QStringLiteral("<a><b>two</b></a>"), path);
    EXPECT_NE(inode(), first);
    EXPECT_TRUE(fileBytes(path).contains("<b>two</b>"));
}

// Text made only of blanks is a value (a separator, a padded code) and must survive the layout.
TEST_F(OptionStoreTest, SaveFormattedXmlKeepsBlankTextButNotTheOldLayout)
{
    const QString path = dir.filePath(QStringLiteral("t.xml"));
    // Blanks are kept where they are the whole content of an element, and dropped where they stand
    // between child elements, as around d in the fourth row. A CDATA section stays one instead of
    // becoming plain text.
    const struct
    {
        const char *xml;
        const char *expected;
    } cases[] = {
        {"<a><b>   </b></a>", "<a>\n  <b>   </b>\n</a>"},
        {"<a><b> x </b></a>", "<a>\n  <b> x </b>\n</a>"},
        {"<a><b>\t</b><c/></a>", "<a>\n  <b>\t</b>\n  <c/>\n</a>"},
        {"<a>\n    <b/>\n    <c>  <d/> </c>\n</a>", "<a>\n  <b/>\n  <c>\n    <d/>\n  </c>\n</a>"},
        {"<a><b><![CDATA[  ]]></b></a>", "<a>\n  <b><![CDATA[  ]]></b>\n</a>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xml);
        SaveFormattedXml(QString::fromUtf8(c.xml), path);
        EXPECT_TRUE(fileBytes(path).contains(c.expected)) << fileBytes(path).toStdString();
    }
}

TEST_F(OptionStoreTest, NextFreeSeq)
{
    MemTable table;
    table.addField(QStringLiteral("Seq"), FieldType::Integer);
    table.createDataSet();
    // The field was added as "Seq", so the name is matched without regard to case. A table without
    // rows gives 1.
    EXPECT_EQ(NextFreeSeq(table, QStringLiteral("SEQ")), 1);
    for (int seq : {1, 2, 4})
        table.appendRecord({seq});
    // The gap in 1, 2, 4 is filled before the numbers go on after the highest.
    EXPECT_EQ(NextFreeSeq(table, QStringLiteral("Seq")), 3);
    EXPECT_TRUE(table.eof());
    // Now the rows stand in the order 1, 2, 4, 3, and the answer 5 shows that the search does not
    // depend on that order.
    table.appendRecord({3});
    EXPECT_EQ(NextFreeSeq(table, QStringLiteral("Seq")), 5);
    EXPECT_THROW(NextFreeSeq(table, QStringLiteral("Nope")), AppError);
}

TEST_F(OptionStoreTest, CommonFolderCheck)
{
    const QString common = dir.filePath(QStringLiteral("Common"));
    QDir().mkpath(common);
    // The folder exists and can be written here, but that is not enough: without the option file
    // in it the answer is no.
    EXPECT_FALSE(IsCommonFolderWritable(QStringLiteral("ProjOptions"), common)); // no option file yet
    EXPECT_FALSE(QFileInfo::exists(common + QStringLiteral("/chk.tmp")));
    QFile::copy(TestPaths::fixture(QStringLiteral("core/options-compact.xml")), common + QStringLiteral("/ProjOptions"));
    QFile::setPermissions(common + QStringLiteral("/ProjOptions"), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(IsCommonFolderWritable(QStringLiteral("ProjOptions"), common));
    // The sample has no Icon row, so this value was written by the check itself: asking whether
    // the folder is writable changes the option file.
    EXPECT_EQ(ReadOption(common + QStringLiteral("/ProjOptions"), QStringLiteral("Icon")), QStringLiteral("0"));
    EXPECT_FALSE(QFileInfo::exists(common + QStringLiteral("/chk.tmp")));
    // A folder that does not exist gives false as well, not an exception.
    EXPECT_FALSE(IsCommonFolderWritable(QStringLiteral("ProjOptions"), dir.filePath(QStringLiteral("NoSuchFolder"))));
}

} // namespace
