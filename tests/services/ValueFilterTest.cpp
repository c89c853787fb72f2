/*
 * Tests the text helpers that prepare values for the database: CheckRTF decides whether a value
 * becomes rich text and leaves the conversion to PlainTxtToRTF, while SqlText quotes values and
 * checks names. The helpers are plain functions without shared state, so the tests need no server
 * or file.
 */
#include "ValueFilter.h"

#include "SqlText.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckRTF, OnlyMemoAndBlobFieldsThatAreNoAttachmentsBecomeRichText)
{
    struct Case
    {
        const char *name;
        // The types 15 and 16 are converted, unless the target starts with attach in any letter
        // case or the value is rich text already.
        int dataType;
        QString value;
        QString target;
        bool converted;
    };
    const Case cases[] = {{"Text", 1, "Plain", "Description", false},
                          {"Integer", 3, "12", "Qty", false},
                          {"WideString", 24, "Plain", "Note", false},
                          {"Memo", 16, "Plain", "Note", true},
                          {"Blob", 15, "Plain", "Description3", true},
                          {"Attachment", 15, "C:\\files\\a.pdf", "Attachments", false},
                          {"AttachmentAnyCase", 16, "x", "attach1", false},
                          {"RichTextAlready", 16, "{\\rtf1\\ansi x}", "Note", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString result = CheckRTF(c.dataType, c.value, c.target);
        if (c.converted)
            EXPECT_EQ(result, PlainTxtToRTF(c.value));
        else
            EXPECT_EQ(result, c.value);
    }
}

TEST(PlainTxtToRTF, OneParagraphPerLineWithSpecialCharactersEscaped)
{
    const QString rtf = PlainTxtToRTF(QStringLiteral("Line {1}\\\r\nZürich\tß €"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    EXPECT_TRUE(rtf.contains("Line \\{1\\}\\\\\\par\r\nZ\\u252?rich\\tab \\u223? \\u8364?\\par\r\n}"));
    // Escaped braces are text and open no group, so they are taken off both counts.
    EXPECT_EQ(rtf.count('{') - rtf.count("\\{"), rtf.count('}') - rtf.count("\\}")) << "groups are balanced";
    EXPECT_TRUE(PlainTxtToRTF(QString()).endsWith("\\fs16 \\par\r\n}\r\n"));
}

TEST(SqlText, ValuesAreQuotedAndNamesChecked)
{
    EXPECT_EQ(SqlText::QuotedStr("O'Neil"), "'O''Neil'");
    EXPECT_EQ(SqlText::QuotedStr(""), "''");
    // The leading quote doubles to 2 and the enclosing one makes 3; the two at the end double to 4
    // and make 5.
    EXPECT_EQ(SqlText::QuotedStr("'Z\u00FCrich''"), "'''Z\u00FCrich'''''");
    const QList<QStringList> lists {{}, {""}, {"A"}, {"O'Neil", "", "''", "Z\u00FCrich"}};
    for (const QStringList &values : lists) {
        QStringList quoted;
        for (const QString &value : values)
            quoted << SqlText::QuotedStr(value);
        EXPECT_EQ(SqlText::QuotedList(values), quoted.join(", ")) << qPrintable(values.join('|'));
    }
    EXPECT_EQ(SqlText::QuoteSqliteIdentifier("A\"B"), "\"A\"\"B\"");
    EXPECT_TRUE(SqlText::IsPlainIdentifier("ST_ITEM_UOM"));
    EXPECT_TRUE(SqlText::IsPlainIdentifier("_X$1"));
    EXPECT_FALSE(SqlText::IsPlainIdentifier("1ABC"));
    EXPECT_FALSE(SqlText::IsPlainIdentifier("A.B"));
    EXPECT_FALSE(SqlText::IsPlainIdentifier("A B"));
    EXPECT_FALSE(SqlText::IsPlainIdentifier(""));
}

} // namespace
