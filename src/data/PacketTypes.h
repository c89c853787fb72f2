#pragma once

#include "FieldDef.h"

#include <QString>
#include <QStringView>

// How a field type is named in a data packet: fieldtype plus SUBTYPE. Every FieldType has a pair
// of its own, so that a packet we write reads back to the same types.
namespace PacketTypes {

struct Name
{
    QLatin1StringView fieldType;
    QLatin1StringView subType; // empty when the packet carries none
};

Name nameOf(FieldType type);
// FieldType::Unknown when the pair is none the format knows.
FieldType typeOf(QStringView fieldType, QStringView subType);
// Whether values of the field are Base64 in the packet.
bool isBase64(FieldType type);

} // namespace PacketTypes
