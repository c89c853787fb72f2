#pragma once

#include <QString>

class MemTable;

// The document list cdsDocNo of the document window and the link of the loaded rows to it.
namespace DocumentList {

// Defines the empty document list: Checked, Seq, Action, Status, DocNo, Code, DocKey, PMCode,
// ordered by Seq.
void define(MemTable &cdsDocNo);

// The loaded rows show only those of the document list's current document: rows whose
// indexFields (";"-separated) equal the list's masterFields without regard to case, as
// verification grouped the documents.
void link(MemTable &cdsData, const QString &indexFields, MemTable &cdsDocNo, const QString &masterFields);
// All rows again, in load order.
void unlink(MemTable &cdsData);

} // namespace DocumentList
