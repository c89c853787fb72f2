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
    DbGridTools::removeComma(table, QStringLiteral("amount"));
    EXPECT_EQ(column(table, 1), QStringList({QStringLiteral("1234567.50"), QStringLiteral("abc"), QString()}));
    EXPECT_THROW(DbGridTools::removeComma(table, QStringLiteral("Nope")), AppError);
}

TEST(DbGridTools, SignedRowsGoOnlyWhenTheCellIsANumber)
{
    const QStringList amounts = {QStringLiteral("1,000"), QStringLiteral("-5"), QStringLiteral("0"), QStringLiteral("abc"),
                                 QString(), QStringLiteral(" 2.5 "), QStringLiteral("-0.01"), QStringLiteral("1e3")};
    MemTable positive;
    fill(positive, amounts);
    EXPECT_EQ(DbGridTools::removeSignedRows(positive, QStringLiteral("Amount"), true), 3);
    EXPECT_EQ(column(positive, 0), QStringList({QStringLiteral("r2"), QStringLiteral("r3"), QStringLiteral("r4"), QStringLiteral("r5"), QStringLiteral("r7")}));
    MemTable negative;
    fill(negative, amounts);
    EXPECT_EQ(DbGridTools::removeSignedRows(negative, QStringLiteral("Amount"), false), 2);
    EXPECT_EQ(column(negative, 0),
              QStringList({QStringLiteral("r1"), QStringLiteral("r3"), QStringLiteral("r4"), QStringLiteral("r5"), QStringLiteral("r6"), QStringLiteral("r8")}));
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
    EXPECT_EQ(table.recordCount(), 0); // a blank text leaves the last search in place
    DbGridTools::endFind(table);
    EXPECT_EQ(table.recordCount(), 5);
    EXPECT_FALSE(table.filtered());
}

} // namespace
