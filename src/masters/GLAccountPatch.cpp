/*
 * Copies a data packet by loading it whole into memory before writing the target.
 */
#include "GLAccountPatch.h"

#include "DataPacket.h"
#include "MemTable.h"

namespace GLAccountPatch {

void copy(const QString &source, const QString &target)
{
    MemTable packet;
    DataPacket::loadFromFile(packet, source);
    DataPacket::saveToFile(packet, target);
}

} // namespace GLAccountPatch
