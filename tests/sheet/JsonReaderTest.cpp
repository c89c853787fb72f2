#include "JsonTableReader.h"

#include "AppError.h"
#include "MemTable.h"
#include "SheetTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<MemTable> loadJson(const QByteArray &bytes, RowRange range = {1, 0, false}, int *records = nullptr)
{
    JsonTableReader reader(bytes, QStringLiteral("test.json"));
    auto table = std::make_unique<MemTable>();
    reader.defineFields(*table, 0);
    if (records)
        *records = reader.recordCount();
    table->addField(QStringLiteral("Checked"), FieldType::String, 1);
    table->createDataSet();
    reader.readRows(*table, 0, range);
    return table;
}

TEST(JsonReader, MembersKeepTheirOrderNamesAndUnicode)
{
    const QByteArray json = R"({"SL_IV": [
        {"Zeta": "z", "alpha": "Ünïcödé 日本", "Mid": 12.50, "flag": true, "none": null},
        {"Zeta": "y", "alpha": "\u20ac", "Mid": -1e3, "flag": false, "none": "x"}
    ], "other": 1})";
    int records = 0;
    auto table = loadJson(json, {1, 0, false}, &records);
    EXPECT_EQ(records, 2);
    EXPECT_EQ(table->fieldNames(), (QStringList{"Zeta", "alpha", "Mid", "flag", "none", "Checked"}));
    EXPECT_EQ(table->fieldDef(0).type, FieldType::WideString);
    EXPECT_EQ(table->fieldDef(0).size, 500);
    ASSERT_EQ(table->recordCount(), 2);
    EXPECT_EQ(table->cellText(0, 1), QStringLiteral("Ünïcödé 日本"));
    EXPECT_EQ(table->cellText(0, 2), QStringLiteral("12.50"));
    EXPECT_EQ(table->cellText(0, 3), QStringLiteral("true"));
    EXPECT_FALSE(table->cell(0, 4).isValid());
    EXPECT_EQ(table->cellText(1, 1), QStringLiteral("€"));
    EXPECT_EQ(table->cellText(1, 2), QStringLiteral("-1e3"));
    EXPECT_EQ(JsonTableReader(json, QStringLiteral("t")).jsonType(), QStringLiteral("SL_IV"));
}

TEST(JsonReader, MembersNamedDateAreTurnedRound)
{
    struct Case
    {
        const char *name;
        QString value;
        QString expected;
    };
    const Case cases[] = {
        {"iso", QStringLiteral("2024-01-31"), QStringLiteral("31/01/2024")},
        {"dotted", QStringLiteral("2024.01.31"), QStringLiteral("31/01/2024")},
        {"compact", QStringLiteral("20240131"), QStringLiteral("31/01/2024")},
        {"name_contains_date", QStringLiteral("ADMIN"), QStringLiteral("/N/ADMI")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonTableReader::dateText(c.value), c.expected);
    }
    auto table = loadJson(R"({"AR_PM":[{"DocDate":"2024-01-31","UPDATEDBY":"20230102","Empty_Date":"","Note":"2024-01-31"}]})");
    EXPECT_EQ(table->cellText(0, 0), QStringLiteral("31/01/2024"));
    EXPECT_EQ(table->cellText(0, 1), QStringLiteral("02/01/2023"));
    EXPECT_EQ(table->cellText(0, 2), QString());
    EXPECT_EQ(table->cellText(0, 3), QStringLiteral("2024-01-31"));
}

TEST(JsonReader, RecordsOutsideTheFirstShapeAndNestedValues)
{
    auto table = loadJson(R"({"X":[{"a":"1","b":"2"},{"B":"3","c":"lost","a":{"k":[1,"t"]}}]})");
    ASSERT_EQ(table->recordCount(), 2);
    EXPECT_EQ(table->cellText(1, 1), QStringLiteral("3")); // names match without regard to case
    EXPECT_EQ(table->cellText(1, 0), QStringLiteral("{\"k\":[1,\"t\"]}"));
    EXPECT_EQ(table->fieldIndex(QStringLiteral("c")), -1);
}

TEST(JsonReader, RangeCountsRecordsFromOne)
{
    QByteArray json = "{\"R\":[";
    for (int i = 1; i <= 10; ++i)
        json += (i > 1 ? "," : "") + QByteArray("{\"n\":") + QByteArray::number(i) + "}";
    json += "]}";
    struct Case
    {
        const char *name;
        RowRange range;
        int count;
        QString first;
    };
    const Case cases[] = {
        {"all", {1, 0, false}, 10, QStringLiteral("1")},
        {"limited", {2, 4, true}, 3, QStringLiteral("2")},
        {"limit_beyond_end", {9, 500, true}, 2, QStringLiteral("9")},
        {"minus_one", {-1, 1, true}, 1, QStringLiteral("1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto table = loadJson(json, c.range);
        ASSERT_EQ(table->recordCount(), c.count);
        EXPECT_EQ(table->cellText(0, 0), c.first);
    }
}

TEST(JsonReader, OneRecordAndNoRecords)
{
    int records = -1;
    auto one = loadJson(R"({"R":[{"a":"x"}]})", {1, 0, false}, &records);
    EXPECT_EQ(records, 1);
    EXPECT_EQ(one->recordCount(), 1);
    JsonTableReader empty(QByteArray(R"({"R":[]})"), QStringLiteral("t"));
    MemTable table;
    empty.defineFields(table, 0);
    EXPECT_EQ(empty.recordCount(), 0);
    EXPECT_EQ(table.fieldCount(), 0);
}

TEST(JsonReader, FaultyDocumentsAreClearErrors)
{
    const char *cases[] = {
        "",
        "{",
        "{\"a\":[{\"x\":1}",
        "{\"a\":[{\"x\":01x}]}",
        "[1,2]",
        "{\"a\":5}",
        "{\"a\":[1,2]}",
        "{\"a\":[{\"x\":\"\\q\"}]}",
        "{\"a\":[{\"x\":1,\"x\":2}]}",
        "{\"a\":[]} trailing",
    };
    for (const char *json : cases) {
        SCOPED_TRACE(json);
        EXPECT_THROW(loadJson(QByteArray(json)), AppError);
    }
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    EXPECT_THROW(JsonTableReader(deep, QStringLiteral("deep")), AppError);
}

TEST(JsonReader, EncodingsOfTheFile)
{
    const QString expected = QStringLiteral("Köln");
    const QByteArray utf8 = "{\"R\":[{\"c\":\"K\xC3\xB6ln\"}]}";
    QByteArray utf16 = "\xFF\xFE";
    for (const QChar ch : QString::fromUtf8(utf8)) {
        utf16.append(char(ch.unicode() & 0xFF));
        utf16.append(char(ch.unicode() >> 8));
    }
    const QByteArray cp1252 = "{\"R\":[{\"c\":\"K\xF6ln\"}]}";
    for (const QByteArray &bytes : {utf8, QByteArray("\xEF\xBB\xBF") + utf8, utf16, cp1252}) {
        auto table = loadJson(bytes);
        EXPECT_EQ(table->cellText(0, 0), expected);
    }
}

TEST(JsonReader, OpenedByExtension)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("docs.json"));
    writeFile(path, R"({"SL_IV":[{"DocNo":"IV-1"}]})");
    auto table = loadTable(path);
    ASSERT_EQ(table->recordCount(), 1);
    EXPECT_EQ(table->cellText(0, 0), QStringLiteral("IV-1"));
}

} // namespace
