#pragma once

#include <QByteArray>

class MemTable;

// The packets this program writes itself (a SELECT's answer, a list kept in settings), read
// without an XML reader: the declaration and elements exactly as they are written, blanks between
// elements allowed, every value in double quotes. Anything else in the packet (a DTD, a change log,
// nested tables, other spellings, a bad value) is left to the full reader, which also gives the
// errors, so that a packet reads to the same table, or the same error, either way.
namespace DataPacketQuick {

// Fills the new table `fresh` with the packet's fields and rows and completes its load; false,
// with `fresh` in any state, when the packet is not of the plain form.
bool read(MemTable &fresh, const QByteArray &xml);

} // namespace DataPacketQuick
