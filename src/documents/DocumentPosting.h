#pragma once

#include "DocumentPostRun.h"

#include <QString>

#include <memory>

class ImportServices;
class KxDataSet;
class KxServer;

// "&4. Post To A/c" for every kind whose posting path is PostToAcc: customer and supplier
// documents, sales and purchase documents, the cash book and journal entries, stock documents
// and the job order. Each ticked document of the document list becomes one Kestrix document: a
// new one ("IM"), or the existing one of its DocKey with its lines replaced ("RR"); its header
// from the header mapping list and the document's first row, one line per row from the line
// mapping list, with the item, unit, transfer source and amounts written in their own order.
class DocumentPosting
{
public:
    DocumentPosting(ImportServices &services, KxServer &server, const DocumentKind &kind, DocumentTables tables,
                   const DocumentSwitches &switches);

    void setRange(int from, int to) { m_run.setRange(from, to); }
    std::function<void(int done, int total)> &progress() { return m_run.progress; }
    std::function<bool(int done, int total)> &stop() { return m_run.stop; }

    DocumentPostOutcome PostToAcc();

    // The line fields PostToAcc writes in its own order, never by the mapping loop (names
    // compared without regard to case).
    static bool PostExclude(const QString &fieldName);

private:
    void fillDocument(KxBizObject &bizObject, const DocumentPostRun::Document &document);
    void writeHeader(KxDataSet &main, const DocumentPostRun::Document &document, bool skipCode);
    void writeLine(KxDataSet &detail, int row);
    void writeItem(KxDataSet &detail, int row);
    void writeAmounts(KxDataSet &detail, int row);
    void deleteLines(KxDataSet &detail, const QString &key);

    ImportServices &m_services;
    const DocumentKind &m_kind;
    DocumentTables m_tables;
    DocumentSwitches m_switches;
    DocumentPostRun m_run;
    const KindFamily &m_family;
    std::unique_ptr<PostMapping> m_header;
    std::unique_ptr<PostMapping> m_lines;
    int m_itemCode = -1, m_uom = -1, m_fromDocKey = -1, m_fromDtlKey = -1;
};
