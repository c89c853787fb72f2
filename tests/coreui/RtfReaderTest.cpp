/*
 * Runs RtfReader over small RTF strings and one fixture file, comparing the plain text or HTML it
 * returns. Both conversions are static calls which take the whole document as bytes, so the cases
 * need no set-up. Input which isn't RTF or nests too deeply must end in an AppError, whereas input
 * which is merely cut short gives the text read so far.
 */
#include "RtfReader.h"

#include "AppError.h"

#include <QFile>

#include "TestPaths.h"

#include <gtest/gtest.h>

TEST(RtfReader, PlainTextOfTheCommonConstructs)
{
    const struct {
        const char *label;
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"paragraphs", "{\\rtf1\\ansi Hello\\par World\\par}", QStringLiteral("Hello\nWorld\n")},
        {"tables skipped", "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}Text}",
         QStringLiteral("Text")},
        {"optional destination skipped", "{\\rtf1{\\*\\generator Writer 1.0;}A{\\*\\unknown hidden}B}", QStringLiteral("AB")},
        {"escaped symbols", "{\\rtf1 a\\\\b\\{c\\}}", QStringLiteral("a\\b{c}")},
        {"hex bytes in cp1252", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}", QStringLiteral("caf\u00e9 \u20ac")},
        {"unicode with fallback", "{\\rtf1\\uc1 x\\u8364?y}", QStringLiteral("x\u20acy")},
        {"negative unicode", "{\\rtf1\\u-3913?}", QString(QChar(0xF0B7))},
        {"unicode out of range", "{\\rtf1\\u70000?}", QString(QChar(QChar::ReplacementCharacter))},
        {"uc0 keeps next char", "{\\rtf1\\uc0\\u945 b}", QStringLiteral("\u03b1b")},
        {"hex fallback skipped", "{\\rtf1\\uc1\\u233\\'e9z}", QStringLiteral("\u00e9z")},
        {"line and tab", "{\\rtf1 a\\line b\\tab c}", QStringLiteral("a\nb\tc")},
        {"delimiter blank eaten once", "{\\rtf1\\b  bold}", QStringLiteral(" bold")},
        {"raw line breaks ignored", "{\\rtf1 a\r\nb}", QStringLiteral("ab")},
        {"picture skipped", "{\\rtf1 a{\\pict\\pngblip 89504e47}b}", QStringLiteral("ab")},
        {"text after closing brace ignored", "{\\rtf1 a}garbage", QStringLiteral("a")},
        {"leading blanks allowed", "\r\n {\\rtf1 a}", QStringLiteral("a")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(RtfReader::toPlainText(c.rtf), c.text);
    }
}

TEST(RtfReader, HtmlCarriesParagraphsAndEmphasisEscaped)
{
    // The blank after \i ends the control word and isn't text, but the one before it is, so it
    // lands in front of the italic run. The last paragraph is closed although no \par follows it.
    const QString html = RtfReader::toHtml("{\\rtf1 {\\b Bold} <plain> \\i it\\i0\\par next}");
    EXPECT_EQ(html, QStringLiteral("<p><b>Bold</b> &lt;plain&gt; <i>it</i></p>\n<p>next</p>"));
}

TEST(RtfReader, RefusesWhatIsNotRtfOrTooDeep)
{
    EXPECT_THROW(RtfReader::toPlainText("plain text"), AppError);
    EXPECT_THROW(RtfReader::toPlainText(QByteArray()), AppError);
    QByteArray deep = "{\\rtf1 ";
    // With the outer group this opens kMaxDepth + 6 levels, and as many braces close them, so
    // depth is the one thing wrong with the input.
    deep += QByteArray(RtfReader::kMaxDepth + 5, '{');
    deep += "x";
    deep += QByteArray(RtfReader::kMaxDepth + 6, '}');
    EXPECT_THROW(RtfReader::toPlainText(deep), AppError);
    QByteArray fine = "{\\rtf1 " + QByteArray(50, '{') + "x" + QByteArray(51, '}');
    EXPECT_EQ(RtfReader::toPlainText(fine), QStringLiteral("x"));
}

TEST(RtfReader, TruncatedInputEndsQuietly)
{
    // An escape with one of its two hex digits, or a lone backslash, adds nothing to the text;
    // groups still open at the end are taken as closed.
    EXPECT_EQ(RtfReader::toPlainText("{\\rtf1 abc\\'4"), QStringLiteral("abc"));
    EXPECT_EQ(RtfReader::toPlainText("{\\rtf1 abc{\\b def"), QStringLiteral("abcdef"));
    EXPECT_EQ(RtfReader::toPlainText("{\\rtf1 abc\\"), QStringLiteral("abc"));
}

TEST(RtfReader, ReadsTheHistoryFixture)
{
    QFile file(TestPaths::fixture(QStringLiteral("app/Common/History.rtf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = RtfReader::toPlainText(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Drovalenk V5 History\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Version 5.18.18 \u2013 caf\u00e9 \u20ac"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Arial")));
}
