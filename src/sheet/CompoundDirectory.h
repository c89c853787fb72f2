#pragma once

#include <QString>
#include <QStringList>

// The names of the streams in a compound file (OLE2), read from its directory alone: enough to
// tell an Excel 97-2003 workbook from the other things stored that way (an Excel 5.0/95 workbook,
// a password-protected Office Open XML workbook) before a reader is chosen. A file whose header
// or directory does not hold together gives no names; the reader chosen then says what is wrong.
namespace CompoundDirectory {

QStringList streamNames(const QString &fileName);

} // namespace CompoundDirectory
