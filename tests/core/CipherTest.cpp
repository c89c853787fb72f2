/*
 * Checks password encryption at two levels: TCryptoSymmetric turns bytes into bytes with DES or
 * triple DES in CFB mode, and TCryptoSymmetricPassword wraps it for text. The stored form is the
 * Base64 of the enciphered 32-byte prefix plus UTF-8 text, and decryption drops those first 32
 * bytes again. Fixed answers tie this format to the openssl tool, so a change that still
 * round-trips but alters the stored form fails here. Other tests cover key length, result length
 * and damaged or missing input.
 */
#include "AppError.h"
#include "TCryptoSymmetric.h"
#include "TCryptoSymmetricPassword.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Made independently of this code: 32 prefix bytes 00 01 .. 1F followed by the UTF-8 text,
// enciphered by `openssl enc -des-ede3-cfb -K <key> -iv 0000000000000000` and Base64-encoded.
// The two-key row was checked with `-des-ede-cfb`, the one-key row with `-des-cfb` (plain DES).
struct KnownAnswer
{
    const char *name;
    const char *passPhrase;
    const char *plain;
    const char *stored;
};

// The byte length of the pass phrase decides how many 8-byte DES keys are used: 3 bytes give one
// key, 12 give two and 17 give three, padded to the full key length. Longer phrases are cut at 24
// bytes. If a row fails, passwords already stored in this form can no longer be read.
const KnownAnswer kKnownAnswers[] = {
    {"three keys from a phrase longer than 24 bytes", "Uk0dsCYps0WUoATmi4AEk6QNPXD1yhLcVjE2FNH7QLs=", "Secret#1",
     "gy/u8nmeu5jKh+xLov2vBQy39cyYonazc3gzmwP71sqmJ/jziIAoTw=="},
    {"three keys from 17 bytes padded to 24", "seventeen-bytes!!", "1234567",
     "ru0V6Cw64jytv6lA9VcHLdLf6lDkLA+xEyRBmrfHaIvbNEQFeSAI"},
    {"two keys from 12 bytes", "phrase-12byt", "pässwörd", "kKXaKp79kpb8Y4sqcT7wBJm1RZEyRLW9uz0wsXVuV5SHlhlOnkOc6+rE"},
    {"one key from 3 bytes", "abc", "x", "4RTuPCiysmQy8fBhaHXPnGqWlaJBMWHorrdZdjwV7MvQ"},
};

// Made by this code's Encrypt and deciphered by hand with the openssl command-line tool:
// base64 -d | openssl enc -d -des-ede3-cfb -K <key> -iv 0000000000000000 | tail -c +33
// (the one-key row with -des-cfb, plain DES, key 6b00000000000000).
const KnownAnswer kOursCheckedByOpenssl[] = {
    {"ours, three keys", "Uk0dsCYps0WUoATmi4AEk6QNPXD1yhLcVjE2FNH7QLs=", "Grüße aus Köln", "4J8t2kTrUGPtWhVA6lIjpolXS9YR0/54KLm8ZV+MAAh2GDdl9B6BypDaNuHVLX7h8w=="},
    {"ours, one key", "k", "p", "v/LkQU+4LavfeAUZ9bpzXle88C313KXy5UMr+W7CK2Ba"},
};

TEST(Cipher, DecryptsTextsEncipheredByOpenssl)
{
    for (const KnownAnswer &k : kKnownAnswers) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(TCryptoSymmetricPassword::Decrypt(QString::fromUtf8(k.passPhrase), QString::fromLatin1(k.stored)),
                  QString::fromUtf8(k.plain));
    }
}

// Encrypt gives a different text on each call, so its output cannot be compared with a constant.
// Outputs recorded once are deciphered here instead.
TEST(Cipher, OwnTextsDecipherWithOpenssl)
{
    for (const KnownAnswer &k : kOursCheckedByOpenssl) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(TCryptoSymmetricPassword::Decrypt(QString::fromUtf8(k.passPhrase), QString::fromLatin1(k.stored)),
                  QString::fromUtf8(k.plain));
    }
}

TEST(Cipher, ByteLayerMatchesOpensslAndKeepsTheLength)
{
    // The "one key" row without Base64: the first cipher bytes of the prefix 00 01 02 ..
    const QByteArray plain = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f78");
    const QByteArray cipher = QByteArray::fromBase64("4RTuPCiysmQy8fBhaHXPnGqWlaJBMWHorrdZdjwV7MvQ");
    const ICryptoSymmetricPtr crypto = TCryptoSymmetric::NewAsCFB(QStringLiteral("abc"));
    EXPECT_EQ(crypto->Encrypt(plain), cipher);
    EXPECT_EQ(crypto->Decrypt(cipher), plain);
    // Each call starts again from the zero vector.
    EXPECT_EQ(crypto->Encrypt(plain), cipher);
    EXPECT_EQ(crypto->Encrypt(QByteArray()), QByteArray());
    // CFB needs no padding, so the cipher is exactly as long as the input. Lengths 1 to 17 cross
    // two 8-byte block boundaries, where padding would show.
    for (int n = 1; n <= 17; ++n)
        EXPECT_EQ(crypto->Encrypt(QByteArray(n, 'z')).size(), n);
}

TEST(Cipher, StoredFormRoundTrips)
{
    const QString key = QStringLiteral("a pass phrase of some length");
    for (const QString &text : {QString(), QStringLiteral("a"), QStringLiteral("12345678"), QStringLiteral("ÄÖÜ 中文 €"),
                                QString(100, QLatin1Char('w'))}) {
        SCOPED_TRACE(text.toStdString());
        const QString stored = TCryptoSymmetricPassword::Encrypt(key, text);
        const int n = int(text.toUtf8().size());
        // Base64 writes 4 characters for every 3 bytes begun, and adding 2 before the integer
        // division rounds up. For n = 1 that is 35 / 3 = 11 groups, or 44 characters; for n = 100
        // it is 134 / 3 = 44 groups, or 176.
        EXPECT_EQ(stored.size(), 4 * ((32 + n + 2) / 3));
        EXPECT_EQ(TCryptoSymmetricPassword::Decrypt(key, stored), text);
    }
    // The 32-byte prefix fills four DES blocks, so these lengths run from no text at all up to one
    // full block after it.
    for (int n = 0; n <= 8; ++n) {
        const QString text(n, QLatin1Char('0' + n));
        EXPECT_EQ(TCryptoSymmetricPassword::Decrypt(key, TCryptoSymmetricPassword::Encrypt(key, text)), text) << n;
    }
    EXPECT_EQ(TCryptoSymmetricPassword::Encrypt(key, QString()).size(), 44);
}

TEST(Cipher, EveryEncryptionHasANewPrefix)
{
    const QString key = QStringLiteral("k3y");
    const QString a = TCryptoSymmetricPassword::Encrypt(key, QStringLiteral("same"));
    const QString b = TCryptoSymmetricPassword::Encrypt(key, QStringLiteral("same"));
    // The cipher itself starts from the same vector each time, so equal texts under one key can
    // differ only through the prefix. Stored passwords therefore have to be compared after
    // decryption.
    EXPECT_NE(a, b);
    EXPECT_EQ(TCryptoSymmetricPassword::Decrypt(key, a), QStringLiteral("same"));
    EXPECT_EQ(TCryptoSymmetricPassword::Decrypt(key, b), QStringLiteral("same"));
}

TEST(Cipher, OnlyTheFirst24BytesOfThePassPhraseCount)
{
    // Both phrases share their first 24 bytes and differ only in the tail, so they make the same
    // key.
    const QString stored = TCryptoSymmetricPassword::Encrypt(QStringLiteral("123456789012345678901234-first"), QStringLiteral("pw"));
    EXPECT_EQ(TCryptoSymmetricPassword::Decrypt(QStringLiteral("123456789012345678901234-other"), stored), QStringLiteral("pw"));
    // DES ignores the lowest bit of every key byte ("4" and "5" make one key), so change a higher one.
    EXPECT_NE(TCryptoSymmetricPassword::Decrypt(QStringLiteral("12345678901234567890123X-first"), stored), QStringLiteral("pw"));
}

TEST(Cipher, BadStoredTextsGiveTextNotErrors)
{
    const QString key = QStringLiteral("k3y");
    // Each of these leaves no text behind the prefix: "AAAA", for example, decodes to just 3
    // bytes. The result is an empty string, so a caller cannot tell a damaged entry from an empty
    // password.
    const struct
    {
        const char *name;
        QString stored;
    } shortCases[] = {
        {"empty", QString()},
        {"32 bytes, the prefix alone", QString::fromLatin1(QByteArray(32, 'p').toBase64())},
        {"shorter than the prefix", QStringLiteral("AAAA")},
        {"not Base64 at all", QStringLiteral("?? not base64 ??")},
    };
    for (const auto &c : shortCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TCryptoSymmetricPassword::Decrypt(key, c.stored), QString());
    }
    const QString stored = TCryptoSymmetricPassword::Encrypt(key, QStringLiteral("secret"));
    // The stored form holds nothing to check the key against, so a wrong phrase yields wrong text
    // instead of an exception.
    EXPECT_NO_THROW(TCryptoSymmetricPassword::Decrypt(QStringLiteral("wrong"), stored));
    EXPECT_NE(TCryptoSymmetricPassword::Decrypt(QStringLiteral("wrong"), stored), QStringLiteral("secret"));
}

TEST(Cipher, EmptyPassPhraseIsRefused)
{
    EXPECT_THROW(TCryptoSymmetricPassword::Encrypt(QString(), QStringLiteral("x")), AppError);
    // This text decodes to 16 bytes, less than the prefix, which under a real phrase would just
    // read as empty. The missing phrase must raise the error all the same.
    EXPECT_THROW(TCryptoSymmetricPassword::Decrypt(QString(), QStringLiteral("gy/v7kqeq1uYd+dDsv7pGO==")), AppError);
    EXPECT_THROW(TCryptoSymmetric::NewAsCFB(QString())->Encrypt("abc"), AppError);
}

// Runs only where the openssl command-line tool is installed.
TEST(Cipher, RoundTripThroughTheOpensslTool)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl command-line tool not installed";
    const QString key = QStringLiteral("round-trip-pass-phrase-24+tail");
    const QString text = QStringLiteral("Pässword 42");
    const QByteArray cipher = QByteArray::fromBase64(TCryptoSymmetricPassword::Encrypt(key, text).toLatin1());
    QProcess process;
    // The tool has to be given the key that Encrypt derives, so the 30-byte phrase is cut to its
    // first 24 bytes and passed as 48 hex digits.
    process.start(openssl, {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-des-ede3-cfb"), QStringLiteral("-K"),
                            QString::fromLatin1(key.toUtf8().left(24).toHex()), QStringLiteral("-iv"), QStringLiteral("0000000000000000")});
    ASSERT_TRUE(process.waitForStarted());
    process.write(cipher);
    // openssl reads until end of input; without closing the channel it would keep waiting and
    // waitForFinished would time out.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(10000));
    // The tool knows nothing of the prefix, so its 32 bytes are cut off here before the rest is
    // read as UTF-8.
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput().mid(32)), text);
}

} // namespace
