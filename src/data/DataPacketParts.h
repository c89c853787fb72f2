#pragma once

#include "FieldDef.h"
#include "RowStore.h"

#include <QHash>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

// What both readers of data packets share: the fields of one level as its rows read them, a
// field's definition from its attributes and a value from its text, so that a packet reads to the
// same table whichever reader takes it.
namespace DataPacketParts {

// What the rows of one level need: the fields, how their values read, and the nested levels.
struct Schema
{
    std::vector<FieldDef> defs;
    std::vector<ValueKind> kinds;
    std::vector<bool> base64;
    // Built on the first look-up: rows that give their values in field order never need them.
    mutable QHash<QString, int> byName;      // exact attribute name
    mutable QHash<QString, int> byUpperName; // any letter case
    std::vector<std::unique_ptr<Schema>> nested; // per field; null unless nested

    void complete();
    int find(QStringView name) const; // -1 when the name is no field's
};

// A FIELD element's attribute by name; the empty view when it has none.
using Attribute = std::function<QStringView(QLatin1StringView)>;

// The definition a FIELD element's attributes give (its nested fields aside). On a fault, the
// reason, which names the field.
FieldDef fieldFrom(const Attribute &attribute, QString *fault);

// The reason a field of the list is refused, or the empty text.
QString duplicateOf(const std::vector<FieldDef> &defs, const FieldDef &def);

// Sets field f of the row from its text in the packet; false when the text is no value of it.
bool setValue(RowStore::Builder &b, const Schema &schema, int f, QStringView v);

} // namespace DataPacketParts
