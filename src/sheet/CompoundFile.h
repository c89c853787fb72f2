#pragma once

#include <QByteArray>
#include <QString>

// Writes a compound file (OLE2, version 3, 512-byte sectors) holding one stream under the root,
// as Excel 97-2003 workbooks are stored. Streams shorter than 4096 bytes are padded so that no
// mini stream is needed.
namespace CompoundFile {

QByteArray build(const QString &streamName, const QByteArray &stream);

} // namespace CompoundFile
