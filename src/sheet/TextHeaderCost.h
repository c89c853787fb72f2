#pragma once

#include <QByteArrayView>
#include <QString>

// What the header line of a delimited text file may cost. A load spends some 300 bytes on each
// column it names (its field, the views of its cells) and some 8 on each byte of the names (their
// copies as UTF-16 on the way to field names), so a first line of millions of names, or of a few
// huge ones, takes gigabytes before anything can be said about it; it is refused first, from its
// length and a count of its separators.
namespace TextHeaderCost {

// What a column and a byte of the line are taken to cost, in bytes (measured loads: 290 and 8).
inline constexpr qint64 kPerColumn = 320;
inline constexpr qint64 kPerByte = 8;

// Throws AppError when the first line of text (UTF-8), split at separator, would cost more than a
// quarter of the readers' memory (the installation's ReaderMemoryMB, 0 for no bound). fileName
// names the file in the message.
void refuseBeyondBound(QByteArrayView text, QByteArrayView separator, const QString &fileName);

} // namespace TextHeaderCost
