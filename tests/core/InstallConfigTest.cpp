/*
 * Checks how InstallConfig finds, parses and refuses an Install.ini, and that environment
 * variables win over it. The fixture gives each test a temporary folder of its own; a test writes
 * the file there with writeIni and then builds an InstallConfig on its path. Since the environment
 * belongs to the whole process, the fixture clears the two variables before and after each test.
 * Refusals arrive as AppError, whose message is checked for what it must and must not contain.
 */
#include "AppError.h"
#include "InstallConfig.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class InstallConfigTest : public ::testing::Test
{
protected:
    // A variable already set on the machine would hide the values from the file and make the tests
    // depend on where they run.
    void SetUp() override
    {
        qunsetenv("KX_DCF_PASSPHRASE");
        qunsetenv("KX_OTP_SECRET");
        path = dir.filePath(QStringLiteral("Install.ini"));
    }
    void TearDown() override
    {
        qunsetenv("KX_DCF_PASSPHRASE");
        qunsetenv("KX_OTP_SECRET");
    }
    // WriteOnly empties the file first, so rows of a table can follow each other on one path. The
    // text reaches the disk when the QFile goes out of scope, before an InstallConfig is built. A
    // failed ASSERT here leaves only this helper, not the test.
    void writeIni(const QByteArray &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(InstallConfigTest, ReadsTheFileBesideTheOptionFile)
{
    EXPECT_EQ(InstallConfig::FileNameBeside(dir.filePath(QStringLiteral("ProjOptions"))), path);
    writeIni("[Installation]\nDCFPassPhrase=QUJD+/x=\nOTPSecret=shared,secret\nUserGuideUrl=https://example.org/guide\n");
    const InstallConfig config(path);
    EXPECT_EQ(config.DcfPassPhrase(), QStringLiteral("QUJD+/x="));
    EXPECT_EQ(config.RequireOtpSecret(), QStringLiteral("shared,secret"));
    EXPECT_EQ(config.Value(InstallConfig::UserGuideUrlKey), QStringLiteral("https://example.org/guide"));
}

// A secret may be any text: nothing of what follows the first "=" is taken as INI syntax.
TEST_F(InstallConfigTest, ValuesAreReadVerbatim)
{
    // Blanks, tabs and carriage returns around key and value are cut off, those inside stay. The
    // UTF-8 row shows that the bytes are decoded as UTF-8.
    const struct
    {
        const char *line;
        const char *value;
    } cases[] = {
        {"OTPSecret=x;y", "x;y"},
        {"OTPSecret=back\\slash", "back\\slash"},
        {"OTPSecret=@Variant(abc)", "@Variant(abc)"},
        {"OTPSecret=\"quoted\"", "\"quoted\""},
        {"OTPSecret=a,b, c", "a,b, c"},
        {"OTPSecret = with = inside # and more ", "with = inside # and more"},
        {"otpsecret=\tkey case does not matter\r", "key case does not matter"},
        {"OTPSecret=%41%42", "%41%42"},
        {"OTPSecret=\xC3\xA4\xE2\x82\xAC", "\xC3\xA4\xE2\x82\xAC"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // The same key stands in a section before and one after the right one, so a parser that
        // ignores sections returns a wrong value. It also shows that a key repeated in different
        // sections is not refused.
        writeIni(QByteArray("; installation\r\n[General]\r\nOTPSecret=not this one\r\n[Installation]\r\n") + c.line
                 + "\r\n[Other]\r\nOTPSecret=nor this one\r\n");
        EXPECT_EQ(InstallConfig(path).RequireOtpSecret(), QString::fromUtf8(c.value));
    }
    writeIni("[Installation]\nOTPSecret=\n");
    EXPECT_EQ(InstallConfig(path).Value(InstallConfig::OtpSecretKey), QString());
}

TEST_F(InstallConfigTest, AFileThatIsNotKeyValueLinesIsRefusedNamingTheLine)
{
    const struct
    {
        const char *text;
        const char *line;
    } cases[] = {
        {"[Installation]\nDCFPassPhrase=fine\nS3cretWithoutEquals\n", "line 3 is not"},
        {"[Installation\nOTPSecret=S3cret\n", "line 1 opens"},
        {"\n[Installation]\n=S3cret\n", "line 3 has a value without a key"},
        {"[Installation]\nOTPSecret=S3cret\n\notpsecret=S3cret2\n", "line 4 gives otpsecret a second time"},
        {"[Other]\nS3cret\n[Installation]\nOTPSecret=x\n", "line 2 is not"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        writeIni(c.text);
        try {
            // Building the object and asking it for a value share the try block, so the test does
            // not fix which of the two refuses.
            InstallConfig(path).Value(InstallConfig::OtpSecretKey);
            ADD_FAILURE() << "not refused";
        } catch (const AppError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.line))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("Install.ini"))) << e.message().toStdString();
            // The message may give the place and the key, but not text from the file that could be
            // a secret.
            EXPECT_FALSE(e.message().contains(QStringLiteral("S3cret"))) << e.message().toStdString();
        }
    }
}

TEST_F(InstallConfigTest, EnvironmentComesFirst)
{
    writeIni("[Installation]\nDCFPassPhrase=from-file\n");
    qputenv("KX_DCF_PASSPHRASE", "from-environment");
    qputenv("KX_OTP_SECRET", "otp-from-environment");
    const InstallConfig config(path);
    // The file sets this key too, so the check fails if the order of the two sources is turned
    // round.
    EXPECT_EQ(config.DcfPassPhrase(), QStringLiteral("from-environment"));
    EXPECT_EQ(config.RequireOtpSecret(), QStringLiteral("otp-from-environment"));
    EXPECT_EQ(InstallConfig::EnvironmentName(InstallConfig::UserGuideUrlKey), QStringLiteral("KX_USER_GUIDE_URL"));
}

TEST_F(InstallConfigTest, MissingSecretsAreRefusedWithoutShowingAnything)
{
    // A file that does not exist is no error in itself: the pass phrase reads as empty, and only
    // the value that is required throws.
    const InstallConfig noFile(dir.filePath(QStringLiteral("absent.ini")));
    EXPECT_EQ(noFile.DcfPassPhrase(), QString());
    try {
        noFile.RequireOtpSecret();
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("not set up")));
    }
    writeIni("[Installation]\nDCFPassPhrase=only-this\n");
    EXPECT_THROW(InstallConfig(path).RequireOtpSecret(), AppError);
}

} // namespace
