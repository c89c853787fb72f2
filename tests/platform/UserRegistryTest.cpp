#include "UserRegistry.h"

#include "AppError.h"

#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

class UserRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("QuorvelTest"), QStringLiteral("KestrixUtility")).clear();
    }
};

} // namespace

TEST_F(UserRegistryTest, KeyPathBecomesOrganisationAndApplication)
{
    const struct {
        const char *label;
        QString path;
        QString organisation;
        QString application;
    } cases[] = {
        {"backslashes", QStringLiteral("Software\\Quorvel\\KestrixUtility"), QStringLiteral("Quorvel"), QStringLiteral("KestrixUtility")},
        {"lower-case software", QStringLiteral("software\\Quorvel\\KestrixUtility"), QStringLiteral("Quorvel"), QStringLiteral("KestrixUtility")},
        {"deeper path", QStringLiteral("Software\\Quorvel\\KestrixUtility\\Frames"), QStringLiteral("Quorvel"), QStringLiteral("KestrixUtility/Frames")},
        {"no software part", QStringLiteral("Quorvel\\KestrixUtility"), QStringLiteral("Quorvel"), QStringLiteral("KestrixUtility")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        UserRegistry key(c.path);
        EXPECT_EQ(key.organisation(), c.organisation);
        EXPECT_EQ(key.application(), c.application);
    }
    EXPECT_THROW(UserRegistry(QStringLiteral("Software\\")), AppError);
}

TEST_F(UserRegistryTest, ValuesPersistAcrossInstancesAndMissingReadsEmpty)
{
    {
        UserRegistry key(QStringLiteral("Software\\QuorvelTest\\KestrixUtility"));
        EXPECT_EQ(key.readString(QStringLiteral("FromPosition")), QString());
        key.writeString(QStringLiteral("FromPosition"), QStringLiteral("20"));
    }
    UserRegistry again(QStringLiteral("Software\\QuorvelTest\\KestrixUtility"));
    EXPECT_EQ(again.readString(QStringLiteral("FromPosition")), QStringLiteral("20"));
    QSettings direct(QStringLiteral("QuorvelTest"), QStringLiteral("KestrixUtility"));
    EXPECT_EQ(direct.value(QStringLiteral("FromPosition")).toString(), QStringLiteral("20"));
    EXPECT_TRUE(direct.fileName().contains(QStringLiteral(".qttest"))) << direct.fileName().toStdString();
}
