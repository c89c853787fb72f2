/*
 * Runs each packet through DataPacket::read twice, once as it stands and once reworded so that the
 * quick reader declines it, and compares the two results. cases() builds the packets, some written
 * by DataPacket::write and some put together by hand from the string macros, and marks each with
 * whether DataPacketQuick::read should take it. The parameterized test checks that mark and then
 * the two outcomes. A last test repeats the comparison for every prefix of one packet.
 */
#include "DataPacket.h"
#include "DataPacketQuick.h"

#include "AppError.h"
#include "TableSamples.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

// The plain packets this program writes are read without an XML reader. Whatever a packet holds,
// the table (or the error) must be the one the XML reader gives.

namespace {

// The same document with its declaration's value in single quotes: the XML reader reads it alike,
// the quick reader leaves it alone.
QByteArray forXmlReader(QByteArray xml)
{
    // A document without this exact text comes back unchanged, such as one cut off inside its
    // declaration or the other_encoding case. Both reads then get the same bytes.
    xml.replace("standalone=\"yes\"", "standalone='yes'");
    return xml;
}

// What one read left behind. A MemTable is a QObject and cannot be copied, so readInto fills an
// Outcome in place instead of returning one.
struct Outcome
{
    // Stays empty when the read threw no AppError, so comparing the errors also compares success
    // with failure.
    QString error;
    MemTable table;
};

void readInto(Outcome &out, const QByteArray &xml)
{
    // The table starts with a field of its own, so that the comparison also covers what a failed
    // read leaves of the earlier structure.
    out.table.addField(QStringLiteral("Before"), FieldType::Integer);
    out.table.createDataSet();
    try {
        DataPacket::read(out.table, xml);
    } catch (const AppError &e) {
        out.error = e.message();
    }
}

// Every field type but nested tables, and rows of values, of Nulls and of awkward texts.
void fillFlat(MemTable &t)
{
    TableSamples::addPlainFields(t);
    t.addField(QStringLiteral("Seq"), FieldType::AutoInc);
    t.createDataSet();
    // Values at the edges of their types: 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, so a detour through floating point would show. The byte arrays are given their lengths
    // because a plain literal would end at its first zero byte; "bytes", the zero and "with zero"
    // make 15.
    t.appendRecord({QStringLiteral("ITEM-1"), QStringLiteral("ABC"), QStringLiteral("Grüße 日本 \U0001F600"),
                    QStringLiteral("WXYZ"), -12, 2147483647, 65535, Q_INT64_C(9007199254740993), 3.141592653589793,
                    1234.5678, 0.1, -12345678.9, true, QDate(2024, 1, 31), QTime(13, 45, 7, 123),
                    QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 1)), QDateTime(QDate(1999, 12, 31), QTime(0, 0)),
                    QByteArray("\x00\x01\xfe\xff", 4), QByteArray("bytes\0with zero", 15), QByteArray("\x89PNG\r\n", 6),
                    QStringLiteral("Ok"), QByteArray("GIF89a"), QStringLiteral("{\\rtf1 x}"), QStringLiteral("Ünïcode memo")});
    t.appendRecord({QStringLiteral("ITEM-2")}); // every other field Null
    // Empty texts and zeros stand here where the row above has Nulls, so that mixing up the two
    // would show. The third text has line breaks, a tab, quotes and markup characters, which must
    // survive being put into an attribute.
    t.appendRecord({QString(), QStringLiteral("   "), QStringLiteral("line 1\r\nline 2\nline 3\rend\t\"q\" <&> 'a' ]]>"),
                    QString(), 0, 0, 0, 0, 0.0, 0.0, 0.0, 0.0, false, QDate(1, 1, 1), QTime(0, 0),
                    QDateTime(QDate(1900, 1, 1), QTime(0, 0)), QVariant(), QByteArray(), QByteArray(), QByteArray(),
                    QString(), QVariant(), QString(), QString()});
}

QByteArray flatPacket(DataPacket::Layout layout)
{
    MemTable t(QStringLiteral("cdsAnswer"));
    fillFlat(t);
    return DataPacket::write(t, layout);
}

// Makes each field a string of width 30, with the values of row in the order of names. An empty
// row adds no record, which gives a packet with fields only.
QByteArray packetOf(const QStringList &names, const QVariantList &row)
{
    MemTable t;
    for (const QString &name : names)
        t.addField(name, FieldType::String, 30);
    t.createDataSet();
    if (!row.isEmpty())
        t.appendRecord(row);
    return DataPacket::write(t);
}

struct Case
{
    std::string name;
    QByteArray xml;
    bool quick; // whether the quick reader takes it
};

// GoogleTest finds this by the type of its argument, so it must stay in the namespace of Case.
// Failures then show the name instead of the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// String literals, so that neighbours join into one document. HEAD leaves FIELDS open, MID closes
// it and opens ROWDATA, and TAIL closes the rest. A case with its own PARAMS or an empty ROWDATA
// spells out that part instead of using MID.
#define HEAD "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
#define FIELDS                                                                                                  \
    "<FIELD attrname=\"CODE\" fieldtype=\"string\" WIDTH=\"10\"/><FIELD attrname=\"N\" fieldtype=\"i4\"/>"     \
    "<FIELD attrname=\"DAY\" fieldtype=\"date\"/><FIELD attrname=\"T\" fieldtype=\"time\"/>"                   \
    "<FIELD attrname=\"AT\" fieldtype=\"dateTime\"/><FIELD attrname=\"OK\" fieldtype=\"boolean\"/>"            \
    "<FIELD attrname=\"X\" fieldtype=\"r8\"/>"
#define MID "</FIELDS><PARAMS/></METADATA><ROWDATA>"
#define TAIL "</ROWDATA></DATAPACKET>"

std::vector<Case> cases()
{
    std::vector<Case> out;
    out.push_back({"every_type_compact", flatPacket(DataPacket::Layout::Compact), true});
    out.push_back({"every_type_indented", flatPacket(DataPacket::Layout::Indented), true});
    out.push_back({"empty_answer", packetOf({"CODE", "DESCRIPTION"}, {}), true});
    out.push_back({"plain_odd_names", packetOf({"RowState", "CODE_1", "a.b-c", "_x"}, {"1", "2", "3", "4"}), true});
    out.push_back({"encoded_names", packetOf({"Item Code", "Café", "A_x0020_B"}, {"1", "2", "3"}), false});
    out.push_back({"row_state_out_of_order",
                   packetOf({"CODE", "RowState"}, {QVariant(), "4"}), false});
    MemTable nested;
    TableSamples::fillAllTypes(nested);
    out.push_back({"nested_tables", DataPacket::write(nested), false});

    const QByteArray head = HEAD FIELDS MID;
    // Rows the quick reader must take although they need decoding or a looser reading. In the
    // first one &#65;, &#x42; and &#x4a; are 65, 66 and 74, so the value begins with "ABJ".
    const std::vector<std::pair<std::string, QByteArray>> rows = {
        {"references", "<ROW CODE=\"&#65;&#x42;&#x4a;&apos;&quot;&lt;&gt;&amp;&#013;&#10;&#x9;\"/>"},
        {"any_order", "<ROW DAY=\"20240101\" CODE=\"A\" N=\"5\"/><ROW N=\"6\"/>"},
        {"empty_texts_and_blanks", "<ROW CODE=\"\"/><ROW CODE=\" \" N=\" 12 \"/>"},
        {"values_spelled_otherwise",
         "<ROW DAY=\"2024-01-31\" T=\"13:45:07\" AT=\"20240131\" OK=\"T\" X=\"1e3\"/><ROW T=\"01:02:03.4\" OK=\"yes\" AT=\"2024-02-29T00:00:01.5\"/>"},
        {"utf8_text", "<ROW CODE=\"Grüße – €\"/>"},
        {"blanks_in_tags", "<ROW  CODE=\"A\"   N=\"1\" />"},
    };
    for (const auto &[name, row] : rows)
        out.push_back({name, head + row + TAIL, true});

    // Rows the quick reader must leave alone, whether or not they are good XML. By the XML
    // standard a raw tab or line break in an attribute reads as a blank, so "a\tb\nc\r\nd" means
    // "a b c d", while a bare ampersand is an error. The letter after \x01, \xC3 and \xBE is a z
    // because a hex escape swallows every hex digit that follows it.
    const std::vector<std::pair<std::string, QByteArray>> others = {
        {"letter_case_of_name", "<ROW code=\"A\"/>"},
        {"raw_line_break_and_tab", "<ROW CODE=\"a\tb\nc\r\nd\"/>"},
        {"single_quotes", "<ROW CODE='A'/>"},
        {"blank_around_equals", "<ROW CODE = \"A\"/>"},
        {"start_and_end_tag", "<ROW CODE=\"A\"></ROW>"},
        {"row_state", "<ROW CODE=\"A\" RowState=\"4\"/>"},
        {"repeated_attribute", "<ROW CODE=\"A\" CODE=\"B\"/>"},
        {"no_blank_between_attributes", "<ROW CODE=\"A\"N=\"1\"/>"},
        {"bad_number", "<ROW N=\"12x\"/>"},
        {"empty_number", "<ROW N=\"\"/>"},
        {"bad_date", "<ROW DAY=\"20241341\"/>"},
        {"unknown_attribute", "<ROW COLOUR=\"red\"/>"},
        {"undeclared_entity", "<ROW CODE=\"&nbsp;\"/>"},
        {"bare_ampersand", "<ROW CODE=\"a & b\"/>"},
        {"reference_to_no_character", "<ROW CODE=\"&#0;&#1;\"/>"},
        {"reference_to_a_surrogate", "<ROW CODE=\"&#xD800;\"/>"},
        {"reference_in_capital_hex", "<ROW CODE=\"&#X43;\"/>"},
        {"reference_too_long", "<ROW CODE=\"&#0000000065;\"/>"},
        {"control_character", "<ROW CODE=\"a\x01z\"/>"},
        {"invalid_utf8", "<ROW CODE=\"a\xC3z\"/>"},
        {"noncharacter", "<ROW CODE=\"a\xEF\xBF\xBEz\"/>"},
        {"comment_between_rows", "<ROW CODE=\"A\"/><!-- x --><ROW CODE=\"B\"/>"},
        {"text_between_rows", "<ROW CODE=\"A\"/>x<ROW CODE=\"B\"/>"},
        {"other_element", "<ROWS CODE=\"A\"/>"},
    };
    for (const auto &[name, row] : others)
        out.push_back({name, head + row + TAIL, false});

    // Whole documents, for what lies outside the rows. Being taken does not mean that every value
    // is readable: the AUTOINCVALUE of "x7" must be treated as the XML reader treats it.
    const std::vector<std::pair<std::string, QByteArray>> whole = {
        {"field_name_by_fieldname_and_width", HEAD "<FIELD fieldname=\"CODE\" fieldtype=\"string\" width=\"5\" required=\"1\" readonly=\"TRUE\" other=\"x\"/>" MID "<ROW CODE=\"A\"/>" TAIL},
        {"trailing_blanks", HEAD FIELDS MID "<ROW CODE=\"A\"/>" TAIL "\r\n \n"},
        {"auto_increment", HEAD "<FIELD attrname=\"S\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\"/></FIELDS>"
                           "<PARAMS AUTOINCVALUE=\"7\"/></METADATA><ROWDATA><ROW S=\"1\"/>" TAIL},
        {"auto_increment_unreadable", HEAD "<FIELD attrname=\"S\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\"/></FIELDS>"
                                      "<PARAMS AUTOINCVALUE=\"x7\"/></METADATA><ROWDATA/></DATAPACKET>"},
        {"reserved_attribute_names", HEAD "<FIELD attrname=\"xmlns\" fieldtype=\"string\" WIDTH=\"5\"/>"
                                     "<FIELD attrname=\"xml.a\" fieldtype=\"string\" WIDTH=\"5\"/>" MID
                                     "<ROW xmlns=\"A\" xml.a=\"B\"/>" TAIL},
        {"empty_rowdata", HEAD FIELDS "</FIELDS><PARAMS/></METADATA><ROWDATA/></DATAPACKET>"},
    };
    for (const auto &[name, xml] : whole)
        out.push_back({name, xml, true});

    // In field_twice the names "CODE" and "code" differ only in letter case. The byte \xE9 in
    // other_encoding is é in ISO-8859-1, but not valid UTF-8 before a quote.
    const std::vector<std::pair<std::string, QByteArray>> refused = {
        {"trailing_text", HEAD FIELDS MID TAIL "x"},
        {"two_roots", HEAD FIELDS MID TAIL "<DATAPACKET/>"},
        {"no_fields", HEAD "</FIELDS><PARAMS/></METADATA><ROWDATA/></DATAPACKET>"},
        {"unknown_type", HEAD "<FIELD attrname=\"CODE\" fieldtype=\"quaternion\"/>" MID TAIL},
        {"bad_width", HEAD "<FIELD attrname=\"CODE\" fieldtype=\"string\" WIDTH=\"-1\"/>" MID TAIL},
        {"field_without_name", HEAD "<FIELD fieldtype=\"string\"/>" MID TAIL},
        {"field_twice", HEAD FIELDS "<FIELD attrname=\"code\" fieldtype=\"i4\"/>" MID TAIL},
        {"repeated_field_attribute", HEAD "<FIELD attrname=\"A\" attrname=\"B\" fieldtype=\"i4\"/>" MID TAIL},
        {"change_log", HEAD FIELDS "</FIELDS><PARAMS CHANGE_LOG=\"1 0 4 2 1 8\"/></METADATA><ROWDATA>"
                       "<ROW CODE=\"A\"/><ROW CODE=\"B\"/>" TAIL},
        {"other_params", HEAD FIELDS "</FIELDS><PARAMS LCID=\"1033\"/></METADATA><ROWDATA/></DATAPACKET>"},
        {"other_encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                           FIELDS MID "<ROW CODE=\"Caf\xE9\"/>" TAIL},
    };
    for (const auto &[name, xml] : refused)
        out.push_back({name, xml, false});
    return out;
}

class DataPacketQuickRead : public testing::TestWithParam<Case>
{
};

TEST_P(DataPacketQuickRead, GivesTheXmlReadersTableOrError)
{
    const Case &c = GetParam();
    MemTable probe;
    // The comparisons below would also hold if the quick reader declined every packet, so its
    // answer is checked here directly, on a table of its own.
    EXPECT_EQ(DataPacketQuick::read(probe, c.xml), c.quick);

    Outcome quick, full;
    readInto(quick, c.xml);
    readInto(full, forXmlReader(c.xml));
    EXPECT_EQ(quick.error, full.error);
    EXPECT_EQ(TableSamples::difference(full.table, quick.table), QString());
    EXPECT_EQ(DataPacket::write(quick.table), DataPacket::write(full.table)); // Null and empty alike, read-only marks
    EXPECT_EQ(quick.table.nextAutoIncValue(), full.table.nextAutoIncValue());
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Packets, DataPacketQuickRead, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case> &info) { return info.param.name; });

// The parameterized tests run under the prefix "Packets/", so this plain test forms a suite of its
// own despite the shared name.
TEST(DataPacketQuickRead, EveryTruncationGivesTheXmlReadersError)
{
    const QByteArray xml = flatPacket(DataPacket::Layout::Indented);
    // Runs from the empty document, cut 0, up to and including the whole packet. Each turn needs
    // fresh outcomes, or a table would carry over what the cut before left in it.
    for (qsizetype cut = 0; cut <= xml.size(); ++cut) {
        SCOPED_TRACE(cut);
        Outcome quick, full;
        readInto(quick, xml.left(cut));
        readInto(full, forXmlReader(xml.left(cut)));
        // Stops at the first cut that differs, which the trace names, instead of reporting perhaps
        // thousands of later ones.
        ASSERT_EQ(quick.error, full.error);
        ASSERT_EQ(TableSamples::difference(full.table, quick.table), QString());
    }
}

} // namespace
