#include "TestPaths.h"

#include <QDir>

namespace TestPaths {

QString sourceDir()
{
    const QString fromEnv = qEnvironmentVariable("KX_SOURCE_DIR");
    return fromEnv.isEmpty() ? QDir::currentPath() : fromEnv;
}

QString fixture(const QString &relative)
{
    return QDir(sourceDir()).filePath(QStringLiteral("tests/fixtures/") + relative);
}

QString sharedFixture(const QString &relative)
{
    return QDir::cleanPath(QDir(sourceDir()).filePath(QStringLiteral("../shared/fixtures/") + relative));
}

QString binaryDir()
{
    const QString fromEnv = qEnvironmentVariable("KX_BINARY_DIR");
    return fromEnv.isEmpty() ? QDir::currentPath() : fromEnv;
}

} // namespace TestPaths
