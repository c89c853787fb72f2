/*
 * Checks how UserRegistry maps a registry-style key path to an organisation and application, and
 * how its string values are stored through QSettings. The fixture redirects storage to Qt's test
 * location and empties it before each test. Values are written through one instance and read back
 * through another, or straight from QSettings or the file, to show they really were stored.
 */
#include "UserRegistry.h"

#include "AppError.h"
#include "SmallDisk.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

class UserRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the first QSettings object, so that clear() empties the test location
        // and not the user's real settings.
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("QuorvelTest"), QStringLiteral("KestrixUtility")).clear();
    }
};

} // namespace

TEST_F(UserRegistryTest, KeyPathBecomesOrganisationAndApplication)
{
    // A leading Software part is dropped in any case shown here, the next part is the organisation
    // and the rest is joined with slashes: Software\Quorvel\KestrixUtility\Frames gives Quorvel
    // and KestrixUtility/Frames.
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
    // Nothing is left for the organisation or the application, so the constructor throws.
    EXPECT_THROW(UserRegistry(QStringLiteral("Software\\")), AppError);
}

TEST_F(UserRegistryTest, ValuesPersistAcrossInstancesAndMissingReadsEmpty)
{
    {
        // The inner scope destroys this instance before the next one reads the value.
        UserRegistry key(QStringLiteral("Software\\QuorvelTest\\KestrixUtility"));
        EXPECT_EQ(key.readString(QStringLiteral("FromPosition")), QString());
        key.writeString(QStringLiteral("FromPosition"), QStringLiteral("20"));
    }
    UserRegistry again(QStringLiteral("Software\\QuorvelTest\\KestrixUtility"));
    EXPECT_EQ(again.readString(QStringLiteral("FromPosition")), QStringLiteral("20"));
    QSettings direct(QStringLiteral("QuorvelTest"), QStringLiteral("KestrixUtility"));
    EXPECT_EQ(direct.value(QStringLiteral("FromPosition")).toString(), QStringLiteral("20"));
    // Guards the redirection itself: without it the tests would write into the real configuration
    // of whoever runs them.
    EXPECT_TRUE(direct.fileName().contains(QStringLiteral(".qttest"))) << direct.fileName().toStdString();
}

// A full disk must not empty the file of the user's values: the old file stays and the write fails.
TEST_F(UserRegistryTest, AFullDiskKeepsTheOldValuesAndSaysSo)
{
    SmallDisk disk;
    SMALL_DISK_OR_SKIP(disk);
    // setPath() changes the whole process, so the usual location is kept here and put back at the
    // end for later tests. It must be changed before the UserRegistry objects below are created.
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, disk.filePath(QString()));
    const QString file = disk.filePath(QStringLiteral("QuorvelTest/KestrixUtility.conf"));
    {
        UserRegistry key(QStringLiteral("Software\\QuorvelTest\\KestrixUtility"));
        key.writeString(QStringLiteral("FromPosition"), QStringLiteral("20"));
        // The second value is not touched by the failing write, so it can show later that the rest
        // of the file survived.
        key.writeString(QStringLiteral("ToPosition"), QStringLiteral("90"));
    }
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    // With an empty file the comparison after the failed write would pass without proving
    // anything.
    ASSERT_FALSE(bytes.isEmpty());
    disk.fill();
    {
        UserRegistry key(QStringLiteral("Software\\QuorvelTest\\KestrixUtility"));
        EXPECT_THROW(key.writeString(QStringLiteral("FromPosition"), QStringLiteral("30")), AppError);
    }
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // Compares bytes, not values, so even a partly rewritten or truncated file is noticed.
    EXPECT_EQ(after.readAll(), bytes);
    disk.free();
    UserRegistry again(QStringLiteral("Software\\QuorvelTest\\KestrixUtility"));
    EXPECT_EQ(again.readString(QStringLiteral("ToPosition")), QStringLiteral("90"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configHome);
}
