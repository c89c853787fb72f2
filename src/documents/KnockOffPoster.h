#pragma once

#include "DocumentPostRun.h"

#include <memory>

// "&4. Post To A/c" of the document window for the knock-off kinds ("AR_CN_KO", "AP_SC_KO"):
// credit notes Kestrix holds already, knocked off against the open documents it lists for them.
// Nothing is created or deleted: each ticked document of the document list opens the credit note
// of its DocKey (through the business object without "_KO"), may set its UNAPPLIEDAMT, and each of
// its loaded rows sets the amount against the open document it names (DocType, DocNo, KOAmt as
// for payments by rows, except that every row it sets is marked KnockOff "T", an amount of 0
// included; Kestrix sets nothing against a document for 0; a row whose document has nothing
// outstanding is logged and counted, the credit note saved without it). A document whose credit
// note is not in Kestrix fails without anything being opened; one Kestrix refuses (more knocked off than the
// credit note's amount or a document's outstanding amount) fails whole, its rows' Status saying
// why, and the next one follows.
class KnockOffPoster
{
public:
    KnockOffPoster(ImportServices &services, KxServer &server, const DocumentKind &kind, DocumentTables tables,
                   const DocumentSwitches &switches);

    void setRange(int from, int to) { m_run.setRange(from, to); }
    std::function<void(int done, int total)> &progress() { return m_run.progress; }
    std::function<bool(int done, int total)> &stop() { return m_run.stop; }

    DocumentPostOutcome PostToAccCNKO();

private:
    void fillCreditNote(KxBizObject &bizObject, const DocumentPostRun::Document &document);

    ImportServices &m_services;
    KxServer &m_server;
    DocumentTables m_tables;
    DocumentPostRun m_run;
    std::unique_ptr<PostMapping> m_header;
    std::unique_ptr<PostMapping> m_lines;
};
