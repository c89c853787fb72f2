#pragma once

class StandInBizObject;

// What Save refuses before anything is written: a duplicate or empty code or document number,
// a document without a date, a reference to a code that does not exist, a refund or forfeit of
// a deposit that does not exist. Each refusal raises AppError naming the field.
namespace SaveRules {

void check(StandInBizObject &object);

} // namespace SaveRules
