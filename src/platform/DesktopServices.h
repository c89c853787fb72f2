#pragma once

#include <QString>

// The few desktop facts and actions the program needs from the operating system.
namespace DesktopServices {

// The current user's documents folder; the empty text when the desktop does not name one.
QString documentsFolder();

// Opens a file, a folder or a web address with the user's default program.
// Returns false when nothing could open it.
bool shellOpen(const QString &target);

} // namespace DesktopServices
