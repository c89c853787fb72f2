#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The streams of a compound file (OLE2). Their names come from the directory alone: enough to
// tell an Excel 97-2003 workbook from the other things stored that way (an Excel 5.0/95 workbook,
// a password-protected Office Open XML workbook) before a reader is chosen. A file whose header
// or directory does not hold together gives no names; the reader chosen then says what is wrong.
namespace CompoundDirectory {

QStringList streamNames(const QString &fileName);

// The bytes of the first stream of one of the names (in that order of preference, letter case
// aside), or nothing when there is none or its chain does not hold together.
QByteArray streamData(const QString &fileName, const QStringList &names);

} // namespace CompoundDirectory
