#pragma once

class StandInBizObject;
class StandInDataSet;

// The rows and values the server fills in by itself: a customer's first branch, a stock item's
// base unit, assembly lines from a bill of materials, document totals (line amounts and tax: LineAmounts).
namespace LineRules {

void onNew(StandInBizObject &object);
// Rebuilds the lines of a new assembly, disassembly or job order from the header item's bill of
// materials when the lines are the server's own (or there are none); true when it made lines.
// Defaults of a new document line: transferable, printable, tax exclusive.
void onAppendLine(StandInDataSet &lines);
bool makesBomLines(const StandInBizObject &object); // assembly, disassembly, job order
bool fillBomLines(StandInBizObject &object, bool linesAreOwn);
void beforeSave(StandInBizObject &object);
void refreshCalculated(StandInBizObject &object);

} // namespace LineRules
