#pragma once

class SaveLookups;
class StandInBizObject;

// What Save refuses before anything is written: a duplicate or empty code or document number
// (summary rows included), a document without a date, a reference to a code that does not exist,
// a refund or forfeit of a deposit that does not exist, knock-offs above the document's amount,
// a journal whose debits and credits differ, an account type outside Kestrix's lists (a listed
// type in other letters is stored upper-cased). Each refusal raises AppError naming the field.
// The lookups are asked in the same statement, and answered when no refusal was raised.
namespace SaveRules {

void check(StandInBizObject &object, SaveLookups &lookups);
// The record's own number or code alone: empty, or held by another record.
void checkNumber(StandInBizObject &object);

} // namespace SaveRules
