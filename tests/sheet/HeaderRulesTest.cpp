/*
 * Checks the rules that turn a header cell and the texts below it into a field: columnName() makes
 * the name, textWidth() measures a text, and fieldFor() picks the type and size from a name and a
 * width. textWidth() takes a QString or UTF-8 bytes, and both forms must agree, or a column's
 * width would depend on the form in which its text was measured.
 */
#include "HeaderRules.h"

#include <gtest/gtest.h>

namespace {

// One header cell with its zero-based column. The name becomes part of the test's name, so it must
// be unique and made of letters, digits and underscores.
struct NameCase
{
    const char *name;
    QString header;
    int column;
    QString expected;
};

class ColumnName : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(ColumnName, FollowsTheHeaderRules)
{
    EXPECT_EQ(HeaderRules::columnName(GetParam().header, GetParam().column), GetParam().expected);
}

// A cell of nothing but blanks is named by its position counted from one, so column 3 gives C4.
// That is decided on the cell as it stands: "(--)" is not blank, and ends as an empty name once
// its characters are removed. A tab counts as blank there, yet stays in a name that has other
// text. Upper-casing can lengthen a name, as ß becomes SS.
INSTANTIATE_TEST_SUITE_P(
    HeaderRules, ColumnName,
    ::testing::Values(NameCase{"blanks_removed", QStringLiteral("Item Code"), 0, QStringLiteral("ITEMCODE")},
                      NameCase{"brackets_removed", QStringLiteral("Qty (Pcs)"), 1, QStringLiteral("QTYPCS")},
                      NameCase{"blank_cell_named_by_position", QStringLiteral("   "), 3, QStringLiteral("C4")},
                      NameCase{"every_special_character", QStringLiteral("a\"b(c)d*e-f/g:h<i>j?k\\l|m"), 0,
                               QStringLiteral("ABCDEFGHIJKLM")},
                      NameCase{"line_breaks_removed", QStringLiteral("Unit\r\nPrice"), 0, QStringLiteral("UNITPRICE")},
                      NameCase{"tabs_stay", QStringLiteral("\tTabbed"), 0, QStringLiteral("\tTABBED")},
                      NameCase{"only_removed_characters", QStringLiteral("(--)"), 0, QString()},
                      NameCase{"unicode_upper_cased", QStringLiteral("größe"), 0, QStringLiteral("GRÖSSE")},
                      NameCase{"unicode_with_blanks_and_special_characters", QStringLiteral("Größe (kg)"), 0,
                               QStringLiteral("GRÖSSEKG")},
                      NameCase{"every_ascii_blank_named_by_position", QStringLiteral("\t\n\v\f\r "), 0, QStringLiteral("C1")},
                      NameCase{"no_break_space_named_by_position", QStringLiteral("\u00a0 "), 9, QStringLiteral("C10")},
                      NameCase{"lower_case_beyond_z_kept", QStringLiteral("a{b}~"), 0, QStringLiteral("A{B}~")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HeaderRules, LongTextNamesAndWideColumnsBecomeMemos)
{
    // At width 40 the name alone decides. NOTE is found inside REMARKNOTES, and DESC and
    // DESCRIPTION count here with a digit behind them.
    for (const char *name : {"NOTE1", "REMARKNOTES", "DESCRIPTION3", "DESC3", "ATTACHMENT", "D1SUBCODE", "D2SUBCODE", "MATRIX"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(HeaderRules::fieldFor(QString::fromLatin1(name), 40).type, FieldType::WideMemo);
    }
    // Near misses: words cut short, DESC and DESCRIPTION without a digit, and D3 where only D1 and
    // D2 are shown to count. Lower-case "note" does not match, as the names that columnName()
    // makes are in upper case.
    for (const char *name : {"CODE", "DESCRIPTION", "DESC", "NOT", "MATRI", "D3SUBCODE", "note", "XATTAC"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(HeaderRules::fieldFor(QString::fromLatin1(name), 40).type, FieldType::WideString);
    }
    EXPECT_EQ(HeaderRules::fieldFor(QStringLiteral("XMATRIX"), 40).type, FieldType::WideMemo);
    // The width limit is inclusive: 2000 still makes a string field of that size, and 2001 makes a
    // memo even for a name that would not.
    EXPECT_EQ(HeaderRules::fieldFor(QStringLiteral("CODE"), 2001).type, FieldType::WideMemo);
    const FieldDef plain = HeaderRules::fieldFor(QStringLiteral("CODE"), 2000);
    EXPECT_EQ(plain.type, FieldType::WideString);
    EXPECT_EQ(plain.size, 2000);
}

TEST(HeaderRules, WidthFollowsTheLongestLine)
{
    EXPECT_EQ(HeaderRules::textWidth(QString()), 0);
    EXPECT_EQ(HeaderRules::textWidth(QStringLiteral("abcd")), HeaderRules::textWidth(QStringLiteral("ab\nabcd\na")));
    EXPECT_GT(HeaderRules::textWidth(QStringLiteral("abcde")), HeaderRules::textWidth(QStringLiteral("abcd")));
    // Width is not a count of characters: 300 of them already measure more than 2000, the largest
    // width that stays a string.
    EXPECT_GT(HeaderRules::textWidth(QString(300, QLatin1Char('x'))), 2000);
}

// The readers measure UTF-8 bytes; they must come out as wide as the same text in a QString.
TEST(HeaderRules, WidthOfUtf8IsTheWidthOfTheText)
{
    // The texts differ in how many bytes and QChars a character takes: é is two bytes and one
    // QChar, U+1F600 four bytes and two QChars. Others stand at the edges of wide ranges, where a
    // comparison off by one would show.
    const QString texts[] = {
        QString(),
        QStringLiteral("plain ascii"),
        QStringLiteral("two\nlines, the second longer"),
        QStringLiteral("\r\nbreaks only\r"),
        QStringLiteral("caf\u00e9 na\u00efve"),
        QStringLiteral("\u65e5\u672c\u8a9e and \ud55c\uad6d\uc5b4"),
        QStringLiteral("\u1100\u115f\u1160 jamo edges"),
        QStringLiteral("\uff01\uff60\uff61 full and half width"),
        QStringLiteral("\u2e80\ua4cf\ua4d0 ranges"),
        QStringLiteral("\U0001F600 beyond 16 bits \U0002070E"),
        QStringLiteral("\tcontrol\x01\x0b characters"),
        QString(400, QChar(0x4e00)),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(HeaderRules::textWidth(QByteArrayView(text.toUtf8())), HeaderRules::textWidth(text));
    }
}

// Plain ASCII lines are measured by their length, so a line break or a wider character anywhere
// in a short or long text must still be found.
TEST(HeaderRules, WidthSeesABreakOrAWideCharacterAnywhere)
{
    for (const QString &odd : {QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\u65e5"), QStringLiteral("\u00e9")}) {
        // Each odd character is tried at each place of each length, 210 texts in all, so neither
        // the start, the middle nor a short remainder at the end can be skipped unnoticed.
        for (int length = 1; length <= 20; ++length) {
            for (int at = 0; at < length; ++at) {
                QString text(length, QLatin1Char('x'));
                // One QChar replaces one, so the QString keeps its length while its UTF-8 form may
                // grow: a text of 20 with U+65E5 in it has 22 bytes.
                text.replace(at, 1, odd);
                SCOPED_TRACE(text.toStdString());
                EXPECT_EQ(HeaderRules::textWidth(QByteArrayView(text.toUtf8())), HeaderRules::textWidth(text));
            }
        }
    }
}

} // namespace
