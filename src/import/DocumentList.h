#pragma once

#include <QString>

class MemTable;

// The document list cdsDocNo of the document window and the link of the loaded rows to it.
namespace DocumentList {

// Defines the empty document list: Checked, Seq, Action, Status, DocNo, Code, DocKey, PMCode,
// ordered by Seq.
void define(MemTable &cdsDocNo);

// Which columns of the loaded rows name a row's document.
struct Grouping
{
    // codeColumn when the documents have no code, and when they take their number as their code.
    static constexpr int NoCode = -1;
    static constexpr int TheNumber = -2;
    // codeColumn when the documents have a code but no column gives it: every code is empty.
    static constexpr int NoColumn = -3;

    int docNoColumn = 0;
    int codeColumn = NoCode;
};

// Groups the loaded rows into documents: one per document number and code, compared without
// regard to case, numbered by Seq in the order of first appearance and keeping the spelling of
// their first row; each new document is ticked ("T") with Action "IM". A row with a blank
// document number belongs to no document. Where the documents have a code, every row's _CoCode
// gets the code of its document as written in that row (trimmed). Walks every row in load order,
// whatever filter the rows have, and leaves them unlinked. Returns the number of documents.
int build(MemTable &cdsData, const Grouping &grouping, MemTable &cdsDocNo);

// The loaded rows show only those of the document list's current document: rows whose
// indexFields (";"-separated) equal the list's masterFields without regard to case, as the
// documents were grouped.
void link(MemTable &cdsData, const QString &indexFields, MemTable &cdsDocNo, const QString &masterFields);
// All rows again, in load order.
void unlink(MemTable &cdsData);

} // namespace DocumentList
