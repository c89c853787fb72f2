#pragma once

#include "DocumentPostRun.h"

#include <memory>

class KxDataSet;

// The stock-value journal ("GL_STOCK"): amounts per project, year and month filled into the
// existing stock-value records, one record per opening stock code of the loaded rows. Records are
// never created: a code that names none is refused by the verification.
class StockValuePoster
{
public:
    StockValuePoster(ImportServices &services, KxServer &server, const DocumentKind &kind, DocumentTables tables,
                     const DocumentSwitches &switches);

    // "&3. Verify": rebuilds the document list (one entry per opening stock code, compared
    // without regard to case, with the key of its record) and checks every row in load order: the
    // three stock codes, whether the record has a detail row of the row's project, year and month
    // already, and whether an earlier row of the file fills the same one (refused). A row with
    // messages is unticked, unless auto replace is on and the duplicate is its only fault: then it
    // stays ticked and its entry is marked "RR"; an unattended run logs each row's messages. The rows are left
    // unlinked. A statement Kestrix refuses ends the run with its AppError.
    void VerifyGLStk();
    // Whether a row was refused that auto replace did not take: the file must stay pending.
    bool rowsRefused() const { return m_refused; }
    std::function<void(int row, int rows)> verifyProgress;

    // "&4. Post To A/c": each entry's record is opened and each of its rows becomes a detail row,
    // or, with auto replace on, overwrites the record's row of the same project, year and month
    // (without auto replace such a row is passed over). A row that repeats an earlier row's
    // project, year and month is passed over. The header is not written.
    DocumentPostOutcome PostToAccGLStk();
    void setRange(int from, int to) { m_run.setRange(from, to); }
    std::function<void(int done, int total)> &progress() { return m_run.progress; }
    std::function<bool(int done, int total)> &stop() { return m_run.stop; }

    // Fills the detail data set's current row from the line mapping list and posts it.
    void MapStockValueDetail(KxDataSet &detail, int row);

private:
    void fillRecord(KxBizObject &bizObject, const DocumentPostRun::Document &entry);
    // The project a row writes, and so the one it is matched by: the cell, else the mapping's
    // default, else "----".
    QString projectOf(int row) const;
    // The project, year and month a row fills, as one text.
    QString periodOf(int row) const;
    QString stockKey(const QString &openingStock);

    ImportServices &m_services;
    KxServer &m_server;
    DocumentTables m_tables;
    DocumentSwitches m_switches;
    DocumentPostRun m_run;
    std::unique_ptr<PostMapping> m_header;
    std::unique_ptr<PostMapping> m_lines;
    bool m_refused = false;
};
