#pragma once

#include <QString>

#include <optional>

// The program's version texts and the machine facts the about box shows. The running program's
// version information is compiled in (the project version); other files have none.

struct FileVersionNumbers
{
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
};

// "5.18.18.84" -> 5, 18, 18, 84. Without a third dot, release and build are both the rest after
// the second dot ("5.18.18" -> 5, 18, 18, 18); an empty part is 0.
FileVersionNumbers ParseFileVersion(const QString &fileVersion);

// fileName empty or the running program: its compiled-in numbers; any other file: none.
std::optional<FileVersionNumbers> GetFileVersionNumbers(const QString &fileName);

// "Version %d.%d.%d (%d)"; the empty text for a file without version information.
QString GetVersionText(const QString &fileName);

// A version-information string ("FileVersion", "ProductName", "InternalName", "CompanyName" ...)
// of the file (empty name: the running program); the empty text when there is none.
QString GetVersionInfoValue(const QString &valueName, const QString &fileName = QString());

// The operating system, "%s %d.%d (Build %d)" with its name and kernel version numbers.
QString GetOSVersionText();

// The installed physical memory in KB with thousands separators, e.g. "16,318,420 KB";
// the empty text when it cannot be read.
QString GetPhysicalMemoryText();

// The machine's first IPv4 address as dotted text, or the empty text; never throws.
QString GetLocalIPAddress();
