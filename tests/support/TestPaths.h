#pragma once

#include <QString>

// Where tests find their files, whatever folder CTest runs them from.
namespace TestPaths {

// The project's root (the folder with the top CMakeLists.txt).
QString sourceDir();
// tests/fixtures/<relative>
QString fixture(const QString &relative);
// ../shared/fixtures/<relative>, beside the project.
QString sharedFixture(const QString &relative);
// The build folder, where the project's programs are.
QString binaryDir();

} // namespace TestPaths
