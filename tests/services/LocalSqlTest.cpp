/*
 * Runs SQL statements against in-memory tables and checks what they leave in the rows, the filter,
 * the order and the detail tables. Most tests load a CSV fixture into a MemTable, pass it to
 * LocalSql, where statements know it as Main, and read the stored rows back as text; a Tables
 * value adds Dtl and Dtl2. SQLLExecute writes the change into the table it was given, while
 * SQLLOpen leaves its rows in the table that FDQryLite returns, which the next call on the same
 * LocalSql replaces. Each test builds its own tables and its own LocalSql, so no state passes
 * between tests.
 */
#include "LocalSql.h"

#include "SqlText.h"
#include "TestPaths.h"

#include "AppError.h"
#include "MemTable.h"
#include "TableReader.h"

#include <gtest/gtest.h>

namespace {

// The rows of a fixture as the import windows load them.
void load(MemTable &table, const QString &fixture)
{
    auto reader = TableReader::open(TestPaths::fixture(QStringLiteral("services/") + fixture), QStringLiteral(","));
    // The order matters: the reader first gives the table its fields, createDataSet then makes it
    // ready for rows, and only after that can the rows be read into it.
    reader->defineFields(table, 0);
    table.createDataSet();
    reader->readRows(table, 0, RowRange{});
}

// Gives one field of the stored rows as text, in stored order. It goes through the physical
// accessors, so rows hidden by a filter are included and an index does not reorder them. A null
// shows as "<null>", which keeps it apart from an empty text.
QStringList column(MemTable &table, const QString &field)
{
    QStringList values;
    const int f = table.fieldIndex(field);
    for (int r = 0; r < table.physicalCount(); ++r)
        values << (table.physicalIsNull(r, f) ? QStringLiteral("<null>") : table.physicalText(r, f));
    return values;
}

TEST(LocalSql, UpdateOfMainChangesTheGivenTableInPlace)
{
    MemTable items;
    load(items, QStringLiteral("items.csv"));
    LocalSql sql;
    sql.SQLLExecute(items, QStringLiteral("UPDATE Main SET QTY=-1*QTY"));
    // The fixture holds 10, -3, 5, 0 and 10, so each value changes its sign and 0 stays "0" rather
    // than becoming "-0".
    EXPECT_EQ(column(items, "QTY"), QStringList({"-10", "3", "-5", "0", "-10"}));
    EXPECT_EQ(column(items, "CODE"), QStringList({"A001", "A002", "A003", "A004", "A005"}));
    EXPECT_EQ(column(items, "NAME").value(1), "O'Neil Pencil");
    // The arithmetic gives a number, but the field stays the text field that the import defined.
    EXPECT_EQ(items.fieldDef(items.fieldIndex("QTY")).type, FieldType::WideString) << "the table keeps its fields";
}

TEST(LocalSql, AFilteredTableTakesPartWholeAndARowBeingEditedIsPostedFirst)
{
    MemTable items;
    load(items, QStringLiteral("items.csv"));
    items.setFilterText(QStringLiteral("CODE='A001'"));
    items.setFiltered(true);
    // With the filter on, the first record is A001, the one visible row. Its new name is still
    // unposted when the statement runs.
    items.first();
    items.edit();
    items.setAsString(QStringLiteral("NAME"), QStringLiteral("Edited"));
    LocalSql sql;
    sql.SQLLExecute(items, QStringLiteral("UPDATE Main SET NAME=NAME || '!'"));
    // "Edited!" shows that the pending edit was posted before the statement read the row;
    // otherwise the result would be "Pen!". The other four rows change although the filter hides
    // them.
    EXPECT_EQ(column(items, "NAME"), QStringList({"Edited!", "O'Neil Pencil!", "Ruler!", "Eraser!", "Pen!"}));
    EXPECT_EQ(items.recordCount(), 1) << "the filter stays";
}

TEST(LocalSql, AGridOverTheTableKeepsItsPlace)
{
    MemTable items;
    load(items, QStringLiteral("items.csv"));
    // Record 3 is A003. The later delete takes a row behind it and the insert appends at the end,
    // so its number must stay 3 throughout.
    items.setRecNo(3);
    int resets = 0;
    // Counts structure signals, on which a connected view would have to rebuild itself. Changes to
    // the rows alone must not send any.
    QObject::connect(&items, &MemTable::structureChanged, [&resets] { ++resets; });
    LocalSql sql;
    sql.SQLLExecute(items, QStringLiteral("UPDATE Main SET QTY=-1*QTY"));
    sql.SQLLExecute(items, QStringLiteral("DELETE FROM Main WHERE CODE='A005'"));
    sql.SQLLExecute(items, QStringLiteral("INSERT INTO Main (CODE) VALUES ('A006')"));
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(items.recNo(), 3);
    EXPECT_EQ(column(items, "CODE"), QStringList({"A001", "A002", "A003", "A004", "A006"}));
}

TEST(LocalSql, AnOrderedTableWithDetailTablesKeepsItsStoredOrderAndItsDetails)
{
    MemTable table;
    FieldDef lines;
    lines.name = QStringLiteral("sdsLines");
    lines.type = FieldType::DataSet;
    FieldDef itemCode;
    itemCode.name = QStringLiteral("ItemCode");
    itemCode.size = 10;
    lines.nested = {itemCode};
    table.addField(QStringLiteral("DocNo"), FieldType::String, 10);
    table.addField(lines);
    table.createDataSet();
    for (const QString &docNo : {QStringLiteral("IV-2"), QStringLiteral("IV-1"), QStringLiteral("IV-3")}) {
        table.appendRecord({docNo});
        // Makes the row just appended the current one, so that the detail row below goes under its
        // own master. No index is set yet, so the last row is the newest.
        table.last();
        table.detail(QStringLiteral("sdsLines")).appendRecord({QStringLiteral("ITEM-") + docNo});
    }
    // Sorted by DocNo the table reads IV-1, IV-2, IV-3, while the stored order is IV-2, IV-1,
    // IV-3. Writing rows back in index order would therefore show below.
    table.setIndexFieldNames(QStringLiteral("DocNo"));
    LocalSql sql;
    sql.SQLLExecute(table, QStringLiteral("UPDATE Main SET DocNo = DocNo || 'X' WHERE DocNo <> 'IV-3'"));
    sql.SQLLExecute(table, QStringLiteral("DELETE FROM Main WHERE DocNo = 'IV-3'"));
    EXPECT_EQ(column(table, "DocNo"), QStringList({"IV-2X", "IV-1X"}));
    // Row 1 is the second stored row, now IV-1X, and field 1 is sdsLines. Its detail must still be
    // the one added for IV-1, even though the key text changed. The assertion stops the test
    // before a null pointer is used.
    ASSERT_NE(table.nestedAt(1, 1), nullptr);
    EXPECT_EQ(table.nestedAt(1, 1)->physicalText(0, 0), "ITEM-IV-1");
    EXPECT_EQ(table.indexFieldNames(), "DocNo");
}

TEST(LocalSql, DeleteRemovesTheMatchingRowsAndKeepsTheOrderOfTheRest)
{
    MemTable items;
    load(items, QStringLiteral("items.csv"));
    LocalSql sql;
    sql.SQLLExecute(items, QStringLiteral("DELETE FROM Main WHERE QTY> 0"));
    // Of 10, -3, 5, 0 and 10, only -3 and 0 fail the condition, so A002 and A004 remain.
    EXPECT_EQ(column(items, "CODE"), QStringList({"A002", "A004"}));
    EXPECT_EQ(items.recordCount(), 2);
}

TEST(LocalSql, InsertAppendsAfterTheLoadedRowsWithNullsForMissingColumns)
{
    MemTable items;
    load(items, QStringLiteral("items.csv"));
    LocalSql sql;
    sql.SQLLExecute(items, QStringLiteral("INSERT INTO Main (CODE, NAME) SELECT CODE || '-COPY', NAME FROM Main WHERE CODE='A003'"));
    EXPECT_EQ(column(items, "CODE"), QStringList({"A001", "A002", "A003", "A004", "A005", "A003-COPY"}));
    // QTY is not in the column list of the INSERT, so the new row holds a null there and not an
    // empty text or a zero.
    EXPECT_EQ(column(items, "QTY").last(), "<null>");
}

TEST(LocalSql, OpenLeavesTheResultReadableUntilTheNextCall)
{
    MemTable items;
    load(items, QStringLiteral("items.csv"));
    LocalSql sql;
    // Five rows give four different pairs, because A001 and A005 are both Pen at 1.50. The
    // returned reference is the table of the LocalSql itself, not a copy.
    MemTable &result = sql.SQLLOpen(items, QStringLiteral("SELECT DISTINCT NAME, PRICE FROM Main ORDER BY NAME"));
    EXPECT_EQ(&result, &sql.FDQryLite());
    EXPECT_EQ(column(result, "NAME"), QStringList({"Eraser", "O'Neil Pencil", "Pen", "Ruler"}));
    // The price comes back as the text "1.50", with its trailing zero; a pass through a number
    // would give "1.5".
    EXPECT_EQ(column(result, "PRICE").value(2), "1.50");

    sql.SQLLOpen(items, QStringLiteral("SELECT COUNT(*) AS N, SUM(QTY) AS TOTAL FROM Main"));
    EXPECT_EQ(sql.FDQryLite().fieldDef(0).type, FieldType::LargeInt);
    EXPECT_EQ(column(sql.FDQryLite(), "N"), QStringList({"5"}));
    // 10 - 3 + 5 + 0 + 10 makes 22.
    EXPECT_EQ(column(sql.FDQryLite(), "TOTAL"), QStringList({"22"}));
    EXPECT_EQ(column(items, "CODE").size(), 5) << "a query changes nothing";
}

TEST(LocalSql, ASecondCallWithAnotherTableRegistersThatTableAsMain)
{
    MemTable items;
    MemTable prices;
    load(items, QStringLiteral("items.csv"));
    load(prices, QStringLiteral("prices.csv"));
    LocalSql sql;
    sql.SQLLExecute(items, QStringLiteral("UPDATE Main SET PRICE='0'"));
    // Main now has to mean prices. If items were still registered, no row would match A009 there
    // and prices would keep its three rows.
    sql.SQLLExecute(prices, QStringLiteral("DELETE FROM Main WHERE CODE='A009'"));
    EXPECT_EQ(column(prices, "CODE"), QStringList({"A001", "A003"}));
    EXPECT_EQ(column(items, "PRICE"), QStringList({"0", "0", "0", "0", "0"}));
}

TEST(LocalSql, MainDtlAndDtl2WorkTogetherAndOnlyTheChangedTableIsWritten)
{
    MemTable items;
    MemTable prices;
    MemTable removed;
    load(items, QStringLiteral("items.csv"));
    load(prices, QStringLiteral("prices.csv"));
    load(removed, QStringLiteral("prices.csv"));
    LocalSql sql;
    // The order of the members gives the names: items is Main, prices is Dtl and removed is Dtl2.
    // The last two start with the same rows.
    const LocalSql::Tables tables{&items, &prices, &removed};
    // The WHERE clause is needed because the subquery gives null for a code that Dtl lacks. With
    // it, A001 takes 1.75 and A003 takes 2.25, while the other three prices stay.
    sql.SQLLExecute(tables, QStringLiteral("UPDATE Main SET PRICE=(SELECT D.PRICE FROM Dtl D WHERE D.CODE=Main.CODE) "
                                           "WHERE CODE IN (SELECT CODE FROM Dtl)"));
    EXPECT_EQ(column(items, "PRICE"), QStringList({"1.75", "0.80", "2.25", "0.30", "1.50"}));
    sql.SQLLExecute(tables, QStringLiteral("DELETE FROM Dtl2 WHERE CODE IN (SELECT CODE FROM Main)"));
    EXPECT_EQ(column(removed, "CODE"), QStringList({"A009"}));
    sql.SQLLExecute(tables, QStringLiteral("INSERT INTO Dtl (CODE, PRICE) SELECT CODE, PRICE FROM Dtl2"));
    // After the delete, Dtl2 holds just A009. Dtl already has that code, so the insert leaves it
    // there twice; no key refuses it.
    EXPECT_EQ(column(prices, "CODE"), QStringList({"A001", "A003", "A009", "A009"}));
    EXPECT_EQ(column(items, "CODE").size(), 5);
}

TEST(LocalSql, TheDuplicateCheckJoinsTheRowsWithTheGroupsFound)
{
    MemTable items;
    load(items, QStringLiteral("items.csv"));
    LocalSql sql;
    // One table may stand under two names in the same call. The statement finds the single pair
    // that occurs twice, Pen at 1.50.
    sql.SQLLOpen(LocalSql::Tables{&items, &items}, QStringLiteral("SELECT NAME,PRICE FROM Main GROUP BY NAME,PRICE HAVING Count(*) > 1 "));
    // The result of the previous call is an input here and also the place where the new result
    // goes, so its rows must be taken in before it is cleared. The null pointer leaves Dtl without
    // a table.
    sql.SQLLOpen(LocalSql::Tables{&items, nullptr, &sql.FDQryLite()},
                 QStringLiteral("SELECT A.* FROM Main A INNER JOIN DTL2 B  ON (A.NAME= B.NAME AND A.PRICE= B.PRICE)"));
    EXPECT_EQ(column(sql.FDQryLite(), "CODE"), QStringList({"A001", "A005"}));
    // Here the changed table is the result table itself, which the call also empties. It must cope
    // with that and end with no fields.
    EXPECT_NO_THROW(sql.SQLLExecute(LocalSql::Tables{&items, nullptr, &sql.FDQryLite()}, QStringLiteral("DELETE FROM Dtl2")));
    EXPECT_EQ(sql.FDQryLite().fieldCount(), 0) << "the last result is gone after the next statement";
    EXPECT_EQ(items.recordCount(), 5);
}

TEST(LocalSql, ARefusedStatementRaisesAndLeavesTheTableAsItWas)
{
    // Each case gets a fresh table and engine. After the refusal a valid statement runs on the
    // same LocalSql, which shows that nothing of the failed call, such as a registered table,
    // stands in the way.
    struct Case
    {
        const char *name;
        QString statement;
    };
    const Case cases[] = {{"MissingColumn", "UPDATE Main SET NOSUCH=1"},
                          {"SyntaxError", "UPDATE Main SET"},
                          {"UnknownTable", "DELETE FROM Other"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemTable items;
        load(items, QStringLiteral("items.csv"));
        LocalSql sql;
        EXPECT_THROW(sql.SQLLExecute(items, c.statement), AppError);
        EXPECT_EQ(column(items, "QTY"), QStringList({"10", "-3", "5", "0", "10"}));
        EXPECT_NO_THROW(sql.SQLLExecute(items, QStringLiteral("UPDATE Main SET QTY='1'"))) << "the engine is usable again";
    }
}

TEST(LocalSql, TypedValuesAndNullsSurviveAChangeOfAnotherColumn)
{
    MemTable table;
    table.addField(QStringLiteral("Checked"), FieldType::String, 1);
    table.addField(QStringLiteral("Qty"), FieldType::Integer);
    table.addField(QStringLiteral("Amount"), FieldType::Float);
    table.addField(QStringLiteral("DocDate"), FieldType::Date);
    table.addField(QStringLiteral("Posted"), FieldType::Boolean);
    table.addField(QStringLiteral("Status"), FieldType::Blob);
    table.createDataSet();
    table.appendRecord({"T", 5, 1.25, QDate(2024, 3, 5), true, QByteArray("Ok")});
    // The nulls in this row and the zero, false and empty text in the next must stay distinct on
    // the way through the engine and back.
    table.appendRecord({"T", QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    table.appendRecord({"", 0, 0.0, QDate(2024, 12, 31), false, QByteArray("Line 1\nLine 2")});
    LocalSql sql;
    // Row 0 matches by its date and row 1 by its null date. Row 2, dated 2024-12-31, matches
    // neither and keeps its empty Checked.
    sql.SQLLExecute(table, QStringLiteral("UPDATE Main SET Checked='F' WHERE DocDate < '2024-06-01' OR DocDate IS NULL"));
    EXPECT_EQ(column(table, "Checked"), QStringList({"F", "F", ""}));
    EXPECT_EQ(column(table, "Qty"), QStringList({"5", "<null>", "0"}));
    EXPECT_EQ(column(table, "Amount"), QStringList({"1.25", "<null>", "0"}));
    EXPECT_EQ(table.physicalValue(0, 3).toDate(), QDate(2024, 3, 5));
    EXPECT_TRUE(table.physicalIsNull(1, 3));
    EXPECT_EQ(table.physicalValue(0, 4).toBool(), true);
    EXPECT_EQ(table.physicalValue(2, 4).toBool(), false);
    EXPECT_EQ(table.physicalValue(2, 5).toByteArray(), QByteArray("Line 1\nLine 2"));
    EXPECT_TRUE(table.physicalIsNull(1, 5));
}

TEST(LocalSql, HeaderNamesThatAreKeywordsOrHoldQuotesAreColumnsToo)
{
    MemTable table;
    table.addField(QStringLiteral("GROUP"), FieldType::WideString, 10);
    table.addField(QStringLiteral("O'X\"Y"), FieldType::WideString, 10);
    table.createDataSet();
    table.appendRecord({"A", "1"});
    LocalSql sql;
    // Unquoted, GROUP would be read as a keyword, and the quotes inside the second name would
    // break the statement apart.
    sql.SQLLExecute(table, QStringLiteral("UPDATE Main SET %1 = 'B', %2 = '2'")
                               .arg(SqlText::QuoteSqliteIdentifier("GROUP"), SqlText::QuoteSqliteIdentifier("O'X\"Y")));
    EXPECT_EQ(column(table, "GROUP"), QStringList({"B"}));
    EXPECT_EQ(column(table, "O'X\"Y"), QStringList({"2"}));
}

} // namespace
