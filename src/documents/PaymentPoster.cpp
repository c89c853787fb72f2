/*
 * Fills Kestrix payments and refunds from the documents a run hands to its callback. fillPayment
 * opens the payment to replace or starts a new one, writes the header, clears old knock-offs on a
 * replacement, and then sets the new ones either by spreading DocAmt or row by row through
 * KnockOffRows. The mappings built in PostToAccPM are shared by these steps, so they are reached
 * through the run and not on their own. None of them calls a save.
 */
#include "PaymentPoster.h"

#include "AppError.h"
#include "DocumentPosting.h"
#include "ImportServices.h"
#include "KnockOffRows.h"
#include "KxBizObject.h"
#include "KxServer.h"
#include "MemTable.h"
#include "TextUtils.h"

#include <algorithm>
#include <cmath>

PaymentPoster::PaymentPoster(ImportServices &services, KxServer &server, const DocumentKind &kind, DocumentTables tables,
                             const DocumentSwitches &switches)
    : m_services(services)
    , m_server(server)
    , m_tables(tables)
    , m_switches(switches)
    , m_run(services, server, kind, tables, switches)
    , m_refund(kind.businessObject == QLatin1String("AR_CF") || kind.businessObject == QLatin1String("AP_SF"))
{
}

DocumentPostOutcome PaymentPoster::PostToAccPM()
{
    m_header = std::make_unique<PostMapping>(m_tables.cdsTarget, m_tables.cdsData);
    m_lines = std::make_unique<PostMapping>(m_tables.cdsTarget2, m_tables.cdsData);
    return m_run.run(QStringLiteral("PostToAccPM"),
                     [this](KxBizObject &bizObject, const DocumentPostRun::Document &document) { fillPayment(bizObject, document); },
                     m_switches.autoKnockOff ? QStringLiteral("- Auto KnockOff") : QString());
}

void PaymentPoster::fillPayment(KxBizObject &bizObject, const DocumentPostRun::Document &document)
{
    const bool replace = document.action == QLatin1String("RR");
    // Without its key the payment to replace cannot be found, and nothing is touched.
    if (replace && document.docKey.isEmpty())
        throw AppError(QStringLiteral("The payment to replace is not in Kestrix"));
    KxDataSet &main = bizObject.DataSets().Find(QStringLiteral("MainDataSet"));
    KxDataSet &knockOffs = bizObject.DataSets().Find(QStringLiteral("cdsKnockOff"));
    if (replace) {
        // The old payment is rewritten and saved in one go: a replacement Kestrix refuses leaves
        // it, its cash-book row and its knock-offs as they were.
        bizObject.Params().Find(QStringLiteral("Dockey")).SetAsString(document.docKey);
        bizObject.Open();
        bizObject.Edit();
    } else {
        bizObject.New();
    }

    // The header is taken from this row alone, so rows must not be empty.
    const int first = document.rows.first();
    // Company and payment method come from the document, not from the mapped cells.
    main.FindField(QStringLiteral("Code")).SetAsString(document.code);
    main.FindField(QStringLiteral("PAYMENTMETHOD")).SetAsString(document.pmCode);
    for (const PostMapping::Row &row : m_header->rows()) {
        // A mapped CODE, in whatever case it is written, would overwrite the document's code set
        // above with the raw cell.
        if (row.target.compare(QLatin1String("CODE"), Qt::CaseInsensitive) == 0 || DocumentPosting::PostExclude(row.target))
            continue;
        PostFieldRule::write(m_services, main, *m_header, row, first, PostFieldRule::Form::Header);
    }

    // Must come before the new knock-offs are set, or it would wipe them. Without it, documents
    // the file does not name would keep their old amounts.
    if (replace)
        clearKnockOffs(knockOffs);
    if (m_switches.autoKnockOff)
        knockOffByAmount(knockOffs, document);
    else
        knockOffByRows(knockOffs, document);
}

void PaymentPoster::clearKnockOffs(KxDataSet &knockOffs)
{
    // The file's knock-offs take the place of the old ones, as if the payment were new.
    for (knockOffs.First(); !knockOffs.Eof(); knockOffs.Next()) {
        // Rows with neither an amount nor a mark are left unedited. For the others, set with 0 and
        // its default mark writes "F".
        if (knockOffs.FindField(QStringLiteral("KOAmt")).AsFloat() != 0
            || knockOffs.FindField(QStringLiteral("KnockOff")).AsString() == QLatin1String("T"))
            KnockOffRows::set(knockOffs, 0);
    }
}

void PaymentPoster::knockOffByAmount(KxDataSet &knockOffs, const DocumentPostRun::Document &document)
{
    const QString target = QStringLiteral("DocAmt");
    // Without a mapped DocAmt there is nothing to spread, and the payment goes on without
    // knock-offs.
    if (!m_header->mapped(target))
        return;
    const QString cell = m_header->cell(target, document.rows.first());
    double amount = 0;
    if (!KnockOffRows::parseAmount(cell, &amount)) {
        // One payment without an amount to spread is no reason to stop the others.
        m_services.context().log(QStringLiteral("DocNo : %1 - DocAmt \"%2\" is no amount: nothing knocked off")
                                     .arg(CutValue(document.key), CutValue(cell)));
        return;
    }
    if (amount <= 0)
        return;
    // Worked in ten-thousandths, so that taking amounts off leaves no binary remainder.
    qint64 left = std::llround(amount * 10000.0);
    m_services.context().log(QStringLiteral("Orig ") + KnockOffRows::shortest(amount));
    // With 250 to spread over outstanding 100, 0 and 200, the rows take 100, 0 and 150, leaving
    // 150, 150 and 0; the loop then ends and later rows are not touched. If the list runs out
    // first, what is left is knocked off nowhere and raises no error.
    for (knockOffs.First(); !knockOffs.Eof() && left > 0; knockOffs.Next()) {
        const qint64 outstanding = std::llround(knockOffs.FindField(QStringLiteral("Outstanding")).AsFloat() * 10000.0);
        // The floor of 0 matters for a negative outstanding amount, which would otherwise make
        // left grow.
        const qint64 taken = std::min(left, std::max<qint64>(outstanding, 0));
        left -= taken;
        KnockOffRows::set(knockOffs, double(taken) / 10000.0);
        m_services.context().log(KnockOffRows::shortest(double(left) / 10000.0));
    }
}

void PaymentPoster::knockOffByRows(KxDataSet &knockOffs, const DocumentPostRun::Document &document)
{
    // The refund flag decides what a row with an unlisted document does: it stops a refund, but is
    // only reported for a payment.
    KnockOffRows::setRows(m_server, knockOffs, *m_lines, document, KnockOffRows::Mark::AboveZero, m_refund, m_run);
}
