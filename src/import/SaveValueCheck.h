#pragma once

#include "FieldDef.h"

#include <QString>

class KxDataSet;

// What Save will refuse of a value before anything is written: a text a field of its type cannot
// take (a date that does not exist, such as 2024-13-45, a number with letters), checked by the
// conversion Kestrix's fields use, so that verification and Save agree.
namespace SaveValueCheck {

// The field's type in Kestrix's data set; FieldType::Unknown when it has no such field.
FieldType typeOf(KxDataSet &dataSet, const QString &field);

// Whether Save refuses any text of that type: dates, times and numbers, not texts of any length
// (only Save knows the column's size).
bool checks(FieldType type);

// Save's refusal of the text written into a field of that type, in Save's words; empty when Save
// takes it. Blank texts are taken: they empty the field.
QString refusal(FieldType type, const QString &field, const QString &text);

} // namespace SaveValueCheck
