/*
 * Checks how salted password texts are made and verified in two formats, numbered 1 and 2. A
 * stored text is the salt followed by the digest, so the salt can be read back from its front and
 * used to hash a candidate password again. The constants tie both formats to digests made with
 * another tool. The tests then pass texts of either version to the same THash_Password::IsValid.
 */
#include "THash_Password.h"
#include "THash_Password_V1.h"

#include <gtest/gtest.h>

namespace {

// Digests made with `openssl dgst -md5` / `openssl dgst -sha256 -binary | base64` over salt + password.
const QString kSaltV1 = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
const QString kV1CaseFree = kSaltV1 + QStringLiteral("A7312A65C4B546F2172C96FC7A94560E");      // MD5(salt + "SECRET")
const QString kV1CaseSensitive = kSaltV1 + QStringLiteral("2C58A94D519CDA3132EF4DC1FF835922"); // MD5(salt + "Secret")
// 64 characters of salt plus 44 of Base64 digest make 108. A version 1 text has 32 of salt plus 32
// hex digits, 64 in all.
const QString kSaltV2 = QStringLiteral("AbCdEfGhIjKlMnOpQrStUvWxYz0123456789+/AbCdEfGhIjKlMnOpQrStUvWxYz");
const QString kV2 = kSaltV2 + QStringLiteral("bwP0iZuv83lAhzQtw8WfXFCdIYUiHjuIDRiCvATenOw="); // SHA-256(salt + "Pässwörd")
const QString kV2Empty = kSaltV2 + QStringLiteral("fQI75/UDikZ3+mjWpeQMHbduw5ihXiZ0QbVtlG1Rnqw="); // SHA-256(salt)

TEST(PasswordHash, KnownAnswers)
{
    // With false the password is upper-cased before hashing, so Secret gives the digest of SECRET;
    // with true it is hashed as typed.
    EXPECT_EQ(QString(THash_Password_V1::Create(QStringLiteral("Secret"), kSaltV1, false)), kV1CaseFree);
    EXPECT_EQ(QString(THash_Password_V1::Create(QStringLiteral("Secret"), kSaltV1, true)), kV1CaseSensitive);
    EXPECT_EQ(QString(THash_Password::Create(QStringLiteral("Pässwörd"), kSaltV2)), kV2);
    EXPECT_EQ(QString(THash_Password::Create(QString(), kSaltV2)), kV2Empty);
}

// IsValid is not told which version or case rule applies: sEcReT passes against the case-free
// digest, SECRET fails against the case-sensitive one. An empty stored text refuses even the empty
// password, and so does a version 2 text that lacks just its last character.
TEST(PasswordHash, Verification)
{
    const struct
    {
        const char *name;
        QString stored;
        const char *password;
        bool valid;
    } cases[] = {
        {"v2 exact", kV2, "Pässwörd", true},
        {"v2 other case", kV2, "PÄSSWÖRD", false},
        {"v2 wrong", kV2, "Passwort", false},
        {"v2 empty password", kV2Empty, "", true},
        {"v1 case-free, any case", kV1CaseFree, "sEcReT", true},
        {"v1 case-free, exact", kV1CaseFree, "Secret", true},
        {"v1 case-sensitive, exact", kV1CaseSensitive, "Secret", true},
        {"v1 case-sensitive, other case", kV1CaseSensitive, "SECRET", false},
        {"v1 wrong", kV1CaseFree, "Secrets", false},
        {"empty stored text", QString(), "", false},
        {"shorter than its salt", kSaltV2.left(40), "x", false},
        {"v2 text cut short", kV2.left(107), "Pässwörd", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(THash_Password::IsValid(c.stored, QString::fromUtf8(c.password)), c.valid);
    }
}

TEST(PasswordHash, NewHashesHaveFixedLengthsAndFreshSalts)
{
    // An empty salt asks for a fresh one, so one password gives two different texts that both
    // verify.
    const THash_Password a = THash_Password::Create(QStringLiteral("same"), QString());
    const THash_Password b = THash_Password::Create(QStringLiteral("same"), QString());
    EXPECT_EQ(a.FHashPassword.size(), 108);
    EXPECT_EQ(a.FVersion, 2);
    EXPECT_NE(a.FHashPassword, b.FHashPassword);
    EXPECT_TRUE(THash_Password::IsValid(a, QStringLiteral("same")));
    EXPECT_TRUE(THash_Password::IsValid(b, QStringLiteral("same")));
    // The 32 digest bytes encode to 44 Base64 characters with one = as padding.
    EXPECT_FALSE(a.FHashPassword.contains(QLatin1Char('\n')));
    EXPECT_TRUE(a.FHashPassword.endsWith(QLatin1Char('=')));
    // A ten-character salt must still lead to a text of full length.
    EXPECT_EQ(THash_Password::Create(QString(), QStringLiteral("short salt")).FHashPassword.size(), 108);

    const THash_Password_V1 v1 = THash_Password_V1::Create(QString(), QString(), false);
    EXPECT_EQ(v1.FHashPassword.size(), 64);
    EXPECT_TRUE(THash_Password::IsValid(v1, QString()));
}

TEST(PasswordHash, SaltOfAStoredTextReproducesIt)
{
    const THash_Password made = THash_Password::Create(QStringLiteral("pw"), QString());
    EXPECT_EQ(made.GetSalt().size(), 64);
    EXPECT_EQ(THash_Password::Create(QStringLiteral("pw"), made.GetSalt()).FHashPassword, made.FHashPassword);
    EXPECT_EQ(THash_Password::fromString(kV1CaseFree).FVersion, 1);
    EXPECT_EQ(THash_Password::fromString(kV2).FVersion, 2);
    EXPECT_EQ(THash_Password_V1::fromString(kV1CaseFree).GetSalt(), kSaltV1);
}

} // namespace
