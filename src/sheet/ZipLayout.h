#pragma once

#include <QByteArrayView>

// Opening an archive, libzip can check that every entry's local header agrees with the central
// directory, which costs more than the rest of opening a small workbook. An archive held in memory
// whose layout is plainly the common one - a single end record closing the file, the central
// directory just before it filling its space exactly, each local header repeating its central record
// without extra fields, names in ASCII and unique, no ZIP64 - passes that check for certain; such an archive
// may be opened without it. Any other archive is for libzip to judge, with its own messages.
namespace ZipLayout {

// True only when libzip's consistency check would find nothing to refuse; false says nothing.
bool plainlyConsistent(QByteArrayView archive);

} // namespace ZipLayout
