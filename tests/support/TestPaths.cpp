/*
 * Resolves the tests' folders from environment variables, falling back to paths based on the
 * current folder.
 */
#include "TestPaths.h"

#include <QDir>
#include <QFileInfo>

namespace TestPaths {

QString sourceDir()
{
    const QString fromEnv = qEnvironmentVariable("KX_SOURCE_DIR");
    // An unset variable and an empty one both give the current folder.
    return fromEnv.isEmpty() ? QDir::currentPath() : fromEnv;
}

QString fixture(const QString &relative)
{
    return QDir(sourceDir()).filePath(QStringLiteral("tests/fixtures/") + relative);
}

QString sharedFixturesDir()
{
    const QString fromEnv = qEnvironmentVariable("KX_SHARED_FIXTURES");
    // Cleaning folds the "..": with the project in /work/app the default becomes
    // /work/shared/fixtures.
    return QDir::cleanPath(fromEnv.isEmpty() ? QDir(sourceDir()).filePath(QStringLiteral("../shared/fixtures")) : fromEnv);
}

QString sharedFixture(const QString &relative)
{
    return QDir::cleanPath(QDir(sharedFixturesDir()).filePath(relative));
}

QString sharedFixturesMissing()
{
    const QString dir = sharedFixturesDir();
    // A plain file of that name counts as missing too, and a relative path is taken from the
    // current folder.
    if (QFileInfo(dir).isDir())
        return {};
    return QStringLiteral("needs the third-party sample files, which are not in %1 "
                          "(set KX_SHARED_FIXTURES to their folder)")
        .arg(QDir::toNativeSeparators(dir));
}

QString binaryDir()
{
    const QString fromEnv = qEnvironmentVariable("KX_BINARY_DIR");
    return fromEnv.isEmpty() ? QDir::currentPath() : fromEnv;
}

} // namespace TestPaths
