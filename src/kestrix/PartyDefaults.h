#pragma once

class StandInBizObject;

// What a ledger fills in on a trade document from its customer or supplier at Save: the company
// name and the terms when none are given, and the due date the terms give from the document
// date (unless the caller wrote one).
namespace PartyDefaults {

void fill(StandInBizObject &object);

} // namespace PartyDefaults
