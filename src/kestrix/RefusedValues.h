#pragma once

#include <QString>

#include <optional>

class StandInBizObject;
class StandInDataSet;

// Texts written into a column that cannot hold them (too long, not a number, not a date). Like
// Kestrix, the stand-in takes the write and refuses the record at Save, so that a caller's guard
// around Save sees the refusal and the record stays open. Until then the text is kept beside the
// row and a field reads it back as written.
namespace RefusedValues {

// The text kept for a column of the data set's current row, if any.
std::optional<QString> find(const StandInDataSet &dataSet, int column);

// Keeps text for the column of the current row (which is being edited), or with no text forgets
// what was kept for it.
void keep(StandInDataSet &dataSet, int column, const std::optional<QString> &text);

// Raises AppError for the first kept text of the record: the message names the field and the
// value, as the column's conversion words it.
void check(StandInBizObject &object);

} // namespace RefusedValues
