/*
 * Translates between field types and the pair of names that stands for them in a data packet. One
 * constant table serves both directions, and its order matters: nameOf takes the first entry of a
 * type, while typeOf looks for the exact pair and falls back on the entry without a sub-type.
 * isBase64 is a separate list that has to be kept in step when a binary type is added.
 */
#include "PacketTypes.h"

namespace PacketTypes {

namespace {

struct Entry
{
    FieldType type;
    const char *fieldType;
    const char *subType;
};

// The first entry of a type is what we write; the rest are read as well.
const Entry entries[] = {
    {FieldType::String, "string", ""},
    {FieldType::FixedChar, "string", "FixedChar"},
    {FieldType::WideString, "string.uni", ""},
    {FieldType::FixedWideChar, "string.uni", "FixedChar"},
    {FieldType::SmallInt, "i2", ""},
    {FieldType::Integer, "i4", ""},
    {FieldType::AutoInc, "i4", "Autoinc"},
    {FieldType::Word, "ui2", ""},
    {FieldType::LargeInt, "i8", ""},
    {FieldType::Float, "r8", ""},
    {FieldType::Currency, "r8", "Money"},
    {FieldType::BCD, "fixed", ""},
    {FieldType::FMTBcd, "fixedFMT", ""},
    {FieldType::Boolean, "boolean", ""},
    {FieldType::Date, "date", ""},
    {FieldType::Time, "time", ""},
    {FieldType::DateTime, "dateTime", ""},
    {FieldType::TimeStamp, "SQLdateTime", ""},
    {FieldType::Memo, "bin.hex", "Text"},
    {FieldType::WideMemo, "bin.hex", "WideText"},
    {FieldType::Blob, "bin.hex", "Binary"},
    {FieldType::Graphic, "bin.hex", "Graphics"},
    {FieldType::FmtMemo, "bin.hex", "Formatted"},
    {FieldType::Bytes, "bin.hex", ""},
    {FieldType::VarBytes, "bin.hex", "VarBytes"},
    {FieldType::DataSet, "nested", ""},
    // read only
    {FieldType::SmallInt, "i1", ""},
    {FieldType::Word, "ui1", ""},
    {FieldType::LargeInt, "ui4", ""},
    {FieldType::LargeInt, "ui8", ""},
    {FieldType::Float, "r4", ""},
    {FieldType::Float, "r10", ""},
    {FieldType::Currency, "fixed", "Money"},
    {FieldType::AutoInc, "i8", "Autoinc"},
    {FieldType::Blob, "bin.hex", "TypedBinary"},
    {FieldType::DateTime, "SQLdateTime", "Date"},
};

} // namespace

Name nameOf(FieldType type)
{
    for (const Entry &e : entries) {
        // The first match wins: Currency is written as r8 with Money, though fixed with Money is
        // read as well. The views point into string literals, so they stay valid after the return.
        if (e.type == type)
            return {QLatin1StringView(e.fieldType), QLatin1StringView(e.subType)};
    }
    // A type without an entry is written as a plain string.
    return {QLatin1StringView("string"), QLatin1StringView()};
}

FieldType typeOf(QStringView fieldType, QStringView subType)
{
    const Entry *plain = nullptr;
    for (const Entry &e : entries) {
        if (fieldType.compare(QLatin1String(e.fieldType), Qt::CaseInsensitive) != 0)
            continue;
        // An exact pair ends the search at once, ignoring case, wherever it stands in the table.
        if (subType.compare(QLatin1String(e.subType), Qt::CaseInsensitive) == 0)
            return e.type;
        // Remembers the first entry without a sub-type: bin.hex with an unlisted sub-type becomes
        // Bytes, i4 becomes Integer.
        if (!plain && !*e.subType)
            plain = &e;
    }
    // A sub-type we do not know keeps the plain type of its fieldtype (bin.hex stays binary).
    return plain ? plain->type : FieldType::Unknown;
}

bool isBase64(FieldType type)
{
    switch (type) {
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::FmtMemo:
    case FieldType::Bytes:
    case FieldType::VarBytes:
        return true;
    // Memo and WideMemo end up here although they share the bin.hex name: their values are not
    // Base64.
    default:
        return false;
    }
}

} // namespace PacketTypes
