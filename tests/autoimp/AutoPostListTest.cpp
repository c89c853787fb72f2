/*
 * Checks how the auto post list and the export list are built, ordered, stored and read back
 * through an option file. Each test gets its own file in a temporary folder, works on a MemTable,
 * and mostly goes through the file again, so that writing and reading are both covered. The list
 * and its version are separate options, and each can be unreadable on its own. Such failures are
 * expected as AppError, while an empty list is a valid one.
 */
#include "AutoPostList.h"
#include "ExportList.h"

#include "AppError.h"
#include "DataPacket.h"
#include "MemTable.h"
#include "OptionStore.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class AutoPostListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MemTable options;
        DefineOptionTable(options);
        SaveOptionFile(options, path);
    }
    // Must be declared before path, because members are initialised in the order of declaration.
    QTemporaryDir dir;
    QString path = QDir(dir.path()).filePath(QStringLiteral("ProjOptions"));
};

TEST_F(AutoPostListTest, ResetBuildsTheDefaultListUntickedAndSetsTheVersion)
{
    MemTable table;
    AutoPostList::load(path, table);
    // A ticked row of its own goes in first. Reset must replace the content: if it only added the
    // defaults, there would be 64 rows and not 63.
    table.append();
    table.setValue(QStringLiteral("CHECKED"), QStringLiteral("T"));
    table.setValue(QStringLiteral("SEQ"), 1);
    table.setValue(QStringLiteral("DESCRIPTION"), QStringLiteral("old"));
    table.post();

    AutoPostList::reset(path, table);

    EXPECT_EQ(table.recordCount(), 63);
    EXPECT_TRUE(AutoPostList::versionCurrent(path));
    const auto stored = AutoPostList::read(path);
    ASSERT_EQ(stored.size(), 63u);
    for (size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(stored[i].description.toStdString());
        // Numbers start at 1 and have no gaps, so the entry at index 0 has SEQ 1 and the last one,
        // at index 62, has 63.
        EXPECT_EQ(stored[i].seq, int(i) + 1);
        EXPECT_FALSE(stored[i].checked);
        EXPECT_EQ(stored[i].description, AutoPostList::defaults()[i].description);
    }
    // The loop above compares with defaults() and so would accept a changed default. These rows
    // pin fixed values: seq 57 is read from index 56 and must be ST_AJ with type 5. Descriptions
    // are compared letter for letter, so Stock Adjustmet has to stay as spelled.
    struct Named { int seq; const char *description; const char *bizObj; int ftype; };
    for (const Named &n : {Named{1, "Maintain Agent", "AGENT", 0}, Named{8, "Point", "Sales.Points.OPF", 0},
                           Named{21, "Maintain Batch", "ST.BATCH.OPF", 1}, Named{23, "Maintain Currency - With Detail", "CURRENCY", 3},
                           Named{28, "Maintain Customer - New", "AR_CUSTOMER", 5}, Named{57, "Stock Adjustmet", "ST_AJ", 5},
                           Named{63, "Stock Disassembly", "ST_DS", 5}}) {
        SCOPED_TRACE(n.description);
        const AutoPostEntry &e = stored[n.seq - 1];
        EXPECT_EQ(e.description, QLatin1String(n.description));
        EXPECT_EQ(e.bizObj, QLatin1String(n.bizObj));
        EXPECT_EQ(e.ftype, n.ftype);
    }
}

TEST_F(AutoPostListTest, ReadOrdersBySeqWhateverTheStoredOrder)
{
    MemTable table;
    AutoPostList::define(table);
    // Without index fields the rows stay in the order they are added, 3, 1, 2, so the sorting has
    // to come from read().
    table.setIndexFieldNames(QString());
    for (int seq : {3, 1, 2}) {
        table.append();
        // Only SEQ 2 is ticked, which shows below that the tick moves with its row: it is stored
        // last but read at index 1.
        table.setValue(QStringLiteral("CHECKED"), seq == 2 ? QStringLiteral("T") : QStringLiteral("F"));
        table.setValue(QStringLiteral("SEQ"), seq);
        table.setValue(QStringLiteral("DESCRIPTION"), QStringLiteral("E%1").arg(seq));
        table.setValue(QStringLiteral("BIZOBJ"), QStringLiteral("sl_iv"));
        table.setValue(QStringLiteral("FTYPE"), 0);
        table.post();
    }
    AutoPostList::save(path, table);

    const auto list = AutoPostList::read(path);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].description, QStringLiteral("E1"));
    EXPECT_EQ(list[1].description, QStringLiteral("E2"));
    EXPECT_TRUE(list[1].checked);
    EXPECT_EQ(list[2].description, QStringLiteral("E3"));
    EXPECT_EQ(list[0].bizObj, QStringLiteral("sl_iv")); // kept as stored; the run upper-cases it
}

TEST_F(AutoPostListTest, VersionAndUnloadableListsAreReported)
{
    // Only version 1 counts as current. Another number is a plain false, but text that is not a
    // number, the blank one included, throws.
    struct Case { const char *name; const char *version; bool current; bool throws; };
    for (const Case &c : {Case{"one", "1", true, false}, Case{"zero", "0", false, false}, Case{"two", "2", false, false},
                          Case{"blank", "", false, true}, Case{"text", "x", false, true}}) {
        SCOPED_TRACE(c.name);
        WriteOption(path, QStringLiteral("AutoPostListVersion"), QString::fromLatin1(c.version), QStringLiteral("Memo"));
        if (c.throws)
            EXPECT_THROW(AutoPostList::versionCurrent(path), AppError);
        else
            EXPECT_EQ(AutoPostList::versionCurrent(path), c.current);
    }
    // Text that is not a packet is an error, while an empty value means a list without entries.
    WriteOption(path, QStringLiteral("AutoPostList"), QStringLiteral("not a list"), QStringLiteral("Memo"));
    EXPECT_THROW(AutoPostList::read(path), AppError);
    WriteOption(path, QStringLiteral("AutoPostList"), QString(), QStringLiteral("Memo"));
    EXPECT_TRUE(AutoPostList::read(path).empty());
}

TEST_F(AutoPostListTest, ResetThatCannotWriteLeavesListAndVersionAlone)
{
    MemTable table;
    AutoPostList::define(table);
    AutoPostList::addEntry(table, 0, QStringLiteral("Mine"), QStringLiteral("AGENT"));
    // The folders no/such are not created, so the file cannot be written. Reset must then throw
    // and leave the caller's one row in place of the 63 defaults.
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("no/such/ProjOptions"));
    EXPECT_THROW(AutoPostList::reset(missing, table), AppError);
    EXPECT_EQ(table.recordCount(), 1);
}

TEST_F(AutoPostListTest, ExportRowsTakeTheSmallestFreeSeqAndAreTicked)
{
    MemTable table;
    ExportList::load(path, table);
    // Each row has to be posted before the next is added, since the next number depends on the
    // rows already there.
    for (int i = 0; i < 2; ++i) {
        ExportList::appendRow(table);
        table.post();
    }
    table.first();
    EXPECT_EQ(table.asString(QStringLiteral("SEQ")), QStringLiteral("1"));
    EXPECT_EQ(table.asString(QStringLiteral("CHECKED")), QStringLiteral("T"));
    table.next();
    EXPECT_EQ(table.asString(QStringLiteral("SEQ")), QStringLiteral("2"));
    EXPECT_EQ(table.asString(QStringLiteral("CHECKED")), QStringLiteral("T"));

    // With SEQ 1 removed only 2 is left. The new row takes the gap and becomes 1, not 3.
    table.first();
    table.remove();
    ExportList::appendRow(table);
    table.post();
    EXPECT_EQ(table.asString(QStringLiteral("SEQ")), QStringLiteral("1"));

    ExportList::save(path, table);
    MemTable again;
    ExportList::load(path, again);
    EXPECT_EQ(again.recordCount(), 2);
    EXPECT_GE(again.fieldIndex(QStringLiteral("FNPath")), 0);
}
