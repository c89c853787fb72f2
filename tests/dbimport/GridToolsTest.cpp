/*
 * Checks two operations on an in-memory table: stripping commas from a text column and narrowing
 * the rows to those that contain a text. Both tests build their table through fill, which numbers
 * the rows r1, r2 and so on, so that column can show by name which rows a search left.
 */
#include "DbGridTools.h"

#include "AppError.h"
#include "MemTable.h"

#include <gtest/gtest.h>

namespace {

void fill(MemTable &table, const QStringList &amounts)
{
    table.addField(QStringLiteral("Name"), FieldType::WideString, 40);
    table.addField(QStringLiteral("Amount"), FieldType::WideString, 40);
    table.createDataSet();
    int n = 0;
    for (const QString &amount : amounts)
        table.appendRecord({QStringLiteral("r%1").arg(++n), amount});
}

QStringList column(const MemTable &table, int field)
{
    QStringList texts;
    for (int row = 0; row < table.recordCount(); ++row)
        texts << table.cellText(row, field);
    return texts;
}

TEST(DbGridTools, RemoveCommaTrimsAndDropsEveryComma)
{
    MemTable table;
    fill(table, {QStringLiteral(" 1,234,567.50 "), QStringLiteral("a,b,,c"), QString()});
    // The field is declared as Amount, so the lower-case name also checks that the lookup ignores
    // case.
    DbGridTools::removeComma(table, QStringLiteral("amount"));
    EXPECT_EQ(column(table, 1), QStringList({QStringLiteral("1234567.50"), QStringLiteral("abc"), QString()}));
    EXPECT_THROW(DbGridTools::removeComma(table, QStringLiteral("Nope")), AppError);
}

TEST(DbGridTools, FindTextShowsMatchingRowsAndTakesTheTextLiterally)
{
    MemTable table;
    fill(table, {QStringLiteral("Big Box"), QStringLiteral("small box"), QStringLiteral("50% off"), QStringLiteral("O'Brien"), QStringLiteral("crate")});
    const struct {
        const char *text;
        QStringList names;
    } cases[] = {
        {"BOX", {QStringLiteral("r1"), QStringLiteral("r2")}},
        {"%", {QStringLiteral("r3")}},
        {"'", {QStringLiteral("r4")}},
        {"_", {}},
    };
    for (const auto &c : cases) {
        DbGridTools::findText(table, QStringLiteral("Amount"), QString::fromLatin1(c.text));
        EXPECT_EQ(column(table, 0), c.names) << c.text;
    }
    DbGridTools::findText(table, QStringLiteral("Amount"), QStringLiteral("  "));
    // The "_" search before this one matched no row, so the count is still 0; had the blank text
    // cleared the filter, all five rows would be back.
    EXPECT_EQ(table.recordCount(), 0); // a blank text leaves the last search in place
    DbGridTools::endFind(table);
    EXPECT_EQ(table.recordCount(), 5);
    EXPECT_FALSE(table.filtered());
}

} // namespace
