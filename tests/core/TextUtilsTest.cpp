/*
 * Checks the helpers that shorten, split and clean texts, format elapsed times and describe the
 * program and its machine. The text helpers are tested with fixed inputs, mostly at their limits:
 * a text exactly as long as allowed, an index past the last field, a negative time. Results that
 * depend on the machine or the build are matched against a pattern instead, since their values
 * differ from one run or computer to another.
 */
#include "ElapsedTime.h"
#include "ProgramInfo.h"
#include "TextUtils.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(TextUtils, CutValueKeepsShortValuesAndMarksLongOnes)
{
    EXPECT_EQ(CutValue(QStringLiteral("A01")), QStringLiteral("A01"));
    // The default limit is 200 characters and a value of exactly that length stays whole. The note
    // with the full length comes on top of the limit, so a cut value is longer than 200.
    EXPECT_EQ(CutValue(QString(200, u'x')), QString(200, u'x'));
    EXPECT_EQ(CutValue(QString(1000000, u'x')), QString(200, u'x') + QStringLiteral("... (1000000 characters)"));
    EXPECT_EQ(CutValue(QStringLiteral("abcdef"), 3), QStringLiteral("abc... (6 characters)"));
}

TEST(TextUtils, ShortenTextKeepsBothEnds)
{
    QString text;
    // Neighbouring letters differ, so a cut that is off by one character changes the result.
    for (int i = 1; i <= 250; ++i)
        text += QChar(u'A' + i % 26);
    const QString shortened = ShortenText(text, 200);
    EXPECT_EQ(shortened.size(), 200);
    // 98 characters, three dots and the last 99 (250 - 151) fill the 200 exactly; for 38 it is 17
    // + 3 + 18.
    EXPECT_EQ(shortened, text.left(98) + QStringLiteral("...") + text.mid(151));
    EXPECT_EQ(ShortenText(text.left(200), 200), text.left(200));
    const QString title = QStringLiteral("A title that is longer than thirty-eight characters");
    EXPECT_EQ(ShortenText(title, 38), title.left(17) + QStringLiteral("...") + title.right(18));
}

TEST(TextUtils, ShortenTextIsNeverLongerThanItsMaximum)
{
    const QString text = QStringLiteral("abcdefgh");
    // Below 4 there is no room for the dots plus a character, so the start is simply cut off. From
    // 4 on, the end gets one character more than the start: 6 gives 1 + 3 + 2. An odd maximum may
    // leave one place unused, as 5 gives the same four characters as 4. Zero and negative maximums
    // give an empty text.
    const struct
    {
        int maxLength;
        const char *expected;
    } cases[] = {{-1, ""}, {0, ""}, {1, "a"}, {2, "ab"}, {3, "abc"}, {4, "...h"}, {5, "...h"}, {6, "a...gh"}, {8, "abcdefgh"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.maxLength);
        EXPECT_EQ(ShortenText(text, c.maxLength), QString::fromLatin1(c.expected));
    }
}

TEST(TextUtils, DelimitedFields)
{
    // Indexes count from 0. A missing field and an empty one both read as an empty text, so the
    // result does not tell a caller whether the field exists.
    const struct
    {
        const char *name;
        const char *text;
        int index;
        const char *field;
    } cases[] = {
        {"first", "a;b;;c", 0, "a"},
        {"empty field counts", "a;b;;c", 2, ""},
        {"after the empty field", "a;b;;c", 3, "c"},
        {"past the end", "a;b;;c", 4, ""},
        {"blanks do not split", "a b;c", 0, "a b"},
        {"quoted field keeps its delimiter", "x;\"1;2\";y", 1, "1;2"},
        {"doubled quote stands for one", "\"say \"\"hi\"\"\";z", 0, "say \"hi\""},
        {"trailing delimiter adds an empty field", "a;", 1, ""},
        {"empty text has no fields", "", 0, ""},
        {"negative index", "a;b", -1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetDelimitedField(QString::fromUtf8(c.text), c.index, QLatin1Char(';')), QString::fromUtf8(c.field));
    }
    EXPECT_EQ(GetDelimitedField(QStringLiteral("a,b"), 1, QLatin1Char(',')), QStringLiteral("b"));
    // This variant also trims the blanks around the field but keeps those inside it.
    EXPECT_EQ(GetSemicolonField(QStringLiteral(" a ;  b c  ;d"), 1), QStringLiteral("b c"));
}

TEST(TextUtils, ColumnNameCleaning)
{
    EXPECT_EQ(RemoveBlanks(QStringLiteral("ITEM CODE")), QStringLiteral("ITEMCODE"));
    // Only the space character goes; a tab stays.
    EXPECT_EQ(RemoveBlanks(QStringLiteral("A\tB C")), QStringLiteral("A\tBC"));
    EXPECT_EQ(StripSpecialChars(QStringLiteral("QTY (PCS)")), QStringLiteral("QTY PCS"));
    EXPECT_EQ(StripSpecialChars(QStringLiteral("a\"b*c-d/e:f<g>h?i\\j|k\r\nl")), QStringLiteral("abcdefghijkl"));
}

TEST(TextUtils, ElapsedTimeText)
{
    // Hours are not wrapped into days and grow past two digits: 90000000 ms is 25 hours. 3723004
    // ms splits into 3600000 + 120000 + 3000 + 4. A negative time shows as zero.
    const struct
    {
        qint64 ms;
        const char *text;
    } cases[] = {
        {0, " [Elapsed Time: 00:00:00:000]"},
        {3000, " [Elapsed Time: 00:00:03:000]"},
        {10000, " [Elapsed Time: 00:00:10:000]"},
        {3723004, " [Elapsed Time: 01:02:03:004]"},
        {90000000, " [Elapsed Time: 25:00:00:000]"},
        {360000000000, " [Elapsed Time: 100000:00:00:000]"},
        {std::numeric_limits<qint64>::max(), " [Elapsed Time: 2562047788015:12:55:807]"},
        {-5, " [Elapsed Time: 00:00:00:000]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatElapsedText(c.ms), QString::fromLatin1(c.text)) << c.ms;
    const QElapsedTimer outer = StartTiming();
    const QElapsedTimer inner = StartTiming();
    // The prefix stops before the last digit of the seconds, so a slow run of up to ten seconds
    // still passes.
    EXPECT_TRUE(GetElapsedText(inner).startsWith(QStringLiteral(" [Elapsed Time: 00:00:0")));
    EXPECT_GE(outer.elapsed(), 0);
}

TEST(ProgramInfo, VersionNumbersAndTexts)
{
    // Without a fourth part the build repeats the release, so 5.18.18 ends in 18. An empty part
    // counts as 0, and the final dot of 5..3. makes such a fourth part, so its build is 0 and not
    // 3.
    const struct
    {
        const char *version;
        int major, minor, release, build;
    } cases[] = {
        {"5.18.18.84", 5, 18, 18, 84},
        {"5.18.18", 5, 18, 18, 18},
        {"5..3.", 5, 0, 3, 0},
        {"", 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        const FileVersionNumbers v = ParseFileVersion(QString::fromLatin1(c.version));
        EXPECT_EQ(v.major, c.major);
        EXPECT_EQ(v.minor, c.minor);
        EXPECT_EQ(v.release, c.release);
        EXPECT_EQ(v.build, c.build);
    }
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Version \\d+\\.\\d+\\.\\d+ \\(\\d+\\)$")).match(GetVersionText(QString())).hasMatch());
    // A file without version information gives an empty text, not an error.
    EXPECT_EQ(GetVersionText(QStringLiteral("/bin/sh")), QString());
    EXPECT_FALSE(GetVersionInfoValue(QStringLiteral("InternalName")).isEmpty());
    EXPECT_EQ(GetVersionInfoValue(QStringLiteral("NoSuchValue")), QString());
    EXPECT_EQ(GetVersionInfoValue(QStringLiteral("InternalName"), QStringLiteral("/bin/sh")), QString());
}

TEST(ProgramInfo, MachineFacts)
{
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[\\d,. ]+ KB$")).match(GetPhysicalMemoryText()).hasMatch())
        << GetPhysicalMemoryText().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^.+ \\d+\\.\\d+ \\(Build \\d+\\)$")).match(GetOSVersionText()).hasMatch())
        << GetOSVersionText().toStdString();
    const QString ip = GetLocalIPAddress();
    // An empty address is accepted, as a machine may have no network; a given one must be IPv4.
    if (!ip.isEmpty()) {
        EXPECT_EQ(QHostAddress(ip).protocol(), QAbstractSocket::IPv4Protocol);
    }
}

} // namespace
