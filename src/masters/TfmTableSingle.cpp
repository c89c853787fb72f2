/*
 * Checks the rows of a sheet against Kestrix and posts each one as a record, a document or an
 * entry against a deposit, as the BizType decides. The constructor finds the kind once; verifyRow
 * and rowLookups switch on its check, while postRows picks one of three posting routines.
 * Verification leaves its results in control columns, the company code in _CoCode and a document
 * key in DocKey. Posting reads them back, so points, deposits, refunds and forfeits must be
 * verified first. The posting routines fill a PostRoutine with callbacks and hand it to
 * runPostLoop.
 */
#include "TfmTableSingle.h"

#include "CompanyLookup.h"
#include "HostQuery.h"
#include "ImportServices.h"
#include "SqlText.h"
#include "TextUtils.h"
#include "KxServer.h"

#include <QAction>
#include <QPushButton>

namespace {

const QString kCode = QStringLiteral("Code");
const QString kDocNo = QStringLiteral("DocNo");

// The reference columns of deposits and refunds: each names a code of a Kestrix table.
struct Reference
{
    const char *target;
    const char *table;
    const char *message;
};
// PMMETHOD stands here twice, since PAYMENTMETHOD and Account are different targets checked
// against the same table. checkReferenceCodes and rowLookups both walk this array, so a new entry
// takes effect in both.
const Reference kReferences[] = {
    {"Agent", "AGENT", "Invalid Agent Code"},
    {"Area", "AREA", "Invalid Area Code"},
    {"Project", "PROJECT", "Invalid Project Code"},
    {"PaymentProject", "PROJECT", "Invalid Payment Project Code"},
    {"PAYMENTMETHOD", "PMMETHOD", "Invalid Payment Method"},
    {"Account", "PMMETHOD", "Invalid Payment Method"},
};

} // namespace

ImportWindowSettings TfmTableSingle::windowSettings()
{
    ImportWindowSettings settings;
    settings.minimumSize = QSize(800, 480);
    settings.controlColumns = {
        controlColumn(QStringLiteral("Checked"), FieldType::String, 1),
        controlColumn(QStringLiteral("Status"), FieldType::Memo),
        controlColumn(QStringLiteral("Action"), FieldType::String, 2),
        controlColumn(QStringLiteral("_CoCode"), FieldType::WideString, 10),
        controlColumn(QStringLiteral("DocKey"), FieldType::Integer),
    };
    // DocKey is filled in by checkDeposit and checkCompanyAndDocument and read by
    // PostToAccDPRefund, so the column must exist although the user does not see it.
    settings.hiddenControlColumns = {QStringLiteral("DocKey")};
    settings.lookupColumns = {QStringLiteral("_CoCode"), QStringLiteral("DocKey")};
    settings.reverseSignSaysDone = false;
    settings.templateName = QStringLiteral("%1.xml");
    settings.mustMap = SingleTableKinds::mustMap();
    settings.verifyScope = ImportWindowSettings::VerifyScope::EveryRow;
    settings.postStart = ImportWindowSettings::PostStart::FromValue;
    settings.failedSave = ImportWindowSettings::FailedSave::StopOrLog;
    settings.hasAutoReplace = true;
    return settings;
}

TfmTableSingle::TfmTableSingle(ImportHost &host, QWidget *parent)
    : TfmImportWindow(host, windowSettings(), parent)
{
    setObjectName(QStringLiteral("TfmTableSingle"));
    m_kind = SingleTableKinds::find(host.lBizType());
    lsBizType = SingleTableKinds::lsBizType(host.lBizType());
    lBizMaster = SingleTableKinds::lBizMaster(host.lBizType());
    // Must come last and from this constructor: a virtual call made while the base constructor
    // runs would not reach the overrides below, and those that switch on m_kind need it filled in.
    FormCreate();
}

bool TfmTableSingle::isKind(const char *bizType) const
{
    return lBizType.compare(QLatin1String(bizType), Qt::CaseInsensitive) == 0;
}

QString TfmTableSingle::hostDataSetName() const
{
    return SingleTableKinds::hostDataSet(lBizType);
}

bool TfmTableSingle::IsExclude(const QString &fieldName) const
{
    return SingleTableKinds::IsExclude(lBizType, fieldName);
}

QVariant TfmTableSingle::GetDefaultValue(const QString &fieldName) const
{
    return SingleTableKinds::GetDefaultValue(lBizType, fieldName);
}

bool TfmTableSingle::controlColumnShown(const QString &name) const
{
    // These are the three types that postRows sends to PostToAccPointDP, the routine that reads
    // _CoCode.
    if (name == QLatin1String("_CoCode"))
        return isKind("Sales.Points.OPF") || isKind("AR_DP") || isKind("AP_SI");
    return true;
}

void TfmTableSingle::afterCreate()
{
    // A refund or forfeit always makes a new entry against its deposit: nothing to replace.
    if (SingleTableKinds::isRefundOrForfeit(lBizType)) {
        edAutoReplace->setChecked(false);
        edAutoReplace->setEnabled(false);
        cxBtnPost->setText(postCaption(false));
    }
}

// --- verification ----------------------------------------------------------------------------

void TfmTableSingle::verifyRow(RowCheck &check)
{
    using Check = SingleTableKind::Check;
    // For Tariff, Shipper and Plain a hit of VerifyRecord means a duplicate, whereas for company
    // and reference codes a hit means the code is valid. Plain passes lBizType itself as the
    // table, so for such a kind the BizType must be a name that VerifyRecord knows.
    switch (m_kind.check) {
    case Check::Tariff:
        if (host.services().VerifyRecord(QStringLiteral("Tariff"), kCode, QString(), mappedCell(kCode))) {
            check.messages << QStringLiteral("Duplicate Tariff Code - ") + CutValue(mappedCell(kCode));
            check.isDup = true;
        }
        break;
    case Check::Shipper:
        if (host.services().VerifyRecord(QStringLiteral("Shipper"), kCode, QString(), mappedCell(kCode))) {
            check.messages << QStringLiteral("Duplicate Shipper Code - ") + CutValue(mappedCell(kCode));
            check.isDup = true;
        }
        break;
    case Check::Plain:
        if (host.services().VerifyRecord(lBizType, kCode, QString(), mappedCell(kCode))) {
            check.messages << QStringLiteral("Duplicate Code - ") + CutValue(mappedCell(kCode));
            check.isDup = true;
        }
        break;
    case Check::Point:
    case Check::Deposit:
        checkCompanyAndDocument(check);
        if (m_kind.check == Check::Deposit)
            checkReferenceCodes(check);
        break;
    // Here the document number must already exist, the reverse of the kinds above: it names the
    // deposit the refund draws on.
    case Check::Refund:
        checkDeposit(check);
        checkReferenceCodes(check);
        break;
    case Check::Forfeit:
        checkDeposit(check);
        break;
    }
}

// Lists table, key column and mapped target of lookups that verifyRow makes, and has to be kept in
// step with it. A deposit yields seven entries, GL_CB by DocNo plus the six of kReferences; a
// forfeit yields one. The company code and DEPOSITACCOUNT are not listed: one is translated before
// its lookup, the other needs an extra condition.
QList<TfmImportWindow::RowLookup> TfmTableSingle::rowLookups() const
{
    using Check = SingleTableKind::Check;
    QList<RowLookup> lookups;
    switch (m_kind.check) {
    case Check::Tariff:
        return {{QStringLiteral("Tariff"), kCode, kCode}};
    case Check::Shipper:
        return {{QStringLiteral("Shipper"), kCode, kCode}};
    case Check::Plain:
        return {{lBizType, kCode, kCode}};
    case Check::Point:
    case Check::Deposit:
        lookups << RowLookup{m_kind.check == Check::Point ? QStringLiteral("SL_PT") : QStringLiteral("GL_CB"), kDocNo, kDocNo};
        break;
    case Check::Refund:
    case Check::Forfeit:
        lookups << RowLookup{depositTable(), kDocNo, kDocNo};
        break;
    }
    if (m_kind.check == Check::Deposit || m_kind.check == Check::Refund) {
        for (const Reference &reference : kReferences)
            lookups << RowLookup{QLatin1String(reference.table), kCode, QLatin1String(reference.target)};
    }
    return lookups;
}

QString TfmTableSingle::fileKeyTarget() const
{
    using Check = SingleTableKind::Check;
    switch (m_kind.check) {
    case Check::Tariff:
    case Check::Shipper:
    case Check::Plain:
        return kCode;
    case Check::Point:
    case Check::Deposit:
        return kDocNo;
    case Check::Refund:
    case Check::Forfeit:
        // Many refunds and forfeits draw on the same deposit.
        break;
    }
    return {};
}

QString TfmTableSingle::valueDataSet() const
{
    using Check = SingleTableKind::Check;
    // Refunds and forfeits write a fixed set of fields of their own, not the mapping list.
    if (m_kind.check == Check::Refund || m_kind.check == Check::Forfeit)
        return {};
    // The name has to agree with routine.dataSet in PostToAcc and PostToAccPointDP, which repeat
    // this choice.
    if (lBizType.startsWith(QLatin1String("MISC."), Qt::CaseInsensitive) || isKind("Sales.Points.OPF"))
        return QStringLiteral("Main");
    return QStringLiteral("MainDataSet");
}

QString TfmTableSingle::depositTable() const
{
    return lBizType.startsWith(QLatin1String("AR"), Qt::CaseInsensitive) ? QStringLiteral("AR_DP") : QStringLiteral("AP_SI");
}

// Runs two independent checks, so one row can report both a wrong company and a duplicate number.
// GetCompanyCode first turns the Code cell into a company code, and that result, not the cell, is
// looked up among suppliers or customers.
void TfmTableSingle::checkCompanyAndDocument(RowCheck &check)
{
    const bool supplier = isKind("AP_SI");
    const QString key = mappedCell(kCode);
    const QString code = CompanyLookup::GetCompanyCode(*ComServer, host.lBuildNo(), lBizMaster, key);
    if (host.services().VerifyRecord(supplier ? QStringLiteral("AP_Supplier") : QStringLiteral("AR_Customer"), kCode, QString(), code)) {
        // Stored only after the code was found; PostToAccPointDP later writes this value into the
        // Code field.
        setCurrentRowValue(QStringLiteral("_CoCode"), code);
    } else {
        check.messages << (supplier ? QStringLiteral("Invalid Supplier Code") : QStringLiteral("Invalid Customer Code"))
                              + QStringLiteral(" - ") + CutValue(key);
        check.isInvalidCode = true;
    }
    const QString table = m_kind.check == SingleTableKind::Check::Point ? QStringLiteral("SL_PT") : QStringLiteral("GL_CB");
    const QString docNo = mappedCell(kDocNo);
    if (host.services().VerifyRecord(table, kDocNo, QString(), docNo)) {
        const QString docKey = HostQuery::FindExistingDocKey(*ComServer, table, docNo);
        setCurrentRowValue(QStringLiteral("DocKey"), docKey.isEmpty() ? QVariant() : QVariant(docKey.toLongLong()));
        check.messages << QStringLiteral("Duplicate Doc No. - ") + CutValue(docNo);
        check.isDup = true;
    }
}

// Looks for the deposit by number and keeps its key in DocKey, from where PostToAccDPRefund copies
// it into the new entry. A number that is not found adds a message instead.
void TfmTableSingle::checkDeposit(RowCheck &check)
{
    const QString table = depositTable();
    const QString docNo = mappedCell(kDocNo);
    if (host.services().VerifyRecord(table, kDocNo, QString(), docNo)) {
        const QString docKey = HostQuery::FindExistingDocKey(*ComServer, table, docNo);
        setCurrentRowValue(QStringLiteral("DocKey"), docKey.isEmpty() ? QVariant() : QVariant(docKey.toLongLong()));
    } else {
        check.messages << QStringLiteral("Document Not found Doc No. - ") + CutValue(docNo);
    }
}

void TfmTableSingle::checkReferenceCodes(RowCheck &check)
{
    for (const Reference &reference : kReferences) {
        const QString target = QLatin1String(reference.target);
        // An unmapped reference is optional and skipped. Once a column is mapped, its cell is
        // looked up even when blank.
        if (mappedColumn(target).trimmed().isEmpty())
            continue;
        if (!host.services().VerifyRecord(QLatin1String(reference.table), kCode, QString(), mappedCell(target))) {
            check.messages << QLatin1String(reference.message);
            check.isInvalidCode = true;
        }
    }
    // This account stands outside kReferences because finding the code is not enough: the GL_ACC
    // row must also have the special account type DP. The cell becomes part of the condition text,
    // hence QuotedStr.
    const QString account = QStringLiteral("DEPOSITACCOUNT");
    if (!mappedColumn(account).trimmed().isEmpty()) {
        const QString cell = mappedCell(account);
        if (!host.services().VerifyRecord(QStringLiteral("GL_ACC"), kCode,
                               QStringLiteral("SPECIALACCTYPE ='DP' AND Code=") + SqlText::QuotedStr(cell), cell)) {
            check.messages << QStringLiteral("Invalid Deposit Account");
            check.isInvalidCode = true;
        }
    }
}

// --- posting ---------------------------------------------------------------------------------

void TfmTableSingle::postRows()
{
    // isKind compares the whole name, so a longer type that merely begins with AR_DP falls through
    // to the refund test.
    if (isKind("Sales.Points.OPF") || isKind("AR_DP") || isKind("AP_SI"))
        PostToAccPointDP();
    else if (SingleTableKinds::isRefundOrForfeit(lBizType))
        PostToAccDPRefund();
    else
        PostToAcc();
}

void TfmTableSingle::PostToAcc()
{
    const QList<MappingRow> rows = mappingRows();
    // For ST_ITEM_MATRIX writeField gets false as its second argument; for the other types it gets
    // true.
    const bool unchanged = isKind("ST_ITEM_MATRIX");
    PostRoutine routine;
    routine.dataSet = lBizType.startsWith(QLatin1String("MISC."), Qt::CaseInsensitive) ? QStringLiteral("Main") : QStringLiteral("MainDataSet");
    routine.keyTarget = kCode;
    routine.begin = [this] {
        // RR marks a row that replaces its record: the CODE parameter has to be set before Open,
        // which loads that record, and Edit follows on the loaded data. Any other Action starts a
        // new record.
        if (cdsData.asString(QStringLiteral("Action")) == QLatin1String("RR")) {
            BizObject->Params().Find(QStringLiteral("CODE")).SetValue(mappedCell(kCode).trimmed());
            BizObject->Open();
            BizObject->Edit();
        } else {
            BizObject->New();
        }
    };
    routine.writeFields = [this, rows, unchanged] {
        for (const MappingRow &row : rows)
            writeField(row, !unchanged);
    };
    runPostLoop(routine);
}

void TfmTableSingle::PostToAccPointDP()
{
    const QList<MappingRow> rows = mappingRows();
    PostRoutine routine;
    routine.dataSet = isKind("Sales.Points.OPF") ? QStringLiteral("Main") : QStringLiteral("MainDataSet");
    routine.keyTarget = kDocNo;
    routine.begin = [this] {
        if (cdsData.asString(QStringLiteral("Action")) == QLatin1String("RR")) {
            // The document is opened by its key, so FindKeyByRef first turns the number into one.
            const QVariant key = BizObject->FindKeyByRef(kDocNo, mappedCell(kDocNo).trimmed());
            BizObject->Params().Find(QStringLiteral("Dockey")).SetValue(key.isValid() ? key.toString() : QString());
            BizObject->Open();
            BizObject->Edit();
        } else {
            BizObject->New();
        }
    };
    routine.writeFields = [this, rows] {
        for (const MappingRow &row : rows) {
            // The Code cell is not written as it stands, since it may differ from the final
            // company code. If GetCompanyCode turned a cell X into C1 during verification, _CoCode
            // holds C1 and C1 goes into the field.
            if (row.target.compare(kCode, Qt::CaseInsensitive) != 0) {
                writeField(row, true);
                continue;
            }
            if (row.mapped.trimmed().isEmpty() && row.defaultValue.trimmed().isEmpty())
                continue;
            lMainDataset->FindField(row.target).SetAsString(cdsData.asString(QStringLiteral("_CoCode")).trimmed());
        }
    };
    runPostLoop(routine);
}

// Writes one field by precedence: mapped cell, then default value. A cell of " 50 " writes 50; a
// blank cell with default 10 writes 10; with neither column nor default the field is not touched.
void TfmTableSingle::AssignRefundField(const QString &targetField)
{
    const QString column = host.services().GetMapField(cdsTarget, targetField);
    const QString preset = host.services().GetMapDefaultValue(cdsTarget, targetField);
    if (column.trimmed().isEmpty() && preset.trimmed().isEmpty())
        return;
    KxField &field = lMainDataset->FindField(targetField);
    if (!column.trimmed().isEmpty()) {
        const QString cell = cdsData.fieldByName(column.trimmed()).asString().trimmed();
        if (!cell.isEmpty()) {
            field.SetAsString(cell);
            return;
        }
    }
    writeValue(field, targetField, preset.trimmed());
}

void TfmTableSingle::PostToAccDPRefund()
{
    PostRoutine routine;
    routine.dataSet = QStringLiteral("MainDataSet");
    routine.keyTarget = kDocNo;
    routine.begin = [this] { BizObject->New(); };
    routine.writeFields = [this] {
        // Links the entry to its deposit with the key that checkDeposit found, so verification
        // must come before posting.
        lMainDataset->FindField(QStringLiteral("DocKey")).SetAsString(cdsData.asString(QStringLiteral("DocKey")));
        static const char *const fields[] = {"Account", "DocDate", "PostDate", "Description", "CHEQUENUMBER",
                                             "Project", "PaymentProject", "BankCharge", "Amount", "PaymentAmount"};
        for (const char *name : fields)
            AssignRefundField(QLatin1String(name));
    };
    runPostLoop(routine);
}
