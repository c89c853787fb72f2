#pragma once

#include <QString>

// The shared settings folder: "Common" beside the program's folder (the program folder's "../Common").
QString CommonFolder();

// Whether the settings folder can be used: a new file "chk.tmp" can be made in it, and the option
// file of that name in it can be read and rewritten (its row "Icon" is made sure to exist, a blank
// value written as "0", type "Blob"). Never throws: every failure is the answer false.
bool IsCommonFolderWritable(const QString &optionFileName, const QString &commonFolder = CommonFolder());
