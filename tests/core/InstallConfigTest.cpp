#include "AppError.h"
#include "InstallConfig.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class InstallConfigTest : public ::testing::Test
{
protected:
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
    writeIni("[Installation]\nDCFPassPhrase=QUJD+/x=\nOTPSecret=shared,secret\nExampleTemplatesUrl=\"a, b\"\nUserGuideUrl=https://example.org/guide\n");
    const InstallConfig config(path);
    EXPECT_EQ(config.DcfPassPhrase(), QStringLiteral("QUJD+/x="));
    EXPECT_EQ(config.RequireOtpSecret(), QStringLiteral("shared,secret"));
    EXPECT_EQ(config.Value(InstallConfig::ExampleTemplatesUrlKey), QStringLiteral("a, b"));
    EXPECT_EQ(config.Value(InstallConfig::UserGuideUrlKey), QStringLiteral("https://example.org/guide"));
}

TEST_F(InstallConfigTest, EnvironmentComesFirst)
{
    writeIni("[Installation]\nDCFPassPhrase=from-file\n");
    qputenv("KX_DCF_PASSPHRASE", "from-environment");
    qputenv("KX_OTP_SECRET", "otp-from-environment");
    const InstallConfig config(path);
    EXPECT_EQ(config.DcfPassPhrase(), QStringLiteral("from-environment"));
    EXPECT_EQ(config.RequireOtpSecret(), QStringLiteral("otp-from-environment"));
    EXPECT_EQ(InstallConfig::EnvironmentName(InstallConfig::UserGuideUrlKey), QStringLiteral("KX_USER_GUIDE_URL"));
}

TEST_F(InstallConfigTest, MissingSecretsAreRefusedWithoutShowingAnything)
{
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
