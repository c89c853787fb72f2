#pragma once

#include <QString>

class MemTable;

// The last posted status of a kind: the loaded rows and the document list as they stood after
// the last post, each in its own FDBS storage document in the templates folder
// ("<BizType>-ST-cdsData.xml", "<BizType>-ST-cdsDocNo.xml"), kept across runs of the program.
namespace LastPostedStatus {

QString dataFileName(const QString &bizType);
QString docNoFileName(const QString &bizType);

// Replaces both files, the loaded rows first. A BizType that is no plain file name, or a write
// that fails, raises AppError; a failed write leaves that file as it was.
void save(const QString &othersPath, const QString &bizType, const MemTable &cdsData, const MemTable &cdsDocNo);

// Loads whichever of the two files exists into its table (definitions and rows); a missing file
// leaves its table alone. A damaged file raises AppError and leaves both tables as they were.
void load(const QString &othersPath, const QString &bizType, MemTable &cdsData, MemTable &cdsDocNo);

} // namespace LastPostedStatus
