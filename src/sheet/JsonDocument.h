#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct JsonMember;

// A JSON value that keeps the members of an object in the order of the file (Qt's JSON objects
// sort them) and numbers as they were written.
struct JsonValue
{
    enum class Type { Null, Boolean, Number, String, Array, Object };

    Type type = Type::Null;
    QString text;                                      // Boolean ("true"/"false"), Number, String
    std::vector<JsonValue> items;                      // Array
    std::vector<JsonMember> members; // Object, in file order

    // The value as a cell text: strings unquoted, numbers and booleans as written, arrays and
    // objects as compact JSON, null as an empty text.
    QString toText() const;
    QString toJson() const;
};

struct JsonMember
{
    QString name;
    JsonValue value;
};

namespace JsonDocument {

// Parses a whole document; throws AppError naming the position of the first fault.
JsonValue parse(const QString &text);

} // namespace JsonDocument
