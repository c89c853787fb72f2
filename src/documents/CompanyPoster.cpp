/*
 * Fills customer or supplier records through Kestrix business objects. PostToAccDRCR builds the
 * header and branch mappings first, then starts m_run with fillCompany as its callback, which
 * reads both mappings. For each entry fillCompany opens or creates the record, writes the header
 * and, unless switched off, rebuilds the branch rows.
 */
#include "CompanyPoster.h"

#include "KxBizObject.h"
#include "MemTable.h"

CompanyPoster::CompanyPoster(ImportServices &services, KxServer &server, const DocumentKind &kind,
                             DocumentTables tables, const DocumentSwitches &switches)
    : m_services(services)
    , m_kind(kind)
    , m_tables(tables)
    , m_switches(switches)
    , m_run(services, server, kind, tables, switches)
{
}

DocumentPostOutcome CompanyPoster::PostToAccDRCR()
{
    m_header = std::make_unique<PostMapping>(m_tables.cdsTarget, m_tables.cdsData);
    m_branches = std::make_unique<PostMapping>(m_tables.cdsTarget2, m_tables.cdsData);
    return m_run.run(QStringLiteral("PostToAccDRCR"),
                     [this](KxBizObject &bizObject, const DocumentPostRun::Document &entry) { fillCompany(bizObject, entry); });
}

void CompanyPoster::fillCompany(KxBizObject &bizObject, const DocumentPostRun::Document &entry)
{
    KxDataSet &main = bizObject.DataSets().Find(QStringLiteral("MainDataSet"));
    KxDataSet &branch = bizObject.DataSets().Find(m_kind.detailDataSet);
    // The Code parameter has to be set before Open, which loads the record by it; any action other
    // than "RR" starts a new record.
    if (entry.action == QLatin1String("RR")) {
        bizObject.Params().Find(QStringLiteral("Code")).SetAsString(entry.code.trimmed());
        bizObject.Open();
        bizObject.Edit();
    } else {
        bizObject.New();
    }
    // An entry needs at least one row: first() on an empty list is undefined.
    const int first = entry.rows.first();
    if (entry.action == QLatin1String("IM")) {
        // The first seven characters are compared without regard to case, so "<<new>>-12" is
        // written as "<<New>>", while "C-001" is written as it is.
        const bool numbered = entry.code.trimmed().left(7).toUpper() == QLatin1String("<<NEW>>");
        main.FindField(QStringLiteral("Code")).SetAsString(numbered ? QStringLiteral("<<New>>") : entry.code);
    }
    for (const PostMapping::Row &row : m_header->rows()) {
        // Skipped so that the mapping cannot overwrite the code set above, or the code of a record
        // being replaced.
        if (row.target.compare(QLatin1String("CODE"), Qt::CaseInsensitive) != 0)
            PostFieldRule::write(m_services, main, *m_header, row, first, PostFieldRule::Form::Header);
    }
    if (m_switches.isOpening)
        return; // "No Branch Info...": the record keeps the branches it has
    // A new record loses the branch Kestrix gives it, a replaced one its old branches: the file's
    // rows are the branches.
    while (branch.RecordCount() > 0) {
        branch.Last();
        branch.Delete();
    }
    for (int row : entry.rows) {
        branch.Append();
        for (const PostMapping::Row &line : m_branches->rows())
            PostFieldRule::write(m_services, branch, *m_branches, line, row, PostFieldRule::Form::Line);
        branch.Post();
    }
}
