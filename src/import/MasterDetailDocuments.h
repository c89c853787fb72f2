#pragma once

#include <QList>
#include <QString>

class MemTable;

// Loaded rows that share a code make one document: one Kestrix record with a detail line per row.
// Codes compare exactly (letter case and blanks count), so "A" and "a" are two documents; a row
// whose code is blank belongs to no document and is never posted.
namespace MasterDetailDocuments {

struct Document
{
    QString code;
    QList<int> rows; // physical rows of the loaded table, in their order there
};

// The documents of the given physical rows in ascending order of code (the same order every
// time), so that rows of one code far apart in the file still make one document.
QList<Document> group(const MemTable &rows, int codeColumn, const QList<int> &physicalRows);

// The document list (cdsDocNo): Checked, Seq, Action, Status, Code, ordered by Seq.
void defineList(MemTable &docNo);
void appendDocument(MemTable &docNo, int seq, const QString &code, bool checked, bool replace);

} // namespace MasterDetailDocuments
