#pragma once

#include "DocumentPostRun.h"

#include <memory>

// "&4. Post To A/c" of the document window for payments and refunds ("AR_PM", "AR_CF", "AP_SP",
// "AP_SF"). Each ticked document of the document list becomes one Kestrix payment: its header
// from the header mapping list and the document's first row, its company and payment method as
// verification resolved them. A payment marked "RR" is opened, rewritten and saved in one go, so that
// one Kestrix refuses stays as it was; its old knock-offs give way to the file's. Instead of lines,
// it knocks off the open documents Kestrix lists for it:
// - with "Auto &KnockOff..." ticked, the mapped DocAmt is spread over them in Kestrix's order, each
//   taking at most what it has outstanding; a DocAmt cell that holds no number knocks off nothing;
// - otherwise each loaded row names one open document (DocType, DocNo) and its amount (KOAmt, or
//   the default when unmapped or blank); an amount of 0 knocks off nothing. A row whose document
//   has nothing outstanding is logged and counted, the payment saved without it; a refund with
//   such a row is refused.
// A payment Kestrix refuses (more knocked off than it pays or than a document has outstanding)
// fails whole: its rows' Status says why and the next payment follows.
class PaymentPoster
{
public:
    PaymentPoster(ImportServices &services, KxServer &server, const DocumentKind &kind, DocumentTables tables,
                  const DocumentSwitches &switches);

    void setRange(int from, int to) { m_run.setRange(from, to); }
    std::function<void(int done, int total)> &progress() { return m_run.progress; }
    std::function<bool(int done, int total)> &stop() { return m_run.stop; }

    DocumentPostOutcome PostToAccPM();

private:
    void fillPayment(KxBizObject &bizObject, const DocumentPostRun::Document &document);
    void clearKnockOffs(KxDataSet &knockOffs);
    void knockOffByAmount(KxDataSet &knockOffs, const DocumentPostRun::Document &document);
    void knockOffByRows(KxDataSet &knockOffs, const DocumentPostRun::Document &document);

    ImportServices &m_services;
    KxServer &m_server;
    DocumentTables m_tables;
    DocumentSwitches m_switches;
    DocumentPostRun m_run;
    bool m_refund; // a refund pays out only against what it names
    std::unique_ptr<PostMapping> m_header;
    std::unique_ptr<PostMapping> m_lines;
};
