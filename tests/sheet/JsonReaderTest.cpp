/*
 * Checks the reading of a JSON document, an object with a named array of records, into a MemTable.
 * The reader takes the bytes, defines one column for each member name found, and then fills the
 * rows, in that order, because the data set can only be created once the fields are known. Values
 * keep the text they have in the file, except for dates in members named as dates. Faults in the
 * document come out as AppError, whichever step finds them.
 */
#include "JsonTableReader.h"

#include "AppError.h"
#include "MemTable.h"
#include "SheetTestSupport.h"

#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace {

// Runs the whole path from bytes to filled table. The default range has its limit switched off, so
// its 0 as last record is not used and all records are read.
std::unique_ptr<MemTable> loadJson(const QByteArray &bytes, RowRange range = {1, 0, false}, int *records = nullptr)
{
    JsonTableReader reader(bytes, QStringLiteral("test.json"));
    auto table = std::make_unique<MemTable>();
    reader.defineFields(*table, 0);
    // The count is taken before any row is read, so it covers the whole document and not just the
    // range.
    if (records)
        *records = reader.recordCount();
    // A column the reader knows nothing of, added after its own so that those keep their indexes
    // from 0 on. Reading must cope with a table that has more fields than the document.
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
    // Numbers are not converted: 12.50 keeps its last zero and -1e3 its exponent.
    EXPECT_EQ(table->cellText(0, 2), QStringLiteral("12.50"));
    EXPECT_EQ(table->cellText(0, 3), QStringLiteral("true"));
    // A JSON null leaves the cell without a value, which is not the same as an empty text.
    EXPECT_FALSE(table->cell(0, 4).isValid());
    EXPECT_EQ(table->cellText(1, 1), QStringLiteral("€"));
    EXPECT_EQ(table->cellText(1, 2), QStringLiteral("-1e3"));
    EXPECT_EQ(JsonTableReader(json, QStringLiteral("t")).jsonType(), QStringLiteral("SL_IV"));
}

// dateText() gives a value only for a real date written year first, and nullopt tells the caller
// to keep the text as it is. Any time or zone behind the date is dropped.
TEST(JsonReader, OnlyDatesOfMembersNamedDateAreTurnedRound)
{
    struct Case
    {
        const char *name;
        QString value;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"iso", QStringLiteral("2024-01-31"), QStringLiteral("31/01/2024")},
        {"dotted", QStringLiteral("2024.01.31"), QStringLiteral("31/01/2024")},
        {"compact", QStringLiteral("20240131"), QStringLiteral("31/01/2024")},
        {"iso_with_time", QStringLiteral("2024-01-31T10:15:00"), QStringLiteral("31/01/2024")},
        {"iso_with_zone", QStringLiteral("2024-01-31T10:15:00.000+08:00"), QStringLiteral("31/01/2024")},
        {"blank_then_time", QStringLiteral("2024-01-31 09:05"), QStringLiteral("31/01/2024")},
        {"text", QStringLiteral("admin"), std::nullopt},
        {"already_turned", QStringLiteral("31/01/2024"), std::nullopt},
        {"mixed_separators", QStringLiteral("2024-01.31"), std::nullopt},
        {"single_digit_month", QStringLiteral("2024-1-31"), std::nullopt},
        {"no_such_day", QStringLiteral("20240231"), std::nullopt},
        {"nine_digits", QStringLiteral("202401311"), std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonTableReader::dateText(c.value), c.expected);
    }
    // Both the name and the value decide. UPDATEDBY has the letters DATE in it, but "admin" is no
    // date and stays; Note holds a date, but its name does not ask for turning. TAXDATE is a bare
    // number, and its digits 20230102 are still read as a date.
    auto table = loadJson(R"({"AR_PM":[{"DocDate":"2024-01-31","UPDATEDBY":"admin","Empty_Date":"","Note":"2024-01-31",)"
                          R"("DUEDATE":"31/01/2024","TAXDATE":20230102}]})");
    const QStringList expected = {QStringLiteral("31/01/2024"), QStringLiteral("admin"),      QString(),
                                  QStringLiteral("2024-01-31"), QStringLiteral("31/01/2024"), QStringLiteral("02/01/2023")};
    for (int f = 0; f < expected.size(); ++f)
        EXPECT_EQ(table->cellText(0, f), expected[f]) << table->fieldDef(f).name.toStdString();
}

TEST(JsonReader, ColumnsComeFromEveryRecordInOrderOfFirstAppearance)
{
    auto table = loadJson(R"({"SL_SO":[{"DocNo":"SO-1","ItemCode":"A"},)"
                          R"({"DOCNO":"SO-2","ItemCode":"B","UnitPrice":"12.50","Amount":"25.00"},)"
                          R"({"Disc":"5%","DocNo":"SO-3","Amount":"1"}]})");
    // Disc opens the third record but comes last, as the other names were seen in earlier records.
    // DOCNO adds no column: the first spelling, DocNo, stands.
    EXPECT_EQ(table->fieldNames(),
              (QStringList {"DocNo", "ItemCode", "UnitPrice", "Amount", "Disc", "Checked"})); // names match without regard to case
    ASSERT_EQ(table->recordCount(), 3);
    EXPECT_EQ(table->cellText(1, 0), QStringLiteral("SO-2"));
    EXPECT_EQ(table->cellText(1, 2), QStringLiteral("12.50"));
    EXPECT_EQ(table->cellText(1, 3), QStringLiteral("25.00"));
    EXPECT_FALSE(table->cell(0, 2).isValid()); // a member a record lacks stays empty
    EXPECT_EQ(table->cellText(2, 4), QStringLiteral("5%"));
    // DocNo is the second member of this record, so the value must find its column by name and not
    // by position.
    EXPECT_EQ(table->cellText(2, 0), QStringLiteral("SO-3"));
}

TEST(JsonReader, NestedValuesAreKeptAsTheirJsonText)
{
    auto table = loadJson(R"({"X":[{"a":"1","b":"2"},{"B":"3","c":"kept","a":{"k":[1,"t"]}}]})");
    ASSERT_EQ(table->recordCount(), 2);
    EXPECT_EQ(table->cellText(1, 1), QStringLiteral("3")); // names match without regard to case
    EXPECT_EQ(table->cellText(1, 0), QStringLiteral("{\"k\":[1,\"t\"]}"));
    EXPECT_EQ(table->cellText(1, table->fieldIndex(QStringLiteral("c"))), QStringLiteral("kept"));
}

TEST(JsonReader, RangeCountsRecordsFromOne)
{
    // Builds {"R":[{"n":1},{"n":2},...]} up to 10, so that a cell's text is the number of its
    // record.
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
    // Both ends are included, so 2 to 4 gives three records. A last record beyond the end is cut
    // to what there is, 9 and 10, and a first of -1 starts at record 1.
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
    // Starts at -1, a count the reader cannot give, so an untouched variable is noticed.
    int records = -1;
    auto one = loadJson(R"({"R":[{"a":"x"}]})", {1, 0, false}, &records);
    EXPECT_EQ(records, 1);
    EXPECT_EQ(one->recordCount(), 1);
    // Read without loadJson(), whose added Checked column would hide that no records means no
    // columns. An empty array is not an error.
    JsonTableReader empty(QByteArray(R"({"R":[]})"), QStringLiteral("t"));
    MemTable table;
    empty.defineFields(table, 0);
    EXPECT_EQ(empty.recordCount(), 0);
    EXPECT_EQ(table.fieldCount(), 0);
}

TEST(JsonReader, FaultyDocumentsAreClearErrors)
{
    // Besides broken syntax these cover documents of the wrong shape and halves of surrogate pairs
    // that stand alone or in the wrong order. A name given twice within one record is an error
    // also when only its case differs, as both would go to the same column.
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
        "{\"a\":[{\"x\":1},{\"y\":1,\"Y\":2}]}",
        "{\"a\":[]} trailing",
        "{\"a\":[{\"x\":\"\\ud83d\"}]}",
        "{\"a\":[{\"x\":\"\\ude00\\ud83d\"}]}",
    };
    for (const char *json : cases) {
        SCOPED_TRACE(json);
        EXPECT_THROW(loadJson(QByteArray(json)), AppError);
    }
    // A proper pair is joined: D83D and DE00 give 10000 + 3D * 400 + 200 = 1F600, in hexadecimal.
    EXPECT_EQ(loadJson("{\"a\":[{\"x\":\"\\ud83d\\ude00\"}]}")->cellText(0, 0), QStringLiteral("\U0001F600"));
    // Nesting this deep must end as an error from the constructor, not by using up the stack.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    EXPECT_THROW(JsonTableReader(deep, QStringLiteral("deep")), AppError);
}

TEST(JsonReader, EncodingsOfTheFile)
{
    const QString expected = QStringLiteral("Köln");
    const QByteArray utf8 = "{\"R\":[{\"c\":\"K\xC3\xB6ln\"}]}";
    QByteArray utf16 = "\xFF\xFE";
    // Writes each unit low byte first, to match the FF FE mark at the start.
    for (const QChar ch : QString::fromUtf8(utf8)) {
        utf16.append(char(ch.unicode() & 0xFF));
        utf16.append(char(ch.unicode() >> 8));
    }
    // F6 followed by a plain letter is not valid UTF-8, so without a mark the bytes themselves
    // show that another encoding is needed.
    const QByteArray cp1252 = "{\"R\":[{\"c\":\"K\xF6ln\"}]}";
    for (const QByteArray &bytes : {utf8, QByteArray("\xEF\xBB\xBF") + utf8, utf16, cp1252}) {
        auto table = loadJson(bytes);
        EXPECT_EQ(table->cellText(0, 0), expected);
    }
}

// Goes through loadTable() and a file on disk, so the .json ending has to lead to this reader.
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
