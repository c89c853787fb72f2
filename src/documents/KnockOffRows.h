#pragma once

#include "DocumentPostRun.h"

#include <optional>

// The knock-off rows of a payment or credit note, set from the loaded rows: each row names one
// open document Kestrix lists for it (DocType, DocNo) and the amount to set against it.
namespace KnockOffRows {

// What a loaded row sets against: through the line mapping list, DocType from its cell, or from
// its default when unmapped or blank, and DocNo as read.
struct Target
{
    QString type;
    QString docNo;
};
// None when the row names no document (DocNo unmapped, no type).
std::optional<Target> target(const PostMapping &lines, int physicalRow);

// Moves the knock-off data set to the open document the target names; false when Kestrix lists
// no such document for the record (none of that type and number has anything outstanding).
bool locate(KxServer &server, KxDataSet &knockOffs, const Target &target);

// The row's KOAmt as an amount: the cell, or the default when unmapped or blank; no default is 0.
// Raises AppError for a value that is no amount (the must-map marker included).
double amount(const PostMapping &lines, int physicalRow);

// Which knock-off rows are marked KnockOff "T": a payment marks only those with an amount above 0;
// a credit note marks every row it sets, whatever the amount.
enum class Mark { AboveZero, Always };

// Writes the amount on the current knock-off row, marks it as asked ("F" otherwise) and posts it.
void set(KxDataSet &knockOffs, double amount, Mark mark = Mark::AboveZero);

// Sets each row of the document against the document it names (a row naming none is passed
// over, an amount of 0 or less sets nothing). A row with an amount whose document Kestrix does
// not list is no knock-off: a refund, which would pay out against nothing, is refused as more
// than that document's outstanding amount (AppError); any other record goes on without it, and
// the run logs the row once the record is saved (DocumentPostRun::notKnockedOff).
void setRows(KxServer &server, KxDataSet &knockOffs, const PostMapping &lines, const DocumentPostRun::Document &document,
             Mark mark, bool refund, DocumentPostRun &run);

// Reads a currency amount as the user's locale writes it, or with a plain decimal point.
bool parseAmount(const QString &text, double *value);
// An amount in its shortest decimal form ("500", "100.5").
QString shortest(double amount);

} // namespace KnockOffRows
