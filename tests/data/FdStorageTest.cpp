/*
 * Checks that FdStorage saves a MemTable as an FDBS document and loads it back with the same
 * fields, rows and next auto-increment value. One test pins parts of the written text, another
 * reads a fixture with row states and column descriptions of several kinds. The rest feed cut or
 * faulty documents to a filled table and expect an AppError with the table as it was before.
 */
#include "FdStorage.h"

#include "TableSamples.h"
#include "TestPaths.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The anonymous namespace keeps this function local, so it does not clash with the one of the same
// name in the DataPacket tests when both are linked into one program.
QByteArray readFixture(const QString &name)
{
    QFile f(TestPaths::fixture(QStringLiteral("data/") + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

} // namespace

TEST(FdStorageRoundTrip, EveryFieldTypeThroughFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("SL_IV-ST-cdsData.xml"));
    MemTable source(QStringLiteral("cdsData"));
    TableSamples::fillAllTypes(source);
    FdStorage::saveToFile(source, path);

    MemTable back(QStringLiteral("other"));
    FdStorage::loadFromFile(back, path);
    EXPECT_EQ(TableSamples::difference(source, back), QString());
    EXPECT_EQ(back.name(), QStringLiteral("other")); // the table keeps its own name
    EXPECT_EQ(back.nextAutoIncValue(), source.nextAutoIncValue());
    // The document carries the table's name, so the name has to be swapped before the bytes can
    // match. The quotes are part of the search text, which keeps "other" inside a longer value
    // from being replaced.
    EXPECT_EQ(FdStorage::write(back).replace("\"other\"", "\"cdsData\""), FdStorage::write(source));
}

TEST(FdStorageRoundTrip, DocumentShape)
{
    MemTable t(QStringLiteral("cdsDocNo"));
    // The last argument makes the field required, which the document must show as
    // AllowNull="False" below.
    t.addField(QStringLiteral("DocNo"), FieldType::WideString, 30, true);
    t.addField(QStringLiteral("Status"), FieldType::Memo);
    t.createDataSet();
    t.appendRecord({QStringLiteral("IV-1"), QStringLiteral("Ok\r\nposted")});
    const QByteArray xml = FdStorage::write(t);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<FDBS Version=\"16\">\r\n  <Manager>")) << xml.constData();
    EXPECT_TRUE(xml.contains("<Table Name=\"cdsDocNo\">"));
    EXPECT_TRUE(xml.contains("<Column Name=\"DocNo\" SourceDataType=\"24\" DataType=\"WideString\" Size=\"30\" AllowNull=\"False\"/>"));
    // Row numbers start at 0. The line break in the memo is written as character references, since
    // a parser would turn a raw one in an attribute into a space.
    EXPECT_TRUE(xml.contains("<Row RowID=\"0\">\r\n            <Original DocNo=\"IV-1\" Status=\"Ok&#013;&#010;posted\"/>")) << xml.constData();
}

TEST(FdStorageFixture, HandWrittenDocumentReads)
{
    MemTable t;
    FdStorage::read(t, readFixture(QStringLiteral("fdbs-docno.xml")));
    ASSERT_EQ(t.fieldCount(), 6);
    EXPECT_EQ(t.fieldDef(0).type, FieldType::WideString);
    EXPECT_TRUE(t.fieldDef(0).required);
    EXPECT_EQ(t.fieldDef(1).type, FieldType::AutoInc);      // by DataType and AutoInc, no SourceDataType
    EXPECT_EQ(t.fieldDef(2).type, FieldType::FixedChar);    // FixedLen
    EXPECT_EQ(t.fieldDef(3).type, FieldType::FMTBcd);
    EXPECT_EQ(t.fieldDef(4).type, FieldType::DateTime);
    EXPECT_EQ(t.fieldDef(5).type, FieldType::Boolean);
    QStringList docs;
    for (t.first(); !t.eof(); t.next())
        docs << t.asString(0);
    // the deleted row is left out; a row with Current values takes them
    EXPECT_EQ(docs, (QStringList{"IV-0001", "IV-0003 new"}));
    // The loop above ended past the last row, so the cursor has to go back before values are read.
    t.first();
    EXPECT_EQ(t.value(QStringLiteral("Posted")).toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(9, 30, 0, 250)));
    EXPECT_DOUBLE_EQ(t.value(QStringLiteral("Amount")).toDouble(), 1234.56);
    EXPECT_TRUE(t.value(QStringLiteral("Checked")).toBool());
    EXPECT_TRUE(t.isNull(t.fieldIndex(QStringLiteral("Flag"))));
}

TEST(FdStorageBadInput, EveryTruncationIsRefusedWithoutChangingTheTable)
{
    MemTable source;
    TableSamples::fillAllTypes(source);
    QByteArray xml = FdStorage::write(source);
    xml.chop(2); // the final line break: a document cut there is still whole
    MemTable target;
    target.addField(QStringLiteral("Kept"), FieldType::Integer);
    target.createDataSet();
    target.appendRecord({7});
    // The loop stops short of the full length, so even the longest cut lacks the last character of
    // the root's end tag.
    for (qsizetype cut = 0; cut < xml.size(); cut += 17) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(FdStorage::read(target, xml.left(cut)), AppError);
        ASSERT_EQ(target.fieldCount(), 1);
        ASSERT_EQ(target.recordCount(), 1);
    }
}

struct BadDocument
{
    const char *name;
    const char *xml;
    const char *messagePart;
};

class FdStorageBadInput : public testing::TestWithParam<BadDocument>
{
};

TEST_P(FdStorageBadInput, GivesAppErrorAndLeavesTableUnchanged)
{
    MemTable t;
    TableSamples::fillAllTypes(t);
    MemTable before;
    before.copyFrom(t);
    try {
        FdStorage::read(t, QByteArray(GetParam().xml));
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String(GetParam().messagePart))) << e.message().toStdString();
    }
    // Compared with the copy taken before the read, so a row or field that was taken over before
    // the error came up would show here.
    EXPECT_EQ(TableSamples::difference(before, t), QString());
}

// OPEN leaves four elements open, from FDBS down to Table, and CLOSE ends them in reverse; COLS is
// a complete column list. The cases write their RowList in between, or stop early to give a
// truncated document.
#define OPEN "<?xml version=\"1.0\" encoding=\"utf-8\"?><FDBS Version=\"16\"><Manager><TableList><Table Name=\"T\">"
#define COLS "<ColumnList><Column Name=\"Code\" DataType=\"AnsiString\" Size=\"10\"/><Column Name=\"Day\" DataType=\"Date\"/></ColumnList>"
#define CLOSE "</Table></TableList></Manager></FDBS>"

// The date 2024-02-30 is well formed but names no real day, as February 2024 has 29, so checking
// the pattern alone would not refuse it. In no_table the TableList is there but has nothing in it.
// The wrong_root case uses the root element of the DataPacket format, so a file of the other kind
// is refused by name instead of being read as an empty table.
INSTANTIATE_TEST_SUITE_P(
    Cases, FdStorageBadInput,
    testing::Values(
        BadDocument{"truncated", OPEN COLS "<RowList><Row RowID=\"0\"><Original Code=\"A\"", "ends too early"},
        BadDocument{"unknown_type", OPEN "<ColumnList><Column Name=\"X\" DataType=\"Hologram\"/></ColumnList>" CLOSE, "'Hologram'"},
        BadDocument{"attribute_of_no_column", OPEN COLS "<RowList><Row RowID=\"0\"><Original Colour=\"red\"/></Row></RowList>" CLOSE, "'Colour'"},
        BadDocument{"dtd", "<?xml version=\"1.0\"?><!DOCTYPE FDBS SYSTEM \"http://example.invalid/x.dtd\"><FDBS/>", "document type declaration"},
        BadDocument{"bad_date", OPEN COLS "<RowList><Row RowID=\"0\"><Original Day=\"2024-02-30\"/></Row></RowList>" CLOSE, "column 'Day'"},
        BadDocument{"no_table", "<FDBS Version=\"16\"><Manager><TableList/></Manager></FDBS>", "no table"},
        BadDocument{"wrong_root", "<DATAPACKET Version=\"2.0\"/>", "not FDBS"}),
    [](const testing::TestParamInfo<BadDocument> &info) { return std::string(info.param.name); });
