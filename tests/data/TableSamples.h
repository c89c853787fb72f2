#pragma once

#include "MemTable.h"

#include <QString>

// Tables that hold every field type, shared by the tests of both XML forms.
namespace TableSamples {

// Every field type but auto-increment and nested sets, none of them filled in.
void addPlainFields(MemTable &table);

// Every field type, a nested detail set whose rows hold a nested set of their own, and three
// rows: all values, all Null, and empty / Unicode / multi-line texts.
void fillAllTypes(MemTable &table);

// Compares definitions and every row (nested tables included); empty when equal, otherwise
// where they differ.
QString difference(const MemTable &expected, const MemTable &actual);

} // namespace TableSamples
