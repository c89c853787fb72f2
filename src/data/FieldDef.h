#pragma once

#include <QString>

#include <vector>

// Field types of the in-memory table. The numbers are the ones the original data layer used
// (Kestrix reports a field's DataType in this numbering: 1 text, 3 integer, 15 blob, 16 memo ...),
// so they may be compared with numbers that come from outside.
enum class FieldType : int {
    Unknown = 0,
    String = 1,
    SmallInt = 2,
    Integer = 3,
    Word = 4,
    Boolean = 5,
    Float = 6,
    Currency = 7,
    BCD = 8,
    Date = 9,
    Time = 10,
    DateTime = 11,
    Bytes = 12,
    VarBytes = 13,
    AutoInc = 14,
    Blob = 15,
    Memo = 16,
    Graphic = 17,
    FmtMemo = 18,
    FixedChar = 23,
    WideString = 24,
    LargeInt = 25,
    DataSet = 29, // nested detail table, one per master row ("sds" + detail name)
    TimeStamp = 36,
    FMTBcd = 37,
    FixedWideChar = 38,
    WideMemo = 39,
};

// What kind of value a field holds in memory.
enum class ValueKind { Text, Integer, Float, Boolean, Date, Time, DateTime, Bytes, Nested };
ValueKind valueKindOf(FieldType type);
bool isTextType(FieldType type);   // String, FixedChar, WideString, FixedWideChar, Memo, FmtMemo, WideMemo
bool isBlobType(FieldType type);   // Blob, Memo, Graphic, FmtMemo, WideMemo

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;          // characters of a text field; digits of a BCD field
    bool required = false;
    bool readOnly = false;
    std::vector<FieldDef> nested {}; // the detail's fields, for FieldType::DataSet
};
