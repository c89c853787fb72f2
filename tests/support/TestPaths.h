#pragma once

#include <QString>

// Where tests find their files, whatever folder CTest runs them from.
namespace TestPaths {

// The project's root (the folder with the top CMakeLists.txt).
QString sourceDir();
// tests/fixtures/<relative>
QString fixture(const QString &relative);
// The folder of the third-party sample files: $KX_SHARED_FIXTURES, or ../shared/fixtures beside
// the project. They do not travel with the project.
QString sharedFixturesDir();
// <sharedFixturesDir>/<relative>
QString sharedFixture(const QString &relative);
// Empty when the third-party files are there; otherwise why a case that needs them is skipped.
QString sharedFixturesMissing();
// The build folder, where the project's programs are.
QString binaryDir();

} // namespace TestPaths

// Skips the current test, naming the folder, when the third-party sample files are absent; a case
// that needs them fails as any other when the folder is there but a file is not.
#define KX_SKIP_WITHOUT_SHARED_FIXTURES()                                                                                                  \
    do {                                                                                                                                   \
        const QString kxWhyMissing = TestPaths::sharedFixturesMissing();                                                                   \
        if (!kxWhyMissing.isEmpty())                                                                                                       \
            GTEST_SKIP() << kxWhyMissing.toStdString();                                                                                    \
    } while (false)
