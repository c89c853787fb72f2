/*
 * Checks that DataPacket writes a MemTable as XML and reads it back unchanged, and that it refuses
 * bad XML without touching the table it was asked to fill. The round-trip tests fill a source
 * table, write it, read the bytes into a second table and compare the two, in memory or through a
 * temporary file. Fixture packets test the reader on its own against values spelt out here. The
 * bad packets at the end are paired with a part of the error message they must raise.
 */
#include "DataPacket.h"

#include "TableSamples.h"
#include "TestPaths.h"
#include "XmlOut.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that does not open is reported by the non-fatal EXPECT_TRUE, since gtest's ASSERT macros
// cannot be used in a function that returns a value; the caller then goes on with an empty array.
QByteArray readFixture(const QString &name)
{
    QFile f(TestPaths::fixture(QStringLiteral("data/") + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

} // namespace

class DataPacketLayouts : public testing::TestWithParam<DataPacket::Layout>
{
};

TEST_P(DataPacketLayouts, EveryFieldTypeRoundTrips)
{
    MemTable source(QStringLiteral("cdsData"));
    TableSamples::fillAllTypes(source);
    const QByteArray xml = DataPacket::write(source, GetParam());

    // The source has a name that this table is not given, so the byte comparison below can hold
    // only if the name stays out of the packet.
    MemTable back;
    DataPacket::read(back, xml);
    EXPECT_EQ(TableSamples::difference(source, back), QString()) << xml.constData();
    // writing what was read gives the same bytes: nothing is lost or reordered on the way
    EXPECT_EQ(DataPacket::write(back, GetParam()), xml);
}

TEST_P(DataPacketLayouts, LineBreaksAndTabsSurviveAsCharacterReferences)
{
    MemTable t;
    t.addField(QStringLiteral("Text"), FieldType::String, 50);
    t.createDataSet();
    t.appendRecord({QStringLiteral("a\r\nb\tc\nd")});
    // An XML parser turns a raw tab or line break inside an attribute value into a space, so the
    // writer has to use character references: 013 and 010 for the first break, 009 for the tab,
    // 010 alone for the last one.
    const QByteArray xml = DataPacket::write(t, GetParam());
    EXPECT_TRUE(xml.contains("Text=\"a&#013;&#010;b&#009;c&#010;d\"")) << xml.constData();
}

INSTANTIATE_TEST_SUITE_P(Both, DataPacketLayouts,
                         testing::Values(DataPacket::Layout::Compact, DataPacket::Layout::Indented),
                         [](const testing::TestParamInfo<DataPacket::Layout> &info) {
                             return info.param == DataPacket::Layout::Compact ? "Compact" : "Indented";
                         });

TEST(DataPacketLayout, IndentedDiffersFromCompactOnlyBetweenElements)
{
    MemTable t;
    TableSamples::fillAllTypes(t);
    QByteArray compact = DataPacket::write(t, DataPacket::Layout::Compact);
    QByteArray indented = DataPacket::write(t, DataPacket::Layout::Indented);
    EXPECT_FALSE(compact.contains('\n'));
    EXPECT_TRUE(indented.contains("\r\n  <METADATA>"));
    indented.replace("\r\n", "");
    indented.replace("  ", "");
    // Taking pairs of spaces out of the indented packet also takes them out of its values, so the
    // compact one gets the same treatment. An indent of an odd number of spaces would leave one
    // behind and fail the comparison.
    compact.replace("  ", "");
    EXPECT_EQ(indented, compact);
}

TEST(DataPacketFixture, HandWrittenPacketReads)
{
    MemTable t;
    DataPacket::read(t, readFixture(QStringLiteral("packet-items.xml")));
    ASSERT_EQ(t.fieldCount(), 9);
    EXPECT_EQ(t.fieldDef(0).type, FieldType::AutoInc);
    EXPECT_TRUE(t.fieldDef(0).readOnly);
    EXPECT_EQ(t.fieldDef(1).type, FieldType::String);
    EXPECT_EQ(t.fieldDef(1).size, 30);
    EXPECT_TRUE(t.fieldDef(1).required);
    EXPECT_EQ(t.fieldDef(2).type, FieldType::WideString);
    EXPECT_EQ(t.fieldDef(2).size, 100); // lower-case "width" is read too
    EXPECT_EQ(t.fieldDef(3).type, FieldType::Currency);
    EXPECT_EQ(t.fieldDef(5).type, FieldType::Memo);
    EXPECT_EQ(t.fieldDef(6).type, FieldType::Blob);
    EXPECT_EQ(t.fieldDef(8).type, FieldType::DataSet);
    ASSERT_EQ(t.recordCount(), 3);

    t.first();
    EXPECT_EQ(t.value(QStringLiteral("SEQ")).toLongLong(), 1);
    EXPECT_EQ(t.asString(QStringLiteral("CODE")), QStringLiteral("A&B <1>"));
    EXPECT_EQ(t.asString(QStringLiteral("DESCRIPTION")), QStringLiteral("Line one\r\nLine two\tTabbed"));
    EXPECT_DOUBLE_EQ(t.value(QStringLiteral("PRICE")).toDouble(), 12.5);
    EXPECT_EQ(t.value(QStringLiteral("CREATED")).toDateTime(), QDateTime(QDate(2024, 1, 31), QTime(13, 45, 7)));
    EXPECT_EQ(t.value(QStringLiteral("CONTENT")).toByteArray(), QByteArray("Password"));
    EXPECT_TRUE(t.value(QStringLiteral("ACTIVE")).toBool());
    // The detail table goes by the current record of the outer one: two rows at this record, none
    // after the next() below.
    MemTable &uom = t.detail(QStringLiteral("sdsUOM"));
    ASSERT_EQ(uom.recordCount(), 2);
    uom.last();
    EXPECT_EQ(uom.asString(QStringLiteral("UOM")), QStringLiteral("BOX"));
    EXPECT_DOUBLE_EQ(uom.value(QStringLiteral("RATE")).toDouble(), 12);

    t.next();
    EXPECT_TRUE(t.isNull(t.fieldIndex(QStringLiteral("DESCRIPTION"))));      // absent attribute
    EXPECT_FALSE(t.isNull(t.fieldIndex(QStringLiteral("STATUS"))));          // empty attribute
    EXPECT_EQ(t.asString(QStringLiteral("STATUS")), QString());
    EXPECT_EQ(t.detail(QStringLiteral("sdsUOM")).recordCount(), 0);

    t.next();
    EXPECT_EQ(t.asString(QStringLiteral("DESCRIPTION")), QStringLiteral("Café – €5"));
    EXPECT_EQ(t.nextAutoIncValue(), 10); // AUTOINCVALUE of the packet
}

TEST(DataPacketFixture, Windows1252PacketReads)
{
    MemTable t;
    // Windows-1252 has the euro sign and the curly quotes at bytes 0x80, 0x93 and 0x94, where
    // Latin-1 has control characters, so a reader that assumed Latin-1 would get the first name
    // wrong. The capital omega of the second has no byte in that code page and can only come in as
    // a character reference.
    DataPacket::read(t, readFixture(QStringLiteral("packet-cp1252.xml")));
    ASSERT_EQ(t.recordCount(), 2);
    t.first();
    EXPECT_EQ(t.asString(QStringLiteral("NAME")), QStringLiteral("Café “quoted” €"));
    t.next();
    EXPECT_EQ(t.asString(QStringLiteral("NAME")), QStringLiteral("Ωmega by reference"));
}

TEST(DataPacketFixture, ChangeLogKeepsCurrentRowsOnly)
{
    MemTable t;
    DataPacket::read(t, readFixture(QStringLiteral("packet-changelog.xml")));
    QStringList codes;
    for (t.first(); !t.eof(); t.next())
        codes << t.asString(QStringLiteral("CODE"));
    // row 2 was modified (row 5 is its new version), row 3 deleted, row 6 inserted; row 4 is
    // marked deleted by its RowState alone
    EXPECT_EQ(codes, (QStringList{"KEEP", "CHANGED", "NEW"}));
}

TEST(DataPacketFile, SavesAtomicallyAndLoads)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("template.xml"));
    MemTable t;
    TableSamples::fillAllTypes(t);
    DataPacket::saveToFile(t, path, DataPacket::Layout::Indented);
    MemTable back;
    DataPacket::loadFromFile(back, path);
    EXPECT_EQ(TableSamples::difference(t, back), QString());
    // Neither path can be used: the file does not exist, and the folders of the second are
    // expected not to be created on demand.
    EXPECT_THROW(DataPacket::loadFromFile(back, dir.filePath(QStringLiteral("missing.xml"))), AppError);
    EXPECT_THROW(DataPacket::saveToFile(t, dir.filePath(QStringLiteral("no/such/dir/x.xml"))), AppError);
    EXPECT_EQ(back.recordCount(), 3); // a failed load leaves the table as it was
}

// "Item Code" has a space, "1st" begins with a digit, and "Qty_x0020_" already looks like an
// escape: written as it stands, it would come back as "Qty" and a space.
TEST(DataPacketNames, FieldNamesThatAreNoXmlNamesRoundTrip)
{
    MemTable t;
    t.addField(QStringLiteral("Item Code"), FieldType::String, 10);
    t.addField(QStringLiteral("1st"), FieldType::Integer);
    t.addField(QStringLiteral("Qty_x0020_"), FieldType::Integer);
    t.createDataSet();
    t.appendRecord({QStringLiteral("A"), 1, 2});
    MemTable back;
    DataPacket::read(back, DataPacket::write(t));
    EXPECT_EQ(TableSamples::difference(t, back), QString());
}

// A character that XML does not allow at its place in a name becomes _x, four hex digits and _.
// The digit 1 is 0x31, so 1st turns into _x0031_st; a hyphen is escaped at the start but kept
// inside a.b-c1. An underscore is escaped where it would begin something that reads as an escape:
// Qty_x0020_ gets _x005F_ for it, and decoding must not read the x0020_ that follows as a space.
// Qty_xyz has no hex digits there and stays.
TEST(DataPacketNames, AttributeNamesAreEncodedOnlyWhereNeeded)
{
    const struct
    {
        const char16_t *name;
        const char *encoded;
    } cases[] = {
        {u"ACCOUNT_CODE", "ACCOUNT_CODE"},
        {u"a.b-c1", "a.b-c1"},
        {u"_lead", "_lead"},
        {u"Qty_x0020_", "Qty_x005F_x0020_"},
        {u"Qty_xyz", "Qty_xyz"},
        {u"1st", "_x0031_st"},
        {u"-a", "_x002D_a"},
        {u"Item Code", "Item_x0020_Code"},
        {u"Caf\u00e9", "Caf\xc3\xa9"},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(XmlName::encode(name), QByteArray(c.encoded));
        EXPECT_EQ(XmlName::decode(QString::fromUtf8(c.encoded)), name);
    }
}

TEST(DataPacketBadInput, EveryTruncationIsRefusedWithoutChangingTheTable)
{
    MemTable source;
    TableSamples::fillAllTypes(source);
    const QByteArray xml = DataPacket::write(source);
    MemTable target;
    target.addField(QStringLiteral("Kept"), FieldType::Integer);
    target.createDataSet();
    target.appendRecord({7});
    // Steps of 13 bytes spread the cuts over the packet without parsing it once per byte. The full
    // length is left out, since the whole packet would be accepted.
    for (qsizetype cut = 0; cut < xml.size(); cut += 13) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(DataPacket::read(target, xml.left(cut)), AppError);
        ASSERT_EQ(target.fieldCount(), 1);
        ASSERT_EQ(target.recordCount(), 1);
    }
}

struct BadPacket
{
    const char *name;
    const char *xml;
    const char *messagePart;
};

// Shares its name with the plain test above without a clash, because gtest puts the
// instantiation's prefix in front: these run as Cases/DataPacketBadInput.
class DataPacketBadInput : public testing::TestWithParam<BadPacket>
{
};

TEST_P(DataPacketBadInput, GivesAppErrorAndLeavesTableUnchanged)
{
    MemTable t;
    TableSamples::fillAllTypes(t);
    MemTable before;
    before.copyFrom(t);
    // A try block in place of EXPECT_THROW, because the message is checked too. FAIL() returns
    // from the test at once, so the comparison below runs only after an AppError.
    try {
        DataPacket::read(t, QByteArray(GetParam().xml));
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String(GetParam().messagePart))) << e.message().toStdString();
    }
    EXPECT_EQ(TableSamples::difference(before, t), QString());
    EXPECT_EQ(t.recordCount(), 3);
}

// The four pieces join as adjacent string literals: HEAD opens the field list, MID closes it and
// opens the rows, TAIL closes the rest. A case without TAIL is a packet cut short.
#define HEAD "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
#define FIELDS "<FIELD attrname=\"CODE\" fieldtype=\"string\" WIDTH=\"10\"/><FIELD attrname=\"DAY\" fieldtype=\"date\"/>"
#define MID "</FIELDS><PARAMS/></METADATA><ROWDATA>"
#define TAIL "</ROWDATA></DATAPACKET>"

// Some cases turn on a detail: 20241341 has the right number of digits but month 13 and day 41;
// the field "code" repeats "CODE" because names are compared without case; nbsp is an HTML entity
// that XML does not predefine; and rows that come before any METADATA have no fields to go to. The
// dtd case must fail on the declaration itself, not on the row that uses its entity. The first
// string also names the test, so it has to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataPacketBadInput,
    testing::Values(
        BadPacket{"truncated", HEAD FIELDS MID "<ROW CODE=\"A\" DAY=\"20240101\"/><ROW CODE=", "ends too early"},
        BadPacket{"truncated_after_row", HEAD FIELDS MID "<ROW CODE=\"A\"/>", "ends too early"},
        BadPacket{"empty", "", "cannot be read"},
        BadPacket{"unknown_field_type", HEAD "<FIELD attrname=\"CODE\" fieldtype=\"quaternion\"/>" MID TAIL, "unknown type 'quaternion'"},
        BadPacket{"row_attribute_of_no_field", HEAD FIELDS MID "<ROW CODE=\"A\" COLOUR=\"red\"/>" TAIL, "'COLOUR'"},
        BadPacket{"dtd", "<?xml version=\"1.0\"?><!DOCTYPE DATAPACKET [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                         "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" FIELDS MID "<ROW CODE=\"&x;\"/>" TAIL,
                  "document type declaration"},
        BadPacket{"bad_date", HEAD FIELDS MID "<ROW CODE=\"A\" DAY=\"20241341\"/>" TAIL, "bad value '20241341' for field 'DAY'"},
        BadPacket{"bad_date_text", HEAD FIELDS MID "<ROW CODE=\"A\" DAY=\"yesterday\"/>" TAIL, "field 'DAY'"},
        BadPacket{"bad_number", HEAD "<FIELD attrname=\"N\" fieldtype=\"i4\"/>" MID "<ROW N=\"12x\"/>" TAIL, "field 'N'"},
        BadPacket{"bad_base64", HEAD "<FIELD attrname=\"B\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>" MID "<ROW B=\"**\"/>" TAIL, "field 'B'"},
        BadPacket{"undeclared_entity", HEAD FIELDS MID "<ROW CODE=\"&nbsp;\"/>" TAIL, "cannot be read"},
        BadPacket{"wrong_root", "<?xml version=\"1.0\"?><FDBS/>", "not DATAPACKET"},
        BadPacket{"no_fields", "<DATAPACKET Version=\"2.0\"><ROWDATA/></DATAPACKET>", "before its fields"},
        BadPacket{"duplicate_field", HEAD FIELDS "<FIELD attrname=\"code\" fieldtype=\"i4\"/>" MID TAIL, "defined twice"},
        BadPacket{"second_metadata_of_other_types",
                  HEAD "<FIELD attrname=\"ID\" fieldtype=\"string\"/></FIELDS></METADATA><METADATA><FIELDS>"
                       "<FIELD attrname=\"ID\" fieldtype=\"boolean\"/>" MID "<ROW ID=\"\"/>" TAIL,
                  "two METADATA parts"},
        BadPacket{"not_xml", "this is not XML", "cannot be read"}),
    [](const testing::TestParamInfo<BadPacket> &info) { return std::string(info.param.name); });
