/*
 * Finds the documents listed in a table's rows by number, or by number and supplier code, and
 * deletes the ticked ones through a business object. The two walks pass their results on through
 * cells of the rows: verify() writes Status and DocKey and may clear the tick, and deleteRows()
 * reads the tick and DocKey back. So the rows need the columns of controlColumns(), and verify()
 * has to run before deleteRows(), which takes its keys from there. The caller's step function can
 * stop either walk between two rows.
 */
#include "BatchDeleteList.h"

#include "AppError.h"
#include "DataPacket.h"
#include "KxBizObject.h"
#include "KxBizObjects.h"
#include "KxDBManager.h"
#include "KxField.h"
#include "KxParams.h"
#include "KxServer.h"
#include "MemTable.h"
#include "SqlText.h"
#include "TextUtils.h"

namespace BatchDeleteList {

namespace {

const QString kChecked = QStringLiteral("Checked");
const QString kStatus = QStringLiteral("Status");
const QString kDocKey = QStringLiteral("DocKey");
const QString kDocNo = QStringLiteral("DocNo");
const QString kCode = QStringLiteral("Code");

// Closes the business object however the walk ends.
struct CloseOnExit
{
    KxBizObject &object;
    ~CloseOnExit()
    {
        // Destructors are noexcept by default, so an exception from Close() that left this one
        // would end the program.
        try {
            object.Close();
        } catch (...) {
            // The walk's own error is the one the user needs to see.
        }
    }
};

} // namespace

const QList<DocType> &docTypes()
{
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const QList<DocType> types = {
        {QString(), QString()},
        {QStringLiteral("GL Journal Entry"), QStringLiteral("GL_JE")},
        {QStringLiteral("GL Foreign Bank Adjustment"), QStringLiteral("GL_BA")},
        {QStringLiteral("Customer Invoice"), QStringLiteral("AR_IV")},
        {QStringLiteral("Customer Payment"), QStringLiteral("AR_PM")},
        {QStringLiteral("Customer Debit Note"), QStringLiteral("AR_DN")},
        {QStringLiteral("Customer Credit Note"), QStringLiteral("AR_CN")},
        {QStringLiteral("Customer Refund"), QStringLiteral("AR_CF")},
        {QStringLiteral("Customer Contra"), QStringLiteral("AR_CT")},
        {QStringLiteral("Customer Deposit"), QStringLiteral("AR_DP")},
        {QStringLiteral("Supplier Invoice"), QStringLiteral("AP_PI")},
        {QStringLiteral("Supplier Payment"), QStringLiteral("AP_SP")},
        {QStringLiteral("Supplier Debit Note"), QStringLiteral("AP_SD")},
        {QStringLiteral("Supplier Credit Note"), QStringLiteral("AP_SC")},
        {QStringLiteral("Supplier Refund"), QStringLiteral("AP_SF")},
        {QStringLiteral("Supplier Contra"), QStringLiteral("AP_ST")},
        {QStringLiteral("Sales Quotation"), QStringLiteral("SL_QT")},
        {QStringLiteral("Sales Order"), QStringLiteral("SL_SO")},
        {QStringLiteral("Sales Delivery Order"), QStringLiteral("SL_DO")},
        {QStringLiteral("Sales Invoice"), QStringLiteral("SL_IV")},
        {QStringLiteral("Cash Sales"), QStringLiteral("SL_CS")},
        {QStringLiteral("Extra Delivery Order"), QStringLiteral("SL_ED")},
        {QStringLiteral("Sales Debit Note"), QStringLiteral("SL_DN")},
        {QStringLiteral("Sales Credit Note"), QStringLiteral("SL_CN")},
        {QStringLiteral("Sales Cancelled Note"), QStringLiteral("SL_CC")},
        {QStringLiteral("Purchase Request"), QStringLiteral("PH_PQ")},
        {QStringLiteral("Purchase Order"), QStringLiteral("PH_PO")},
        {QStringLiteral("Goods Received"), QStringLiteral("PH_GR")},
        {QStringLiteral("Purchase Invoice"), QStringLiteral("PH_PI")},
        {QStringLiteral("Cash Purchase"), QStringLiteral("PH_CP")},
        {QStringLiteral("Extra Goods Received"), QStringLiteral("PH_EG")},
        {QStringLiteral("Purchase Debit Note"), QStringLiteral("PH_SD")},
        {QStringLiteral("Purchase Returned"), QStringLiteral("PH_SC")},
        {QStringLiteral("Purchase Cancelled Note"), QStringLiteral("PH_PC")},
        {QStringLiteral("Stock Received"), QStringLiteral("ST_RC")},
        {QStringLiteral("Stock Issue"), QStringLiteral("ST_IS")},
        {QStringLiteral("Stock Transfer"), QStringLiteral("ST_XF")},
        {QStringLiteral("Stock Adjustment"), QStringLiteral("ST_AJ")},
        {QStringLiteral("BOM - Stock Item Assemble"), QStringLiteral("ST_AS")},
        {QStringLiteral("BOM - Stock Item Disassemble"), QStringLiteral("ST_DS")},
    };
    return types;
}

bool needsSupplierCode(const QString &code)
{
    // Only the first two letters count, in either case: "PH_GR" gives "PH" and needs the supplier
    // code, "AR_IV" gives "AR" and does not.
    const QString prefix = code.left(2).toUpper();
    return prefix == QLatin1String("AP") || prefix == QLatin1String("PH");
}

QString pattern(const QString &code)
{
    // A table name cannot be passed as a quoted value, so it goes through RequireIdentifier()
    // before it joins the text. The number's placeholder has to stay ahead of the supplier's,
    // because statement() fills them in that order.
    QString text = QStringLiteral("SELECT DOCKEY FROM ") + SqlText::RequireIdentifier(code) + QStringLiteral(" WHERE DOCNO=%s ");
    if (needsSupplierCode(code))
        text += QStringLiteral(" AND Code=%s");
    return text;
}

QString statement(const QString &code, const QString &docNo, const QString &supplierCode)
{
    QString text = pattern(code);
    // Replaced one at a time from the left, so a value holding "%s" stays as it is.
    const qsizetype first = text.indexOf(QLatin1String("%s"));
    // The 2 is the length of "%s".
    text.replace(first, 2, SqlText::QuotedStr(docNo));
    // The same test as in pattern(), so a second placeholder is looked for just when there is one.
    // The search starts behind the quoted number: with a number like A%s, its own "%s" is passed
    // over and the supplier code lands in the right place.
    if (needsSupplierCode(code)) {
        const qsizetype second = text.indexOf(QLatin1String("%s"), first + SqlText::QuotedStr(docNo).size());
        text.replace(second, 2, SqlText::QuotedStr(supplierCode));
    }
    return text;
}

std::vector<FieldDef> controlColumns()
{
    FieldDef checked;
    checked.name = kChecked;
    // One character holds the two values written here, "T" and "F".
    checked.size = 1;
    FieldDef status;
    status.name = kStatus;
    status.type = FieldType::Memo;
    FieldDef docKey;
    docKey.name = kDocKey;
    docKey.type = FieldType::Integer;
    return {checked, status, docKey};
}

void tickAll(MemTable &rows)
{
    // The control columns must be in the table already, since the index is used unchecked. A tick
    // alone deletes nothing: deleteRows() also wants a key in the row.
    const int checked = rows.fieldIndex(kChecked);
    rows.disableControls();
    for (int row = 0; row < rows.recordCount(); ++row)
        rows.setCell(row, checked, QStringLiteral("T"));
    rows.enableControls();
}

void requireColumns(const MemTable &rows, const QString &code)
{
    // fieldIndex() is negative for a missing column. verify() calls this first, so an unsuitable
    // file is refused before any statement runs.
    if (rows.fieldIndex(kDocNo) < 0)
        throw AppError(QStringLiteral("The file has no DocNo column: each row names its document by its number under DocNo."));
    if (needsSupplierCode(code) && rows.fieldIndex(kCode) < 0)
        throw AppError(QStringLiteral("The file has no Code column: supplier and purchase documents are found by number and supplier code."));
}

bool verify(KxServer &server, MemTable &rows, const QString &code, const std::function<void(const QString &)> &log,
            const RowStep &step)
{
    requireColumns(rows, code);
    // The pattern is logged once with its placeholders, ahead of the filled statement of each row.
    log(pattern(code));
    const int docNo = rows.fieldIndex(kDocNo);
    // May be negative, as requireColumns() asks for Code only with supplier and purchase types;
    // the look-up then passes an empty text that statement() does not use.
    const int supplier = rows.fieldIndex(kCode);
    const int checked = rows.fieldIndex(kChecked);
    const int status = rows.fieldIndex(kStatus);
    const int docKey = rows.fieldIndex(kDocKey);
    const int total = rows.recordCount();
    for (int row = 0; row < total; ++row) {
        // Asked before the row is touched, so a stop leaves the rows so far with their results and
        // the rest as they were.
        if (!step(row + 1, total))
            return false;
        const QString lSQL = statement(code, rows.cellText(row, docNo), supplier >= 0 ? rows.cellText(row, supplier) : QString());
        // CutValue() affects only the logged text; the full statement is what runs.
        log(CutValue(lSQL));
        MemTable lDataSet;
        DataPacket::read(lDataSet, server.DBManager().Execute(lSQL));
        // When several documents match, the key of the first record is taken. The tick is left as
        // it was, so a row unticked earlier stays unticked even when found.
        if (lDataSet.recordCount() > 0) {
            rows.setCell(row, status, QStringLiteral("Ok"));
            rows.setCell(row, docKey, lDataSet.cell(0, lDataSet.fieldIndex(QStringLiteral("Dockey"))));
        } else {
            rows.setCell(row, checked, QStringLiteral("F"));
            rows.setCell(row, status, QStringLiteral("Record Not Found"));
            // With the key cleared, ticking this row again cannot send the key of an earlier
            // look-up to deleteRows().
            rows.setCell(row, docKey, QVariant());
        }
    }
    // True means that the walk reached the end, not that every document was found; a table without
    // rows also gives true.
    return true;
}

bool deleteRows(KxServer &server, MemTable &rows, const DocType &type, const std::function<void(const QString &)> &progress,
                const RowStep &step)
{
    std::shared_ptr<KxBizObject> BizObject = server.BizObjects().Find(type.code);
    // Declared after the shared pointer and therefore destroyed before it, so the object still
    // exists when it is closed.
    CloseOnExit closing{*BizObject};
    const int docNo = rows.fieldIndex(kDocNo);
    const int checked = rows.fieldIndex(kChecked);
    const int status = rows.fieldIndex(kStatus);
    const int docKey = rows.fieldIndex(kDocKey);
    // Deleting a document changes only cells and removes no row, so the count and the row indexes
    // hold for the whole walk.
    const int total = rows.recordCount();
    for (int row = 0; row < total; ++row) {
        if (!step(row + 1, total))
            return false;
        // Reported before the row is tested, so skipped rows are announced too. The number serves
        // only this message, which is why a missing DocNo column is tolerated here.
        progress(QStringLiteral("Delete ") + type.text + QStringLiteral(" - ") + CutValue(docNo >= 0 ? rows.cellText(row, docNo) : QString()));
        const QString key = rows.cellText(row, docKey).trimmed();
        // Both are needed: verify() leaves a row it did not find without a key, and a row deleted
        // earlier has lost its key but still carries its tick.
        if (rows.cellText(row, checked) != QLatin1String("T") || key.isEmpty())
            continue;
        // The key has to be set before Open(), so that the object opens on this row's document and
        // Delete() acts on that one.
        BizObject->Params().Find(QStringLiteral("DocKey")).SetAsString(key);
        BizObject->Open();
        BizObject->Delete();
        // Reached only when Delete() did not throw, so after an error the rows marked "Deleted"
        // show how far the walk came.
        rows.setCell(row, status, QStringLiteral("Deleted"));
        rows.setCell(row, docKey, QVariant());
    }
    return true;
}

} // namespace BatchDeleteList
