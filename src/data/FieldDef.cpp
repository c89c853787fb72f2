/*
 * Sorts the declared column types into the fewer value kinds held in memory, and tests separately
 * for text and blob types. Field conversions and filters branch on the kind, so several types
 * share one path. The two tests overlap: the memo types are both text and blob.
 */
#include "FieldDef.h"

ValueKind valueKindOf(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
        return ValueKind::Integer;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::FMTBcd:
        return ValueKind::Float;
    case FieldType::Boolean:
        return ValueKind::Boolean;
    case FieldType::Date:
        return ValueKind::Date;
    case FieldType::Time:
        return ValueKind::Time;
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return ValueKind::DateTime;
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
        return ValueKind::Bytes;
    case FieldType::DataSet:
        return ValueKind::Nested;
    // Unknown and numbers without an enumerator also become Text here, although isTextType()
    // answers false for them.
    default:
        return ValueKind::Text;
    }
}

bool isTextType(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
    case FieldType::FixedWideChar:
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::WideMemo:
        return true;
    default:
        return false;
    }
}

// Bytes and VarBytes share the Bytes kind with Blob but are not blobs here.
bool isBlobType(FieldType type)
{
    switch (type) {
    case FieldType::Blob:
    case FieldType::Memo:
    case FieldType::Graphic:
    case FieldType::FmtMemo:
    case FieldType::WideMemo:
        return true;
    default:
        return false;
    }
}
