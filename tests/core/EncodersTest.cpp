/*
 * Checks the base 64, hexadecimal and base 32 coders against fixed expected values and by decoding
 * what they produced. The first two are reached through an IEncoderPtr from New(), while TBase32
 * is a value that keeps five-bit numbers in Data, which base32Text turns into letters for
 * comparison. The tests share only the constant kVectors, so their order does not matter.
 */
#include "AppError.h"
#include "TBase32.h"
#include "TEncoder_Base16.h"
#include "TEncoder_Base64.h"

#include <gtest/gtest.h>

namespace {

// Each value indexes the 32 letters without a check, so Data must hold numbers from 0 to 31. The
// byte "f" is 01100110, which splits into 01100 and 110 filled up to 11000: 12 gives M and 24
// gives Y.
QString base32Text(const TBase32 &value)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QString text;
    for (quint8 v : value.Data)
        text += QLatin1Char(alphabet[v]);
    return text;
}

// RFC 4648 section 10; the 0x00 0xFF 0xFE row was made with the openssl and Python base32 tools.
struct Vector
{
    const char *name;
    QByteArray data;
    const char *base64;
    const char *base32; // without padding: TBase32 holds the values only
};

// The last row states its length because its first byte is zero and a plain literal would end
// there. Its bits also reach "+" and "/", the last two characters of the base 64 alphabet.
const Vector kVectors[] = {
    {"empty", QByteArray(), "", ""},
    {"f", "f", "Zg==", "MY"},
    {"fo", "fo", "Zm8=", "MZXQ"},
    {"foo", "foo", "Zm9v", "MZXW6"},
    {"foob", "foob", "Zm9vYg==", "MZXW6YQ"},
    {"fooba", "fooba", "Zm9vYmE=", "MZXW6YTB"},
    {"foobar", "foobar", "Zm9vYmFy", "MZXW6YTBOI"},
    {"high bytes", QByteArray("\x00\xff\xfe", 3), "AP/+", "AD774"},
};

TEST(Encoders, Rfc4648VectorsBothWays)
{
    const IEncoderPtr base64 = TEncoder_Base64::New();
    for (const Vector &v : kVectors) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(base64->EncodeBytes(v.data), QString::fromLatin1(v.base64));
        EXPECT_EQ(base64->DecodeToBytes(QString::fromLatin1(v.base64)), v.data);
        const TBase32 b32 = TBase32::Create(v.data);
        EXPECT_EQ(base32Text(b32), QString::fromLatin1(v.base32));
        EXPECT_EQ(b32.DecodeAsBytes(), v.data);
    }
}

TEST(Encoders, Base64TextForms)
{
    const IEncoderPtr base64 = TEncoder_Base64::New();
    EXPECT_EQ(base64->EncodeText(QStringLiteral("abc")), QStringLiteral("YWJj"));
    EXPECT_EQ(base64->EncodeText(QStringLiteral("ab")), QStringLiteral("YWI="));
    EXPECT_EQ(base64->EncodeText(QStringLiteral("a")), QStringLiteral("YQ=="));
    EXPECT_EQ(base64->DecodeToText(QStringLiteral("YWI=")), QStringLiteral("ab"));
    // The letter is the two bytes C3 A9 in UTF-8, so this fails if EncodeText takes another
    // encoding.
    EXPECT_EQ(base64->EncodeText(QStringLiteral("é")), QStringLiteral("w6k="));
    const QByteArray raw("xyz");
    // The length argument decides, not the end of the data: only "xy" is encoded.
    EXPECT_EQ(base64->EncodeBuffer(raw.constData(), 2), QStringLiteral("eHk="));
    const QByteArray long64(200, 'q'); // no line breaks however long
    EXPECT_FALSE(base64->EncodeBytes(long64).contains(QLatin1Char('\n')));
}

TEST(Encoders, Base64DecodeReadsWholeGroupsOnly)
{
    const IEncoderPtr base64 = TEncoder_Base64::New();
    // "Zm9vYmF" has seven characters, so one whole group of four gives "foo" and "YmF" is lost.
    const struct
    {
        const char *name;
        const char *text;
        QByteArray bytes;
    } cases[] = {
        {"one to three characters past the last group are dropped", "Zm9vYmF", "foo"},
        {"shorter than a group", "Zm9", ""},
        {"padding only counts in the final group", "Zm9vYmFy", "foobar"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base64->DecodeToBytes(QString::fromLatin1(c.text)), c.bytes);
    }
    EXPECT_NO_THROW(base64->DecodeToBytes(QStringLiteral("!!!!@@@@")));
    // A line break is not skipped: it shifts the groups after it, so "fooba" does not come back.
    const QByteArray shifted = base64->DecodeToBytes(QStringLiteral("Zm9v\nYmE="));
    // The nine characters make two whole groups, "Zm9v" and the line break with "YmE", each giving
    // three bytes; the "=" is left over.
    EXPECT_EQ(shifted.size(), 6);
    EXPECT_TRUE(shifted.startsWith("foo"));
    EXPECT_NE(shifted.left(5), QByteArray("fooba"));
}

TEST(Encoders, HexEncodesUpperCaseAndDecodesEitherCase)
{
    const IEncoderPtr hex = TEncoder_Base16::New();
    const QByteArray bytes("\x0a\xff", 2);
    EXPECT_EQ(hex->EncodeBytes(bytes), QStringLiteral("0AFF"));
    EXPECT_EQ(hex->DecodeToBytes(QStringLiteral("0aff")), bytes);
    // An odd last digit is dropped without an error, unlike a character that is no hex digit.
    EXPECT_EQ(hex->DecodeToBytes(QStringLiteral("0AF")), QByteArray("\x0a", 1));
    EXPECT_EQ(hex->EncodeText(QStringLiteral("é")), QStringLiteral("C3A9"));
    EXPECT_EQ(hex->DecodeToText(QStringLiteral("c3a9")), QStringLiteral("é"));
    try {
        hex->DecodeToBytes(QStringLiteral("0AZZ"));
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid Hex string"));
    }
}

TEST(Encoders, Base32FromTextUsesTheAnsiCodePageOrUtf16)
{
    const QString ascii(128, QLatin1Char('k'));
    const TBase32 a = TBase32::Create(ascii);
    // 128 bytes are 1024 bits, and 1024 / 5 rounded up is 205.
    EXPECT_EQ(a.Data.size(), 205u);
    EXPECT_EQ(a.DecodeAsBytes(), ascii.toLatin1());

    // The euro sign is in Windows-1252 (0x80); the Greek letter is not, so the text goes as UTF-16LE.
    EXPECT_FALSE(HasNonAnsiChars(QStringLiteral("€ café")));
    EXPECT_EQ(TBase32::Create(QStringLiteral("€")).DecodeAsBytes(), QByteArray("\x80", 1));
    EXPECT_TRUE(HasNonAnsiChars(QStringLiteral("aλ")));
    EXPECT_EQ(TBase32::Create(QStringLiteral("aλ")).DecodeAsBytes(), QByteArray("a\x00\xbb\x03", 4));
}

TEST(Encoders, Base32RoundTripsEveryLength)
{
    QByteArray bytes;
    for (int n = 0; n < 12; ++n) {
        SCOPED_TRACE(n);
        const TBase32 b = TBase32::Create(bytes);
        // This is 8 * n / 5 rounded up: one byte needs 2 values, five bytes exactly 8.
        EXPECT_EQ(int(b.Data.size()), (8 * n + 4) / 5);
        EXPECT_EQ(b.DecodeAsBytes(), bytes);
        // Appending after the checks keeps the length equal to n at the top of the loop. The bytes
        // differ from step to step, starting with A5 and 80.
        bytes.append(char(0xA5 ^ (n * 37)));
    }
}

} // namespace
