#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A machine listing (MLSD, RFC 3659): one entry per line, "fact=value;" facts, one blank, then
// the name exactly as it stands (blanks and ";" belong to it). Fact names and the type's values
// are compared without regard to case.
namespace MlsdListing {

// The names of the entries whose type fact is "file", in listing order.
QStringList fileNames(const QByteArray &listing);

// The listing's lines without their line ends, empty lines left out.
QStringList lines(const QByteArray &listing);

// Whether a name from a server can be used as a local file name as it stands: not blank, not "."
// or "..", no "..", "/", "\" or control character.
bool IsBareFileName(const QString &name);

} // namespace MlsdListing
