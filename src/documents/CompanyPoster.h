#pragma once

#include "DocumentPostRun.h"

#include <memory>

// "&4. Post To A/c" of the document window for customers and suppliers ("- New"): one record per
// code of the document list, its header from the code's first row, its branches one per row.
// A new record ("IM") takes "<<New>>" for a code that begins with it, so Kestrix numbers it; a
// replaced one ("RR") is found by its code, which is not written again. Unless "No Branch
// Info..." is ticked, the record's branches are replaced as a whole by the file's rows.
class CompanyPoster
{
public:
    CompanyPoster(ImportServices &services, KxServer &server, const DocumentKind &kind, DocumentTables tables,
                  const DocumentSwitches &switches);

    void setRange(int from, int to) { m_run.setRange(from, to); }
    std::function<void(int done, int total)> &progress() { return m_run.progress; }
    std::function<bool(int done, int total)> &stop() { return m_run.stop; }

    DocumentPostOutcome PostToAccDRCR();

private:
    void fillCompany(KxBizObject &bizObject, const DocumentPostRun::Document &entry);

    ImportServices &m_services;
    const DocumentKind &m_kind;
    DocumentTables m_tables;
    DocumentSwitches m_switches;
    DocumentPostRun m_run;
    std::unique_ptr<PostMapping> m_header;
    std::unique_ptr<PostMapping> m_branches;
};
