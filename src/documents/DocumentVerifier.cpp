/*
 * Checks the loaded rows in one pass and builds the document list on the way: a row with a number
 * not met before creates a document, later rows with that number join it. VerifyV1 drives the run:
 * it resets the state, lays both tables open in physical order, fetches answers in bulk, verifies
 * row by row and last looks up the keys of documents that exist already. Bulk fetching settles
 * ahead what the row checks ask one by one, so the two must agree on tables and conditions. Column
 * positions, document index and held rows are shared members set up at the start of each run.
 */
#include "DocumentVerifier.h"

#include "DocumentList.h"
#include "DocumentLookups.h"
#include "HostQuery.h"
#include "ImportServices.h"
#include "MemTable.h"
#include "RowStore.h"
#include "SqlText.h"
#include "TextUtils.h"

#include <QScopeGuard>
#include <QStringBuilder>
#include <QVarLengthArray>

using SqlText::QuotedStr;

namespace {

// The columns a row's verification writes: emptied first, so an earlier run's values never stay.
const char *const kLookupColumns[] = {"_ItemCode", "_UOM", "_CoCode", "_FromDocKey", "_FromDtlKey", "_OSQty"};

// The separator keeps number "A1" with code "2" apart from "A" with "12". Because of the folding,
// "inv-1" and "INV-1" under one code are the same document.
QString documentKey(const QString &docNo, const QString &code)
{
    // Folding goes character by character, so the joined text is folded at once.
    return SetLookup::caseFolded(docNo % QChar(0x1f) % code);
}

} // namespace

// Members are initialised in the order the class declares them, not in the order written here.
// Those used by later ones (m_master, m_kind, m_group) must therefore be declared ahead of the
// cell readers and m_withCode. For customers and suppliers the Code target takes the place of the
// document number.
DocumentVerifier::DocumentVerifier(ImportServices &services, DocumentLookups &lookups, Tables tables,
                                   const DocumentSwitches &switches)
    : m_services(services)
    , m_lookups(lookups)
    , m_tables(tables)
    , m_switches(switches)
    , m_master(services, tables.cdsTarget, tables.cdsData)
    , m_lines(services, lookups, tables.cdsTarget2, tables.cdsData, switches)
    , m_kind(lookups.baseKind())
    , m_group(groupOf(lookups.baseKind()))
    , m_docNoCell(m_master, m_group == Group::Masters ? QStringLiteral("Code") : QStringLiteral("DocNo"))
    , m_codeCell(m_master, QStringLiteral("Code"))
    , m_termsCell(m_master, m_group == Group::Masters ? QStringLiteral("CREDITTERM") : QStringLiteral("Terms"))
    , m_agentCell(m_master, QStringLiteral("Agent"))
    , m_areaCell(m_master, QStringLiteral("Area"))
    , m_projectCell(m_master, QStringLiteral("Project"))
    , m_transfer(m_kind == QLatin1String("ST_XF"))
    , m_cashBook(m_kind == QLatin1String("GL_PV") || m_kind == QLatin1String("GL_OR"))
    , m_payment(DocumentKinds::isPayment(m_kind))
    , m_withCode(numberWithCode())
    , m_docNoTable(lookups.GetBizDocNo())
    , m_docKeyTable(existingDocumentTable(lookups.baseKind()))
{
}

// Decides which checks a row gets. Trade is what remains, so a kind not caught by an earlier test
// must name a valid company on every row.
DocumentVerifier::Group DocumentVerifier::groupOf(const QString &baseKind)
{
    if (baseKind == QLatin1String("AR_CUSTOMER") || baseKind == QLatin1String("AP_SUPPLIER"))
        return Group::Masters;
    if (baseKind == QLatin1String("GL_PV") || baseKind == QLatin1String("GL_OR") || baseKind == QLatin1String("GL_JE"))
        return Group::Journals;
    if (DocumentKinds::familyOf(baseKind).stock)
        return Group::Stock;
    if (baseKind == QLatin1String("PD_JO"))
        return Group::Production;
    return Group::Trade;
}

void DocumentVerifier::VerifyV1()
{
    MemTable &data = m_tables.cdsData;
    MemTable &docs = m_tables.cdsDocNo;
    m_refused = false;
    // The index and the remembered last document hold positions in the document list, which is
    // emptied below; kept over, they would point at records that are gone.
    m_documents.clear();
    m_lastDocument = -1;
    m_newSeq = m_newChecked = m_newAction = m_newDocNo = m_newCode = -1;
    m_lookups.startRun();
    m_checked = data.fieldByName(QStringLiteral("Checked")).index();
    m_status = data.fieldByName(QStringLiteral("Status")).index();
    m_coCode = data.fieldByName(QStringLiteral("_CoCode")).index();
    m_lookupColumns.clear();
    for (const char *column : kLookupColumns)
        m_lookupColumns << data.fieldByName(QLatin1String(column)).index();
    // These two rely on the order of kLookupColumns: item code first, unit second. Moving an entry
    // there would send the item into another column.
    m_itemCode = m_lookupColumns[0];
    m_uom = m_lookupColumns[1];
    m_docChecked = docs.fieldByName(QStringLiteral("Checked")).index();
    m_docAction = docs.fieldByName(QStringLiteral("Action")).index();
    m_docPMCode = docs.fieldByName(QStringLiteral("PMCode")).index();

    // Without link, order or filter the views are the rows in the order they came: view rows are
    // physical rows, in the rows as in the documents.
    DocumentList::unlink(data);
    // Filter and document order are noted before they are taken off, so that the guard below can
    // put them back.
    const bool filtered = data.filtered();
    const QString docOrder = docs.indexFieldNames();
    data.disableControls();
    docs.disableControls();
    data.setFiltered(false);
    docs.setFiltered(false);
    // The order has to go before documents are added: m_documents keeps a document's position, and
    // a sorted view would place new ones elsewhere.
    docs.setIndexFieldNames(QString());
    docs.emptyDataSet();
    // The rows hold still from here to the end of the run: only the columns it writes change.
    m_held.emplace(data, QList<int> {m_checked, m_status} + m_lookupColumns);
    // Both readers now take their cells from the held rows. The prefetch reads through them too,
    // so this comes before it.
    m_master.hold(&*m_held);
    m_lines.hold(&*m_held);
    // For a kind that is not found m_values stays empty, and the rows are verified without the
    // value checks.
    if (const DocumentKind *kind = DocumentKinds::find(m_lookups.bizType()))
        m_values.emplace(m_services.context().bizApp(), *kind, m_tables.cdsTarget, m_tables.cdsTarget2, data);
    // Runs on a normal end, a stop and an error alike. The readers let go of the held rows before
    // these are dropped, and order and filter are back before the controls show the tables again.
    auto restore = qScopeGuard([&] {
        m_values.reset();
        m_lines.hold(nullptr);
        m_master.hold(nullptr);
        m_held.reset();
        m_services.EndPrefetch();
        docs.setIndexFieldNames(docOrder);
        if (filtered)
            data.setFiltered(true);
        docs.enableControls();
        data.enableControls();
    });

    prefetch();
    const int rows = data.recordCount();
    for (int row = 0; row < rows; ++row) {
        if (progress)
            progress(row + 1, rows);
        // progress counts the row about to be checked, stop the rows already done. A stopped run
        // counts as refused, since the rows after this one were not checked; the documents met so
        // far still get their keys.
        if (stop && stop(row, rows)) {
            m_refused = true;
            break;
        }
        verifyRow(row);
    }
    // Customers and suppliers have no document key to look for.
    if (m_group != Group::Masters)
        fillDocumentKeys();
    m_services.context().log(QStringLiteral("Verify Done..."));
}

// Asks in bulk for the codes the row checks will need. The conditions on group and kind repeat
// those of verifyRow and checkHeader: a lookup added there without its counterpart here is not
// fetched ahead.
void DocumentVerifier::prefetch()
{
    MemTable &data = m_tables.cdsData;
    // Each code once: files name the same codes on many rows, mostly on rows that follow one another.
    // A column's cells come each once already, so only several targets' need comparing.
    const auto cells = [&](DocumentCells &cells, const QStringList &targets) {
        QStringList codes;
        QSet<QString> seen;
        for (const QString &target : targets) {
            DocumentCells::Column column(cells, target);
            for (const QString &cell : column.distinct()) {
                // Blank cells are left out, as most checks do not look them up.
                if (DocumentCells::blank(cell))
                    continue;
                if (targets.size() > 1) {
                    if (seen.contains(cell))
                        continue;
                    seen.insert(cell);
                }
                codes << cell;
            }
        }
        return codes;
    };
    // The line mapping needs a reader of its own, as m_master follows the header mapping; it
    // shares the held rows.
    DocumentCells lines(m_services, m_tables.cdsTarget2, data);
    lines.hold(&*m_held);
    const bool stockLines = DocumentKinds::familyOf(m_kind).stockLines;
    if (m_group == Group::Masters) {
        m_services.PrefetchRecords(m_lookups.bizMaster(), QStringLiteral("Code"), cells(m_master, {QStringLiteral("Code")}));
        m_services.PrefetchRecords(QStringLiteral("TERMS"), QStringLiteral("Code"), cells(m_master, {QStringLiteral("CREDITTERM")}));
    } else {
        // Kinds whose numbers count together with the company code are left out here and asked for
        // in pairs further down.
        if (!numberWithCode())
            m_services.PrefetchRecords(m_lookups.GetBizDocNo(), QStringLiteral("DocNo"), cells(m_master, {QStringLiteral("DocNo")}));
        if (m_group != Group::Journals && m_group != Group::Stock)
            m_services.PrefetchRecords(QStringLiteral("TERMS"), QStringLiteral("Code"), cells(m_master, {QStringLiteral("Terms")}));
    }
    m_services.PrefetchRecords(QStringLiteral("AGENT"), QStringLiteral("Code"), cells(m_master, {QStringLiteral("Agent")}));
    m_services.PrefetchRecords(QStringLiteral("AREA"), QStringLiteral("Code"), cells(m_master, {QStringLiteral("Area")}));
    QStringList projects = cells(m_master, {QStringLiteral("Project")});
    if (!m_switches.isOpening) {
        projects << cells(lines, {QStringLiteral("Project")});
        m_services.PrefetchRecords(QStringLiteral("TAX"), QStringLiteral("Code"), cells(lines, {QStringLiteral("Tax")}));
    }
    // Header and line projects go in one request. Each list is free of repeats, but a project used
    // in both can stand in it twice.
    m_services.PrefetchRecords(QStringLiteral("PROJECT"), QStringLiteral("Code"), projects);
    if (m_group == Group::Trade || m_group == Group::Production || m_kind == QLatin1String("ST_XF"))
        m_lookups.prefetchCompanies(cells(m_master, {QStringLiteral("Code")}));
    if (m_kind == QLatin1String("GL_PV") || m_kind == QLatin1String("GL_OR"))
        m_lookups.prefetchPaymentMethods(cells(m_master, {QStringLiteral("PaymentMethod")}));
    if (m_payment)
        m_lookups.prefetchPaymentMethods(cells(m_master, {QStringLiteral("PAYMENTMETHOD")}));
    m_lines.prefetch();
    // Has to follow prefetchCompanies: the pairs are built from resolved company codes, which
    // knownCode takes from what was fetched there.
    if (numberWithCode())
        prefetchNumbersWithCode();
    if (m_group == Group::Masters)
        prefetchControlAccounts(cells(m_master, {QStringLiteral("ControlAccount")}));
    if (stockLines) {
        m_services.PrefetchRecords(QStringLiteral("ST_Batch"), QStringLiteral("Code"), cells(lines, {QStringLiteral("Batch")}));
        // A transfer names two locations per line. Both columns are gathered into one list, so
        // "HQ" as source and as destination is asked for once.
        const QStringList places = m_kind == QLatin1String("ST_XF")
                                       ? QStringList {QStringLiteral("FromLocation"), QStringLiteral("ToLocation")}
                                       : QStringList {QStringLiteral("Location")};
        m_services.PrefetchRecords(QStringLiteral("ST_Location"), QStringLiteral("Code"), cells(lines, places));
    }
}

// Goes by the last two letters of the kind. For a kind ending in PI, the number INV-001 under
// another company code is no duplicate.
bool DocumentVerifier::numberWithCode() const
{
    static const QStringList withCode {QStringLiteral("PI"), QStringLiteral("CP"), QStringLiteral("SC"), QStringLiteral("SD")};
    return m_group != Group::Masters && withCode.contains(m_kind.right(2));
}

// The prefetch and the row check both build their condition here, so an answer is stored under the
// very text it is later asked by.
QString DocumentVerifier::duplicateCondition(const QString &docNo, const QString &code)
{
    return QStringLiteral("Code=%1 AND DocNo=%2").arg(QuotedStr(code), QuotedStr(docNo));
}

// Ends open with "CODE=", to which the caller adds the quoted account. prefetchControlAccounts
// cuts exactly those five characters off, so the ending cannot change in one place alone.
QString DocumentVerifier::controlAccountCondition() const
{
    return QStringLiteral("SPECIALACCTYPE='%1' AND CODE=").arg(m_kind == QLatin1String("AR_CUSTOMER") ? QStringLiteral("DC")
                                                                                                     : QStringLiteral("CC"));
}

// Gives the code verifyRow would resolve for the row, but from fetched answers alone. True with an
// empty code means the row needs no company; false means the company is not settled yet. The
// groups must stay in step with the switch in verifyRow.
bool DocumentVerifier::knownCode(int row, QString &code)
{
    const QString cell = m_codeCell.cell(row);
    const bool looked = m_group == Group::Trade
                        || ((m_group == Group::Production || m_transfer) && !DocumentCells::blank(cell));
    if (!looked) {
        code.clear();
        return true;
    }
    return m_lookups.knownCompany(cell, code);
}

void DocumentVerifier::prefetchNumbersWithCode()
{
    const QString table = m_lookups.GetBizDocNo();
    // The table name goes into the statement unquoted, so nothing but a plain identifier is
    // accepted; otherwise no pairs are fetched ahead.
    if (m_services.context().isClrData() == 1 || !SqlText::IsPlainIdentifier(table))
        return;
    QList<QStringList> numbers;
    QSet<QString> seen;
    DocumentCells::Column docNos(m_master, QStringLiteral("DocNo"));
    for (int row = 0; row < m_tables.cdsData.recordCount(); ++row) {
        const QString docNo = docNos.cell(row);
        QString code;
        // A company not settled by the sets is asked for by its row, where its errors belong.
        if (DocumentCells::blank(docNo) || !knownCode(row, code) || seen.contains(docNo + QChar(0x1f) + code))
            continue;
        seen.insert(docNo + QChar(0x1f) + code);
        numbers << QStringList {docNo, code};
    }
    // The values of a pair are matched to the key columns by position, so both name DocNo first
    // and Code second.
    SetLookup set(QStringLiteral("SELECT DocNo, Code FROM ") + table + QStringLiteral(" WHERE "), QStringLiteral("DocNo"), QString(),
                  {QStringLiteral("DocNo"), QStringLiteral("Code")}, {});
    set.ask(m_services.context().bizApp(), numbers);
    for (const QStringList &number : std::as_const(numbers)) {
        const SetLookup::Outcome outcome = set.answer(number).outcome;
        // Found and not found are both stored. An unknown outcome is left out, since storing it
        // would pass for an answer.
        if (outcome != SetLookup::Outcome::Unknown)
            m_services.PrefetchAnswer(table, QStringLiteral("DocNo"), duplicateCondition(number[0], number[1]), number[0],
                                      outcome == SetLookup::Outcome::Found);
    }
}

// Works as the number prefetch does, with a single key: an account is stored under the full
// condition, its own code included, which is the text verifyRow asks with.
void DocumentVerifier::prefetchControlAccounts(const QStringList &accounts)
{
    if (m_services.context().isClrData() == 1)
        return;
    const QString condition = controlAccountCondition();
    // The condition without its last comparison, "CODE=", which the set makes a list.
    SetLookup set(QStringLiteral("SELECT Code FROM GL_Acc WHERE ") + condition.chopped(5), QStringLiteral("CODE"), QString(),
                  {QStringLiteral("Code")}, {});
    QList<QStringList> values;
    // The set takes a list per question, here with one value in it.
    for (const QString &account : accounts)
        values << QStringList {account};
    set.ask(m_services.context().bizApp(), values);
    for (const QString &account : accounts) {
        const SetLookup::Outcome outcome = set.answer({account}).outcome;
        if (outcome != SetLookup::Outcome::Unknown)
            m_services.PrefetchAnswer(QStringLiteral("GL_Acc"), QStringLiteral("Code"), condition + QuotedStr(account), account,
                                      outcome == SetLookup::Outcome::Found);
    }
}

// The rows of a document mostly follow one another, so the last one is tried first: an invoice of
// 500 successive lines builds its folded key once. The comparison is exact; a number in other
// letter case goes on to the index, which folds it.
int DocumentVerifier::documentFor(const QString &docNo, const QString &code, bool &created)
{
    if (m_lastDocument >= 0 && docNo == m_lastDocNo && code == m_lastCode) {
        created = false;
        return m_lastDocument;
    }
    const int document = knownOrNewDocument(docNo, code, created);
    m_lastDocNo = docNo;
    m_lastCode = code;
    m_lastDocument = document;
    return document;
}

int DocumentVerifier::knownOrNewDocument(const QString &docNo, const QString &code, bool &created)
{
    // Stock transfers are counted and linked by their number alone, so they are found by it too.
    const QString key = documentKey(docNo, m_transfer ? QString() : code);
    const auto known = m_documents.constFind(key);
    if (known != m_documents.constEnd()) {
        created = false;
        return *known;
    }
    MemTable &docs = m_tables.cdsDocNo;
    // The count before the append is the position the new record will have. Seq runs one ahead of
    // it: the first document stands at position 0 with Seq 1.
    const int document = docs.recordCount();
    // Each field is found by its name once, where the first document is written.
    if (m_newSeq < 0) {
        m_newSeq = docs.fieldByName(QStringLiteral("Seq")).index();
        m_newChecked = docs.fieldByName(QStringLiteral("Checked")).index();
        m_newAction = docs.fieldByName(QStringLiteral("Action")).index();
        m_newDocNo = docs.fieldByName(QStringLiteral("DocNo")).index();
        m_newCode = docs.fieldByName(QStringLiteral("Code")).index();
    }
    // The record keeps the number and code of the row that created it. For a transfer, later rows
    // with another code join it without changing that code.
    appendDocument(document + 1, docNo.toUtf8(), code.toUtf8());
    m_documents.insert(key, document);
    created = true;
    return document;
}

void DocumentVerifier::appendDocument(int seq, const QByteArray &docNo, const QByteArray &code)
{
    // The texts go in whole in UTF-8, as the table keeps them, and the number after them: a
    // fraction of the cost of a row appended and posted field by field, with the same values (the
    // number and code were decoded from UTF-8, the rows' or Kestrix's, so they encode back as a
    // field would encode them). The fields it does not name are Null; a null number or code is an
    // empty text, as a null QString written to a field is.
    MemTable &docs = m_tables.cdsDocNo;
    const auto text = [](const QByteArray &bytes) { return bytes.isNull() ? QByteArrayView("", 0) : QByteArrayView(bytes); };
    // The entries are views, not copies, so the byte arrays must live until the record is
    // appended. An entry left as it is makes a Null field, which is why an empty number needs the
    // non-null view made above.
    QVarLengthArray<QByteArrayView, 16> texts(docs.fieldCount(), QByteArrayView());
    // A document starts ticked and as an import; verifyRow takes the tick away or turns it into a
    // replacement as its rows are checked.
    texts[m_newChecked] = QByteArrayView("T");
    texts[m_newAction] = QByteArrayView("IM");
    texts[m_newDocNo] = text(docNo);
    texts[m_newCode] = text(code);
    docs.appendUtf8Record(texts);
    // recNo counts from one and setCell from zero. Seq is a number, so it cannot go in with the
    // texts.
    docs.setCell(docs.recNo() - 1, m_newSeq, seq);
}

// Collects everything wrong with a row before writing its result: a failed header check does not
// stop the line checks, so Status names all faults at once. The row's document is found or created
// on the way, and one failed row unticks it as a whole.
void DocumentVerifier::verifyRow(int row)
{
    MemTable &data = m_tables.cdsData;
    MemTable &docs = m_tables.cdsDocNo;
    // Six cells of every row: read where the table keeps them (view rows are physical rows here and
    // the columns were found by name), without each read checking the row and field again.
    const RowStore &store = data.rowStore();
    // Cells that are Null already are passed over, which on a first run spares most of the writes.
    for (int column : m_lookupColumns) {
        if (!store.isNull(row, column))
            data.setCell(row, column, QVariant());
    }

    DocumentRowCheck check;
    const QString &docNo = m_docNoCell.cell(row);
    const QString &codeCell = m_codeCell.cell(row);
    QString code;
    // Trade looks the company up even for a blank cell, because it cannot do without one. Job
    // orders and transfers may leave it blank, and journals and other stock documents do not
    // resolve a code.
    switch (m_group) {
    case Group::Trade:
        code = m_lookups.GetCompanyCode(codeCell);
        if (code.isEmpty())
            check.fail(QStringLiteral("Invalid Company Code"));
        break;
    case Group::Production:
        if (!DocumentCells::blank(codeCell)) {
            code = m_lookups.GetCompanyCode(codeCell);
            if (code.isEmpty())
                check.fail(QStringLiteral("Invalid Company Code"));
        }
        break;
    case Group::Stock:
        if (m_transfer && !DocumentCells::blank(codeCell)) {
            code = m_lookups.GetCompanyCode(codeCell);
            if (code.isEmpty())
                check.fail(QStringLiteral("Invalid Company Code"));
        }
        break;
    case Group::Masters:
        // A new customer or supplier is a duplicate only of the code itself; another company that
        // merely names it elsewhere (tax number, remark, note) is none.
        code = docNo.trimmed();
        if (!DocumentCells::blank(docNo)
            && m_lookups.VerifyRecord(m_lookups.bizMaster(), QStringLiteral("Code"), QString(), docNo)) {
            // A note rather than a failure: it leaves the error mark off, without which auto
            // replace could not take the record.
            check.note(QStringLiteral("Duplicate Company Code"));
            check.duplicate = true;
        } else {
            code = docNo;
        }
        break;
    case Group::Journals:
        break;
    }

    int document = -1;
    // Without a number there is no document: document stays -1, and the steps below that write to
    // the document list test for that.
    if (DocumentCells::blank(docNo)) {
        check.fail(m_group == Group::Masters ? QStringLiteral("Empty Code") : QStringLiteral("Empty Doc No"));
    } else {
        bool created = false;
        document = documentFor(docNo, code, created);
        // Comes after the company check on purpose: an invalid company has set the error mark by
        // then, and a duplicate number is no longer offered for replacement.
        checkHeader(row, created, docNo, code, check);
        if (created && m_values)
            m_values->checkHeader(row, check);
    }
    if (m_cashBook)
        checkPaymentMethod(row, QStringLiteral("PaymentMethod"), document, check);
    if (m_group == Group::Masters) {
        // Looked up on each row, not just the first of a code; a blank account is accepted.
        const QString account = m_master.cell(QStringLiteral("ControlAccount"), row);
        if (!DocumentCells::blank(account)
            && !m_lookups.VerifyRecord(QStringLiteral("GL_Acc"), QStringLiteral("Code"), controlAccountCondition() + QuotedStr(account),
                                       account))
            check.fail(QStringLiteral("Invalid Control Account Code"));
    }
    m_lines.check(row, check);
    if (m_values)
        m_values->checkLine(row, check);
    if (m_payment) {
        m_lines.writeItem(row, check);
        checkPaymentMethod(row, QStringLiteral("PAYMENTMETHOD"), document, check);
    }

    if (check.passed()) {
        // What a passed row is given, written together: its block is rebuilt once.
        if (check.item)
            data.setTexts(row, {{m_itemCode, check.item->first}, {m_uom, check.item->second}, {m_status, QStringLiteral("Ok")},
                                {m_coCode, code}});
        else
            data.setTexts(row, {{m_status, QStringLiteral("Ok")}, {m_coCode, code}});
        return;
    }
    // A failed row still gets the item and unit that were resolved, because auto replace may yet
    // tick it for posting.
    m_lines.writeItem(row, check);
    data.setCell(row, m_checked, QStringLiteral("F"));
    data.setCell(row, m_status, check.text());
    if (document >= 0)
        docs.setCell(document, m_docChecked, QStringLiteral("F"));
    // Replacement needs a duplicate and no other fault. If the first row reports just "Duplicate
    // Doc No", row and document are ticked again and the action becomes "RR"; a wrong tax code on
    // the second row then unticks the document after all. The message stays in Status either way.
    if (m_switches.autoReplace && check.duplicate && !check.error) {
        data.setCell(row, m_checked, QStringLiteral("T"));
        if (document >= 0) {
            docs.setCell(document, m_docChecked, QStringLiteral("T"));
            docs.setCell(document, m_docAction, QStringLiteral("RR"));
        }
    } else {
        // One row that stays failed marks the whole run as refused.
        m_refused = true;
    }
    // An unattended run logs every row with a message, the ones accepted as replacements included.
    if (m_switches.automatic) {
        const QString number = document >= 0 ? docs.cellText(document, docs.fieldIndex(QStringLiteral("DocNo"))) : QString();
        m_services.context().log(QStringLiteral("Verify - DocNo : %1 - Error - %2").arg(CutValue(number), check.text().trimmed()));
    }
    // The code goes in on this path too, since a row ticked by auto replace is still posted.
    data.setCell(row, m_coCode, code);
}

void DocumentVerifier::checkHeader(int row, bool created, const QString &docNo, const QString &code, DocumentRowCheck &check)
{
    // Posting takes the header from the document's first row, so the later rows are not checked
    // for it, and a duplicate is reported once per document.
    if (!created)
        return;
    if (m_group != Group::Masters) {
        // With a condition the number must exist under the same code to count; without one the
        // number alone decides.
        const QString condition = m_withCode ? duplicateCondition(docNo, code) : QString();
        const bool exists = m_lookups.VerifyRecord(m_docNoTable, QStringLiteral("DocNo"), condition, docNo);
        // Knock-off kinds turn the test round: for them an existing number is right and a lacking
        // one is the fault.
        if (!m_lookups.bizType().endsWith(QLatin1String("_KO"))) {
            if (exists) {
                check.note(QStringLiteral("Duplicate Doc No"));
                if (!check.error)
                    check.duplicate = true;
            }
        } else if (!exists) {
            // A knock-off sets an existing credit note or payment against documents: one that
            // Kestrix lacks has nothing to set.
            check.fail(QStringLiteral("Doc No Not Found - ") + CutValue(docNo));
        }
    }
    // Journals and stock documents are not checked for terms, just as the prefetch does not ask
    // for theirs.
    if (m_group != Group::Journals && m_group != Group::Stock) {
        const QString &terms = m_termsCell.cell(row);
        if (!DocumentCells::blank(terms) && !m_lookups.VerifyRecord(QStringLiteral("TERMS"), QStringLiteral("Code"), QString(), terms))
            check.fail(QStringLiteral("Invalid Terms Code"));
    }
    // A blank cell passes. The message carries the cell's text just for the project, where
    // quoteCell is set.
    const auto lookUp = [&](DocumentCells::Column &column, const QString &table, const QString &message, bool quoteCell) {
        const QString &cell = column.cell(row);
        if (!DocumentCells::blank(cell) && !m_lookups.VerifyRecord(table, QStringLiteral("Code"), QString(), cell))
            check.fail(quoteCell ? message + CutValue(cell) : message);
    };
    lookUp(m_agentCell, QStringLiteral("AGENT"), QStringLiteral("Invalid Agent Code"), false);
    lookUp(m_areaCell, QStringLiteral("AREA"), QStringLiteral("Invalid Area Code"), false);
    lookUp(m_projectCell, QStringLiteral("PROJECT"), QStringLiteral("Invalid Master Project Code - "), true);
}

// Keeps the resolved method on the document, from where posting writes it in place of the cell. It
// is called for each row, so with several valid methods in one document the last one stands. A row
// without a document is checked but stores nothing.
void DocumentVerifier::checkPaymentMethod(int row, const QString &target, int document, DocumentRowCheck &check)
{
    const QString cell = m_master.cell(target, row);
    if (DocumentCells::blank(cell))
        return;
    const QString method = m_lookups.GetPMCode(cell);
    if (method.isEmpty())
        check.fail(QStringLiteral("Invalid Payment Method"));
    else if (document >= 0)
        m_tables.cdsDocNo.setCell(document, m_docPMCode, method);
}

// Fills DocKey for documents that exist already, which is what a replacement is opened by. One
// bulk question covers them all, and existingDocKey asks singly for what it leaves unknown.
void DocumentVerifier::fillDocumentKeys()
{
    MemTable &docs = m_tables.cdsDocNo;
    const int docNoField = docs.fieldByName(QStringLiteral("DocNo")).index();
    const int codeField = docs.fieldByName(QStringLiteral("Code")).index();
    const int keyField = docs.fieldByName(QStringLiteral("DocKey")).index();
    // Purchase documents are looked up by number and company together, all others by number alone.
    const bool withCode = DocumentKinds::familyOf(m_kind).side == KindFamily::Side::Purchase;
    // Each document's number and code, read once for the sets and for the keys; what the set is
    // asked for and answers each document by.
    QList<int> numbered;
    QStringList docNos, codes;
    QList<QStringList> numbers;
    for (int document = 0; document < docs.recordCount(); ++document) {
        const QString docNo = docs.cellText(document, docNoField);
        if (DocumentCells::blank(docNo))
            continue;
        numbered << document;
        docNos << docNo;
        codes << (withCode ? docs.cellText(document, codeField) : QString());
        // A document without a code is asked for by its number alone. FindExistingDocKey builds
        // its list by the same rule, since the answer is found by what was asked.
        numbers << (DocumentCells::blank(codes.last()) ? QStringList {docNo} : QStringList {docNo, codes.last()});
    }
    const QString &table = m_docKeyTable;
    // Where no set is built, m_docKeys stays empty and each key is queried for on its own.
    if (m_services.context().isClrData() != 1 && SqlText::IsPlainIdentifier(table)) {
        m_docKeys.emplace(QStringLiteral("SELECT Dockey, DocNo") + (withCode ? QStringLiteral(", Code") : QString())
                              + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE "),
                          QStringLiteral("DocNo"), QString(),
                          withCode ? QStringList {QStringLiteral("DocNo"), QStringLiteral("Code")} : QStringList {QStringLiteral("DocNo")},
                          QStringList {QStringLiteral("Dockey")});
        m_docKeys->ask(m_services.context().bizApp(), numbers);
    }
    // The set is good for this loop only. Dropped afterwards, it cannot answer a later
    // FindExistingDocKey from data that has changed since.
    auto forget = qScopeGuard([&] { m_docKeys.reset(); });
    // The four lists were filled side by side, so one index means the same document in all of
    // them; numbered leads back to its place in the list, which blank numbers may have shifted.
    for (qsizetype i = 0; i < docNos.size(); ++i) {
        const QString key = existingDocKey(docNos[i], codes[i], numbers[i]);
        // The list was emptied at the start of the run and nothing else writes a key: a document
        // without one keeps its Null.
        if (!key.isEmpty())
            docs.setCell(numbered[i], keyField, QVariant(key.toLongLong()));
    }
}

// Payment and receipt vouchers of the cash book share one table; for other kinds the kind name is
// the table name.
QString DocumentVerifier::existingDocumentTable(const QString &kind)
{
    return kind == QLatin1String("GL_PV") || kind == QLatin1String("GL_OR") ? QStringLiteral("GL_CB") : kind;
}

QString DocumentVerifier::FindExistingDocKey(const QString &docNo, const QString &code)
{
    return existingDocKey(docNo, code, DocumentCells::blank(code) ? QStringList {docNo} : QStringList {docNo, code});
}

QString DocumentVerifier::existingDocKey(const QString &docNo, const QString &code, const QStringList &asked)
{
    const QString &table = m_docKeyTable;
    // The kind's table is the same for every document of the run.
    if (!m_docKeyTablePlain) {
        // The name is spliced into the statement as it stands, so it has to pass as an identifier
        // before the first one is built.
        SqlText::RequireIdentifier(table);
        m_docKeyTablePlain = true;
    }
    // Built in one piece: it is logged for every document.
    const auto statement = [&](const QString &number, const QString &company) -> QString {
        // Tests the full code rather than the company passed in, so the logged statement and the
        // one that is run have the same form.
        if (DocumentCells::blank(code))
            return QStringLiteral("SELECT Dockey FROM ") % table % QStringLiteral(" WHERE DocNo=") % QuotedStr(number);
        return QStringLiteral("SELECT Dockey FROM ") % table % QStringLiteral(" WHERE DocNo=") % QuotedStr(number)
               % QStringLiteral(" AND Code=") % QuotedStr(company);
    };
    // Logged even when the fetched set has the answer, so the log shows a lookup for each
    // document. Values are cut for the log alone; the query below gets them whole.
    m_services.context().log(statement(CutValue(docNo), CutValue(code)));
    if (m_docKeys) {
        const SetLookup::Answer known = m_docKeys->answer(asked);
        // A number known not to exist is settled too and costs no query; value(0) is an empty text
        // when the answer has no fields.
        if (known.outcome != SetLookup::Outcome::Unknown)
            return known.fields.value(0);
    }
    MemTable answer;
    HostQuery::open(m_services.context().bizApp(), statement(docNo, code), answer);
    answer.first();
    // Where several records match, the first one returned gives the key; with none the result is
    // empty.
    return answer.eof() ? QString() : answer.asString(QStringLiteral("Dockey")).trimmed();
}
