#pragma once

class StandInBizObject;

// "<<New>>" (in any letter case) in a new record's document number or code: documents become
// <TYPE>-nnnnn (one past the highest number of that form of the object's kind, its summary rows
// included), customers 300-Xnnn and suppliers 400-Xnnn (X the first letter of the company name).
// A record that is not new cannot take "<<New>>" as its code.
namespace Numbering {

// True when a number was drawn: the caller puts "<<New>>" back when the Save fails.
bool assign(StandInBizObject &object);

} // namespace Numbering
