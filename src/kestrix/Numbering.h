#pragma once

class StandInBizObject;

// "<<New>>" in a new record's document number or code: documents become <TYPE>-nnnnn (one past
// the highest number of that form of the object's kind), customers 300-Xnnn and suppliers
// 400-Xnnn (X the first letter of the company name).
namespace Numbering {

void assign(StandInBizObject &object);

} // namespace Numbering
