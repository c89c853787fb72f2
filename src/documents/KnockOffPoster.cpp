/*
 * Sets knock-offs on credit notes that already exist. PostToAccCNKO builds the header and line
 * mappings and hands the run a callback; called with a document, the callback opens the credit
 * note by its key, writes UNAPPLIEDAMT if the header mapping lists it and leaves the rows to
 * KnockOffRows. It calls no save itself.
 */
#include "KnockOffPoster.h"

#include "AppError.h"
#include "KnockOffRows.h"
#include "KxBizObject.h"
#include "KxServer.h"
#include "MemTable.h"

KnockOffPoster::KnockOffPoster(ImportServices &services, KxServer &server, const DocumentKind &kind, DocumentTables tables,
                               const DocumentSwitches &switches)
    : m_services(services)
    , m_server(server)
    , m_tables(tables)
    , m_run(services, server, kind, tables, switches)
{
}

DocumentPostOutcome KnockOffPoster::PostToAccCNKO()
{
    // Both mappings must stand before the run starts, since the callback dereferences them.
    m_header = std::make_unique<PostMapping>(m_tables.cdsTarget, m_tables.cdsData);
    m_lines = std::make_unique<PostMapping>(m_tables.cdsTarget2, m_tables.cdsData);
    return m_run.run(QStringLiteral("PostToAccCNKO"),
                     [this](KxBizObject &bizObject, const DocumentPostRun::Document &document) { fillCreditNote(bizObject, document); });
}

void KnockOffPoster::fillCreditNote(KxBizObject &bizObject, const DocumentPostRun::Document &document)
{
    if (document.docKey.isEmpty())
        throw AppError(QStringLiteral("The document to knock off from is not in Kestrix"));
    KxDataSet &main = bizObject.DataSets().Find(QStringLiteral("MainDataSet"));
    KxDataSet &knockOffs = bizObject.DataSets().Find(QStringLiteral("cdsKnockOff"));
    // The key goes in before Open, which is what picks the credit note to edit.
    bizObject.Params().Find(QStringLiteral("Dockey")).SetAsString(document.docKey);
    bizObject.Open();
    bizObject.Edit();

    // The document must have at least one row: QList::first() has no defined result on an empty
    // list.
    const int first = document.rows.first();
    // Other mapped header targets are passed over, so the rest of the credit note's header stays
    // as Kestrix holds it.
    for (const PostMapping::Row &row : m_header->rows()) {
        if (row.target.compare(QLatin1String("UNAPPLIEDAMT"), Qt::CaseInsensitive) == 0) {
            PostFieldRule::write(m_services, main, *m_header, row, first, PostFieldRule::Form::Header);
            break;
        }
    }
    KnockOffRows::setRows(m_server, knockOffs, *m_lines, document, KnockOffRows::Mark::Always, false, m_run);
}
