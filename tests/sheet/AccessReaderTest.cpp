/*
 * Reads Access databases of several format versions through AccessTableReader into a MemTable. The
 * order is the same throughout: the constructor takes the file, defineFields gives the table its
 * columns, createDataSet makes it ready for records, and readRows fills it. Most tests use the
 * shared fixtures and are skipped where those are not installed; the endless database is a fixture
 * of its own kind and changes limits that belong to the whole process.
 */
#include "AccessTableReader.h"

#include "AppError.h"
#include "ExtractProcess.h"
#include "MemTable.h"
#include "TestPaths.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

struct AccessCase
{
    const char *file;
    QStringList tables;
    // Index into tables, counted from 0: for nwind.mdb, 3 is Shippers.
    int table;
    // A negative number leaves the count unchecked; the table must still hold at least one row.
    int rows;
    QString field;
    QVariant firstValue;
};

class AccessFile : public ::testing::TestWithParam<AccessCase>
{
};

TEST_P(AccessFile, ListsUserTablesAndLoadsRows)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    const AccessCase &c = GetParam();
    AccessTableReader reader(TestPaths::sharedFixture(QStringLiteral("access/") + QString::fromLatin1(c.file)));
    EXPECT_EQ(reader.tableNames(), c.tables);
    MemTable table;
    reader.defineFields(table, c.table);
    table.createDataSet();
    // An upper end of 0 sets no limit, so the 3 rows of Shippers all arrive.
    EXPECT_EQ(reader.readRows(table, c.table, {1, 0, false}), ReadStatus::Complete);
    if (c.rows >= 0) {
        EXPECT_EQ(table.recordCount(), c.rows);
    }
    // An assertion that ends the test, because the next line reads row 0.
    ASSERT_GT(table.recordCount(), 0);
    EXPECT_EQ(table.cell(0, table.fieldIndex(c.field)), c.firstValue);
}

INSTANTIATE_TEST_SUITE_P(
    AccessReader, AccessFile,
    ::testing::Values(
        AccessCase{"nwind.mdb",
                   {"Order Details", "Orders", "Products", "Shippers", "Categories", "Customers", "Employees", "Suppliers"},
                   3, 3, "CompanyName", QStringLiteral("Speedy Express")},
        AccessCase{"testV1997.mdb", {"Table1", "Table2", "Table3", "Table4"}, 0, 2, "G",
                   QDateTime(QDate(1981, 12, 12), QTime(0, 0))},
        AccessCase{"test2V2003.mdb", {"MSP_PROJECTS"}, 0, 1, "PROJ_NAME", QStringLiteral("Project1")},
        AccessCase{"test2V2007.accdb", {"MSP_PROJECTS"}, 0, 1, "PROJ_NAME", QStringLiteral("Project1")},
        AccessCase{"test2V2010.accdb", {"MSP_PROJECTS"}, 0, 1, "PROJ_NAME", QStringLiteral("Project1")},
        AccessCase{"testUnicodeCompV2003.mdb", {"Table"}, 0, -1, "Unicode", QStringLiteral("only ascii chars")},
        AccessCase{"oldDatesV2007.accdb", {"Table1"}, 0, -1, "DateField", QDateTime(QDate(1582, 10, 15), QTime(0, 0))}),
    [](const auto &info) {
        // gtest accepts only letters, digits and underscores in the name of a parameterised test,
        // so nwind.mdb becomes nwind_mdb.
        QString name = QString::fromLatin1(info.param.file);
        return name.replace(QLatin1Char('.'), QLatin1Char('_')).toStdString();
    });

TEST(AccessReader, TypesValuesAndRange)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    AccessTableReader reader(TestPaths::sharedFixture(QStringLiteral("access/testV1997.mdb")));
    MemTable table;
    reader.defineFields(table, 0);
    EXPECT_EQ(table.fieldDef(table.fieldIndex(QStringLiteral("A"))).type, FieldType::WideString);
    EXPECT_EQ(table.fieldDef(table.fieldIndex(QStringLiteral("A"))).size, 50);
    EXPECT_EQ(table.fieldDef(table.fieldIndex(QStringLiteral("I"))).type, FieldType::Boolean);
    EXPECT_EQ(table.fieldDef(table.fieldIndex(QStringLiteral("G"))).type, FieldType::DateTime);
    table.createDataSet();
    // Rows count from 1 and both ends are included, so this range is the second row alone, which
    // then becomes record 0 of the table.
    reader.readRows(table, 0, {2, 2, true});
    ASSERT_EQ(table.recordCount(), 1);
    EXPECT_EQ(table.cellText(0, table.fieldIndex(QStringLiteral("A"))), QStringLiteral("abcdefg"));
    EXPECT_EQ(table.cell(0, table.fieldIndex(QStringLiteral("F"))).toDouble(), 444.555);
    EXPECT_EQ(table.cell(0, table.fieldIndex(QStringLiteral("I"))).toBool(), true);
}

TEST(AccessReader, UnicodeTextAndOldDates)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    AccessTableReader unicode(TestPaths::sharedFixture(QStringLiteral("access/testUnicodeCompV2003.mdb")));
    MemTable table;
    unicode.defineFields(table, 0);
    table.createDataSet();
    unicode.readRows(table, 0, {1, 0, false});
    ASSERT_GE(table.recordCount(), 2);
    EXPECT_EQ(table.cellText(1, 1), QStringLiteral("ääkkösiä"));

    AccessTableReader old(TestPaths::sharedFixture(QStringLiteral("access/oldDatesV2007.accdb")));
    MemTable dates;
    old.defineFields(dates, 0);
    dates.createDataSet();
    old.readRows(dates, 0, {1, 0, false});
    ASSERT_GE(dates.recordCount(), 4);
    // The first row of this file holds 15 October 1582, the day the Gregorian calendar began. This
    // date is earlier, and QDate carries the Gregorian rules back beyond that day, so the reader's
    // result has to match on that calendar.
    EXPECT_EQ(dates.cell(3, 1).toDateTime().date(), QDate(1392, 1, 10));
}

// A damaged file on which mdbtools loops for ever (found by fuzzing) ends in an error, not a hang.
TEST(AccessReader, EndlessDatabaseIsStopped)
{
    // The limits are static and outlast this test, so the old ones are kept here and put back at
    // the end for the tests that follow.
    const ExtractProcess::Limits defaults = ExtractProcess::limits();
    ExtractProcess::Limits quick = defaults;
    // A helper process that stays silent for 1.5 seconds is given up, which keeps the test short.
    quick.silenceMs = 1500;
    ExtractProcess::setLimits(quick);
    try {
        // Opening, listing and reading all stand inside the try, as the error may come from
        // whichever step first meets the loop.
        AccessTableReader reader(TestPaths::fixture(QStringLiteral("sheet/mdb-endless.mdb")));
        MemTable table;
        for (int i = 0; i < reader.tableNames().size(); ++i) {
            reader.defineFields(table, i);
            table.createDataSet();
            reader.readRows(table, i, {1, 0, false});
        }
        ADD_FAILURE() << "read without an error";
    } catch (const AppError &error) {
        // The wording tells a stopped process from an AppError raised for some other reason, such
        // as a fixture that is not found.
        EXPECT_TRUE(error.message().contains(QLatin1String("stopped responding"))) << error.message().toStdString();
    }
    ExtractProcess::setLimits(defaults);
}

TEST(AccessReader, NotADatabase)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    // The constructor itself has to throw, both for an existing file of another format and for a
    // path that does not exist, so no reader is ever left without a database.
    EXPECT_THROW(AccessTableReader(TestPaths::sharedFixture(QStringLiteral("sheets/too_small.xls"))), AppError);
    EXPECT_THROW(AccessTableReader(QStringLiteral("/nonexistent.mdb")), AppError);
}

} // namespace
