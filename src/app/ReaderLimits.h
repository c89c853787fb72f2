#pragma once

#include <QString>

// The installation's limits on the helper process that reads .xls and Access files: how much
// memory it may use (ReaderMemoryMB, 0 for no limit; a quarter of it bounds the header line of a
// text file too) and how long one file may take (ReaderTimeLimit, in seconds). Keys missing or not
// whole numbers keep the built-in limits.
namespace ReaderLimits {

void apply(const QString &installFile);

} // namespace ReaderLimits
