/*
 * Fills Kestrix documents from the loaded rows. PostToAcc reads both mapping lists and the column
 * positions, then hands the loop over the document list to the run object, which calls
 * fillDocument back for a document to be written. That opens or creates the record, writes the
 * header from the document's first row and then appends one line per row. Within a line the order
 * is fixed: item, unit and transfer source, then the freely mapped fields, then tax and amounts,
 * so a later step has the last word where two write the same field. An error raised while filling
 * leaves the document unsaved.
 */
#include "DocumentPosting.h"

#include "AppError.h"
#include "ImportServices.h"
#include "KxBizObject.h"
#include "KxServer.h"
#include "MemTable.h"
#include "TextUtils.h"

#include <QScopeGuard>

namespace {

using Form = PostFieldRule::Form;

// Compares kind names exactly, case included; field names go through same() instead.
bool isOneOf(const QString &bizType, std::initializer_list<const char *> kinds)
{
    for (const char *kind : kinds) {
        if (bizType == QLatin1String(kind))
            return true;
    }
    return false;
}

bool same(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// The kind is kept by reference and must outlive this object. The switches are copied, so a change
// made to the caller's afterwards does not reach a run.
DocumentPosting::DocumentPosting(ImportServices &services, KxServer &server, const DocumentKind &kind,
                               DocumentTables tables, const DocumentSwitches &switches)
    : m_services(services)
    , m_kind(kind)
    , m_tables(tables)
    , m_switches(switches)
    , m_run(services, server, kind, tables, switches)
    , m_family(DocumentKinds::familyOf(kind.bizType))
{
}

// Keeps writeLine's mapping loop away from targets that writeItem, writeAmounts or writeLine
// itself handle. UNITPRICE, DISC, TARIFF and the journal amounts are not listed: the loop may
// write them first, and writeAmounts then writes them again after the tax.
bool DocumentPosting::PostExclude(const QString &fieldName)
{
    static const char *const names[] = {"TAX",      "TAXINCLUSIVE", "AMOUNT",        "TAXAMT",    "CompanyItemCode", "ITEMCODE",
                                        "UOM",      "PAYMENTMETHOD", "FromDocNo",    "FromSeqNo", "FROMDOCTYPE"};
    for (const char *name : names) {
        if (same(fieldName, name))
            return true;
    }
    return false;
}

DocumentPostOutcome DocumentPosting::PostToAcc()
{
    // Read anew for each run, so edits made to the lists since the last one count. Both must exist
    // before the run starts, because the fill callback uses them without a test.
    m_header = std::make_unique<PostMapping>(m_tables.cdsTarget, m_tables.cdsData);
    m_lines = std::make_unique<PostMapping>(m_tables.cdsTarget2, m_tables.cdsData);
    MemTable &data = m_tables.cdsData;
    // These columns hold what verification resolved. Their positions are looked up once here,
    // since writeItem reads them for every line.
    m_itemCode = data.fieldByName(QStringLiteral("_ItemCode")).index();
    m_uom = data.fieldByName(QStringLiteral("_UOM")).index();
    m_fromDocKey = data.fieldByName(QStringLiteral("_FromDocKey")).index();
    m_fromDtlKey = data.fieldByName(QStringLiteral("_FromDtlKey")).index();
    return m_run.run(QStringLiteral("PostToAcc"),
                     [this](KxBizObject &bizObject, const DocumentPostRun::Document &document) { fillDocument(bizObject, document); });
}

void DocumentPosting::fillDocument(KxBizObject &bizObject, const DocumentPostRun::Document &document)
{
    KxDataSet &main = bizObject.DataSets().Find(QStringLiteral("MainDataSet"));
    KxDataSet &detail = bizObject.DataSets().Find(m_kind.detailDataSet);
    // Verification sets "RR" when auto replace accepts a duplicate; with any other action a new
    // document is made.
    const bool replace = document.action == QLatin1String("RR");
    if (replace) {
        // The key must be set before Open, which loads the document it names; Edit then makes that
        // record writable.
        bizObject.Params().Find(QStringLiteral("Dockey")).SetAsString(document.docKey);
        bizObject.Open();
        bizObject.Edit();
    } else {
        bizObject.New();
    }
    // The company of a document is the code verification resolved; journals and stock documents
    // have none, and write a mapped CODE like any other field.
    const bool withCompany = !isOneOf(m_kind.bizType, {"GL_PV", "GL_OR", "GL_JE"}) && !m_family.stock;
    // Written ahead of the header loop, which is told to skip CODE: otherwise the raw cell would
    // overwrite the resolved code.
    if (withCompany && !replace)
        main.FindField(QStringLiteral("Code")).SetAsString(document.code);
    // A replacement keeps its document's customer or supplier, whose payments and credit notes
    // stay knocked off against it: a file that names another one is refused, never half applied.
    const QString named = document.code.trimmed();
    // A job order may come without a company, so an empty code is not compared. Otherwise the
    // match is exact after trimming: a document held by C001 and a file naming C002 raises the
    // error before any header field is changed.
    if (withCompany && replace && !named.isEmpty()) {
        const QString holder = main.FindField(QStringLiteral("Code")).AsString().trimmed();
        if (holder != named)
            throw AppError(QStringLiteral("%1 belongs to %2; the file names %3")
                               .arg(CutValue(document.key.trimmed()), CutValue(holder), CutValue(named)));
    }
    writeHeader(main, document, withCompany);

    const bool opening = m_switches.isOpening && m_kind.openingBox != OpeningBox::Hidden;
    const bool autoDetail = isOneOf(m_kind.bizType, {"ST_AS", "ST_DS", "PD_JO"});
    // An ordinary new document has its header posted before its first line. Assemblies, job
    // orders, replacements and opening entries go on with the header still unposted here.
    if (!autoDetail && !replace && !opening)
        main.Post();
    if (opening)
        return; // the header alone: no line written, none deleted
    // Kestrix gives an assembly or job order lines of its own, and a replaced document has its old
    // ones: the file's rows take their place.
    if (autoDetail || replace)
        deleteLines(detail, document.key);
    // Rows come in load order, so the lines stand as they do in the file.
    for (int row : document.rows)
        writeLine(detail, row);
}

// Reads the document's first row alone: if three rows name agents A, B and B, the header gets A.
// The row list must not be empty.
void DocumentPosting::writeHeader(KxDataSet &main, const DocumentPostRun::Document &document, bool skipCode)
{
    const int first = document.rows.first();
    const bool cashBook = isOneOf(m_kind.bizType, {"GL_PV", "GL_OR"});
    for (const PostMapping::Row &row : m_header->rows()) {
        if (skipCode && same(row.target, "CODE"))
            continue;
        // A mapped number is written trimmed and without the value filter. The first seven
        // characters decide whether Kestrix is to number the document: "<<new>>-2" becomes
        // "<<New>>", while "INV-2" stays as it is.
        if (same(row.target, "DOCNO") && row.column >= 0) {
            const QString number = m_header->cell(row, first).trimmed();
            main.FindField(row.target).SetAsString(number.left(7).toUpper() == QLatin1String("<<NEW>>") ? QStringLiteral("<<New>>") : number);
            continue;
        }
        // The cash book pays by the method verification found for the cell, as payments do.
        if (cashBook && same(row.target, "PAYMENTMETHOD") && !document.pmCode.isEmpty()) {
            main.FindField(row.target).SetAsString(document.pmCode);
            continue;
        }
        // A DOCNO that has just a default, and a payment method verification found no code for,
        // end up here too.
        PostFieldRule::write(m_services, main, *m_header, row, first, Form::Header);
    }
}

void DocumentPosting::deleteLines(KxDataSet &detail, const QString &key)
{
    detail.DisableControls();
    // Controls come back on even when a delete raises an error, so a refused document does not
    // leave the data set silent.
    const auto enable = qScopeGuard([&] { detail.EnableControls(); });
    m_services.context().log(QStringLiteral("Begin delete detail...") + key);
    // The count is asked again after each delete, and taking the last line first leaves the places
    // of the others unchanged.
    while (detail.RecordCount() > 0) {
        detail.Last();
        detail.Delete();
    }
    m_services.context().log(QStringLiteral("End delete detail...") + key);
}

void DocumentPosting::writeLine(KxDataSet &detail, int row)
{
    detail.Append();
    // A mapped cell is written even when blank, and without the value filter.
    if (m_lines->mapped(QStringLiteral("CompanyItemCode")))
        detail.FindField(QStringLiteral("CompanyItemCode")).SetAsString(m_lines->cell(QStringLiteral("CompanyItemCode"), row).trimmed());
    if (m_family.itemLines)
        writeItem(detail, row);
    for (const PostMapping::Row &line : m_lines->rows()) {
        if (!PostExclude(line.target))
            PostFieldRule::write(m_services, detail, *m_lines, line, row, Form::Line);
    }
    // Stock kinds other than the transfer get no tax or amount: PostExclude holds those targets
    // back from the loop above as well.
    if (!m_family.stock || m_kind.bizType == QLatin1String("ST_XF"))
        writeAmounts(detail, row);
    detail.Post();
}

void DocumentPosting::writeItem(KxDataSet &detail, int row)
{
    const MemTable &data = m_tables.cdsData;
    // The code verification resolved comes before the mapping's default, and the raw item cell is
    // not read at all.
    const QString item = data.physicalText(row, m_itemCode).trimmed();
    if (!item.isEmpty())
        detail.FindField(QStringLiteral("ItemCode")).SetAsString(item);
    else if (!m_lines->defaultValue(QStringLiteral("ItemCode")).isEmpty())
        PostFieldRule::writeDefault(detail, QStringLiteral("ItemCode"), m_lines->defaultValue(QStringLiteral("ItemCode")));

    const QString uomTarget = QStringLiteral("UOM");
    // Once the unit is mapped its default no longer counts: a blank cell with default "UNIT" and a
    // resolved "BOX" gives "BOX".
    QString unit = (m_lines->mapped(uomTarget) ? m_lines->cell(uomTarget, row) : m_lines->defaultValue(uomTarget)).trimmed();
    // An empty unit cell takes the unit verification found for the item (from a barcode, say).
    if (unit.isEmpty())
        unit = data.physicalText(row, m_uom).trimmed();
    // Goes through writeDefault wherever the unit came from, so a must-map marker is refused here
    // too.
    if (!unit.isEmpty())
        PostFieldRule::writeDefault(detail, uomTarget, unit);

    if (m_family.trade && m_lines->mapped(QStringLiteral("FROMDOCTYPE"))) {
        const QString type = m_lines->cell(QStringLiteral("FROMDOCTYPE"), row).trimmed();
        const QString docKey = data.physicalText(row, m_fromDocKey).trimmed();
        const QString dtlKey = data.physicalText(row, m_fromDtlKey).trimmed();
        const auto source = [](const QString &key) { return !key.isEmpty() && key != QLatin1String("-1"); };
        // Type and both keys are written together or not at all. With document key 1520 and line
        // key -1 nothing is written, and the line has no transfer source.
        if (source(docKey) && source(dtlKey)) {
            detail.FindField(QStringLiteral("FROMDOCTYPE")).SetAsString(type);
            detail.FindField(QStringLiteral("FROMDOCKey")).SetAsString(docKey);
            detail.FindField(QStringLiteral("FROMDTLKey")).SetAsString(dtlKey);
        }
    }
}

void DocumentPosting::writeAmounts(KxDataSet &detail, int row)
{
    const bool journal = m_kind.bizType == QLatin1String("GL_JE");
    const bool trade = m_family.trade;
    const auto mapped = [&](const QString &target) { return m_lines->mapped(target); };
    const auto cell = [&](const QString &target) { return m_lines->cell(target, row).trimmed(); };
    const auto preset = [&](const QString &target) { return m_lines->defaultValue(target); };
    // put writes the text as it stands, past the value filter; putDefault still refuses the
    // must-map marker.
    const auto put = [&](const QString &target, const QString &value) { detail.FindField(target).SetAsString(value); };
    const auto putDefault = [&](const QString &target) { PostFieldRule::writeDefault(detail, target, preset(target)); };
    // A mapped cell that is not blank, else the default (even a blank one).
    const auto cellOrDefault = [&](const QString &target) {
        if (mapped(target) && !cell(target).isEmpty())
            put(target, cell(target));
        else
            putDefault(target);
    };

    const QString tax = QStringLiteral("TAX");
    const QString inclusive = QStringLiteral("TAXINCLUSIVE");
    // A mapped but blank tax cell is written as blank and does not fall back to the default.
    if (mapped(tax))
        put(tax, cell(tax));
    else if (!preset(tax).isEmpty())
        putDefault(tax);
    // Tax-inclusive pricing is switched on only after the amounts, below.
    if (mapped(inclusive))
        detail.FindField(inclusive).SetValue(0);
    // An unmapped tariff is left to the mapping loop, which writes its default if there is one.
    if (!m_family.stock && mapped(QStringLiteral("TARIFF")))
        cellOrDefault(QStringLiteral("TARIFF"));
    // Price and discount treat blanks differently: a blank price cell without a default leaves the
    // field alone, while a blank mapped discount is written and clears it.
    if (trade) {
        const QString price = QStringLiteral("UNITPRICE");
        if (mapped(price) && !cell(price).isEmpty())
            put(price, cell(price));
        else if (!preset(price).isEmpty())
            putDefault(price);
        const QString disc = QStringLiteral("DISC");
        if (mapped(disc))
            put(disc, cell(disc));
        else
            putDefault(disc);
    }
    // All six journal amounts are written in this order, with an empty text where neither cell nor
    // default has a value. Other kinds write AMOUNT from a filled cell and otherwise leave it
    // alone.
    if (journal) {
        for (const char *target : {"LOCALDR", "LOCALCR", "DR", "CR", "TaxableAmt", "LOCALTAXAMT"})
            cellOrDefault(QLatin1String(target));
    } else if (mapped(QStringLiteral("AMOUNT")) && !cell(QStringLiteral("AMOUNT")).isEmpty()) {
        put(QStringLiteral("AMOUNT"), cell(QStringLiteral("AMOUNT")));
    }
    const QString taxAmount = QStringLiteral("TAXAMT");
    if (mapped(taxAmount) && !cell(taxAmount).isEmpty())
        put(taxAmount, cell(taxAmount));

    // A mapped cell decides alone, even when blank, and nothing but the exact text "1" switches
    // inclusive pricing on.
    const QString switchOn = mapped(inclusive) ? cell(inclusive) : preset(inclusive);
    if (switchOn != QLatin1String("1"))
        return;
    // Given amounts stand as given: the line is not worked out again from the price.
    const QString a = journal ? QStringLiteral("LOCALTAXAMT") : taxAmount;
    const QString b = journal ? QStringLiteral("TaxableAmt") : QStringLiteral("AMOUNT");
    // Only a filled cell counts as given, not a default: an AMOUNT cell of 106.00 turns the
    // controls off while the switch is set.
    const bool given = (mapped(a) && !cell(a).isEmpty()) || (mapped(b) && !cell(b).isEmpty());
    if (given)
        detail.DisableControls();
    // Declared before the write below, so the controls return after it, also when it raises an
    // error.
    const auto enable = qScopeGuard([&] {
        if (given)
            detail.EnableControls();
    });
    put(inclusive, QStringLiteral("1"));
}
