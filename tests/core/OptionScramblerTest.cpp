/*
 * Pins the stored form of scrambled option text and checks that UnscrambleOptionText undoes
 * ScrambleOptionText. The result is hexadecimal, two digits for each UTF-8 byte. Both functions
 * take an optional number, and the text comes back when both are given the same one. The tests are
 * plain calls without shared state.
 */
#include "OptionScrambler.h"

#include <gtest/gtest.h>

namespace {

// Worked out by hand from the algorithm and the three constants (a short Python script), so that
// a change of a constant, which would make every stored password unreadable, is caught.
TEST(OptionScrambler, StoredFormIsPinned)
{
    const struct
    {
        const char *plain;
        const char *scrambled;
    } cases[] = {
        {"Password1", "ECE47798FA75A45390"},
        {"pässwörd", "CCAE2A169466434D103F"},
        {"abc", "DD4188"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(ScrambleOptionText(QString::fromUtf8(c.plain)), QString::fromLatin1(c.scrambled));
        EXPECT_EQ(UnscrambleOptionText(QString::fromLatin1(c.scrambled)), QString::fromUtf8(c.plain));
    }
    // The first byte, DD, is the same as with the default number above; the difference shows from
    // the second byte on.
    EXPECT_EQ(ScrambleOptionText(QStringLiteral("abc"), 1234), QStringLiteral("DDAD58"));
}

TEST(OptionScrambler, RoundTripsAnyText)
{
    for (const QString &text : {QString(), QStringLiteral("x"), QStringLiteral("FTP pass: 'q\"w'"), QStringLiteral("中文 – €"),
                                QString(300, QLatin1Char('z'))}) {
        SCOPED_TRACE(text.toStdString());
        const QString scrambled = ScrambleOptionText(text);
        // The length follows the UTF-8 bytes, not the characters: the six characters of the
        // Chinese row are 14 bytes and give 28 digits.
        EXPECT_EQ(scrambled.size(), 2 * text.toUtf8().size());
        EXPECT_EQ(UnscrambleOptionText(scrambled), text);
        EXPECT_EQ(UnscrambleOptionText(ScrambleOptionText(text, 7), 7), text);
    }
}

TEST(OptionScrambler, ReadsLooseInput)
{
    EXPECT_EQ(UnscrambleOptionText(QStringLiteral("dd4188")), QStringLiteral("abc"));
    EXPECT_EQ(UnscrambleOptionText(QStringLiteral("DD4188F")), QStringLiteral("abc"));
    // One bad pair empties the whole result; the two pairs before it are not returned.
    EXPECT_EQ(UnscrambleOptionText(QStringLiteral("DD41ZZ")), QString());
    EXPECT_EQ(UnscrambleOptionText(QString()), QString());
    // Not UTF-8 after unscrambling: replacement characters, no error.
    EXPECT_FALSE(UnscrambleOptionText(QStringLiteral("00")).isEmpty());
}

TEST(OptionScrambler, DeterministicWithCommonPrefixes)
{
    EXPECT_EQ(ScrambleOptionText(QStringLiteral("secret")), ScrambleOptionText(QStringLiteral("secret")));
    // A byte of the result depends on nothing after it, not even on the length of the text.
    EXPECT_TRUE(ScrambleOptionText(QStringLiteral("secret-longer")).startsWith(ScrambleOptionText(QStringLiteral("secret"))));
    EXPECT_NE(ScrambleOptionText(QStringLiteral("secret"), 1), ScrambleOptionText(QStringLiteral("secret"), 2));
}

} // namespace
