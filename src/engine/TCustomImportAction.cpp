/*
 * Carries an XML packet through local tables into a business object. Insert and Edit first call
 * PrepareDataSets, then hand the main table to the descendant's virtual fill, which can run a walk
 * such as AppendWalk or EditWalk. A walk goes row by row: it opens or creates the host row,
 * CopyFields writes the columns, ApplyTaxStep adds the tax values and the row is posted.
 * CopyFields calls the fill again for a nested detail set, so details are finished before the
 * master is saved. Verify and VerifyGLCB only query Kestrix.
 */
#include "TCustomImportAction.h"

#include "AppError.h"
#include "DataPacket.h"

#include <QtMath>

namespace {

const QString kMainDataSet = QStringLiteral("MainDataSet");

// Kestrix keeps amounts as currency: four decimals.
QVariant asCurrency(const Field &field)
{
    // 12.34567 is scaled to 123456.7, rounded to 123457 and scaled back to 12.3457.
    return qRound64(field.asFloat() * 10000.0) / 10000.0;
}

bool isKeyNull(const QVariant &key)
{
    return !key.isValid() || key.isNull();
}

} // namespace

// AComServer is used at once and kept as a plain pointer, so it must not be null and has to
// outlive the action.
TCustomImportAction::TCustomImportAction(QObject *AOwner, KxServer *AComServer, const QString &ABizObject,
                                         const QString &AKeyField, ExcludeFieldClass AExcludeFieldClass)
    : QObject(AOwner)
    , FKeyField(AKeyField)
    , FComServer(AComServer)
{
    FBizObject = AComServer->BizObjects().Find(ABizObject);
    // Owned by the owner, as the action is; an action without owner keeps its list itself.
    if (AExcludeFieldClass)
        FExcludeFields = AExcludeFieldClass(AOwner ? AOwner : static_cast<QObject *>(this));
}

TCustomImportAction::~TCustomImportAction() = default;

// Drops the tables of the previous packet. An override calls this before it adds its own; called
// afterwards, it would throw the new tables away.
void TCustomImportAction::PrepareDataSets(const QByteArray &)
{
    FDataSetList.clear();
}

void TCustomImportAction::Insert(const QByteArray &AXMLData)
{
    PrepareDataSets(AXMLData);
    // Without a main table there is nothing to post and the call ends quietly.
    if (!FDataSetList.contains(kMainDataSet))
        return;
    FillForAppend(FBizObject->Name(), *FBizObject, FDataSetList.table(kMainDataSet), kMainDataSet, FExcludeFields);
}

void TCustomImportAction::Edit(const QByteArray &AXMLData)
{
    FBizObject->Close();
    PrepareDataSets(AXMLData);
    if (!FDataSetList.contains(kMainDataSet))
        return;
    FillForEdit(FBizObject->Name(), *FBizObject, FDataSetList.table(kMainDataSet), kMainDataSet, FExcludeFields);
}

// Looks at the first row only; an empty packet or a null key gives false before Kestrix is asked.
bool TCustomImportAction::Verify(const QByteArray &AXMLData)
{
    MemTable table;
    DataPacket::read(table, AXMLData);
    table.first();
    if (table.isEmpty())
        return false;
    const Field key = table.fieldByName(FKeyField);
    if (key.isNull())
        return false;
    return RecordExists(*FBizObject, FKeyField, key.asString());
}

bool TCustomImportAction::RecordExists(KxBizObject &ABizObject, const QString &field, const QString &value)
{
    // A value A'1 gives the filter Code='A''1'. The field name goes in unquoted, so callers pass a
    // plain column name.
    const QString filter = QStringLiteral("%1=%2").arg(field, QuotedSql(value));
    MemTable found;
    DataPacket::read(found, ABizObject.Select(field, filter, field, QStringLiteral("SX"), QStringLiteral(","), QString()));
    return found.recordCount() > 0;
}

bool TCustomImportAction::VerifyGLCB(const QByteArray &AXMLData)
{
    MemTable table;
    DataPacket::read(table, AXMLData);
    table.first();
    const QString docNo = table.isEmpty() ? QString() : table.fieldByName(QStringLiteral("DocNo")).asString();
    const QString docType = table.isEmpty() ? QString() : table.fieldByName(QStringLiteral("DocType")).asString();
    // A blank number, as from an empty packet, is answered without a query.
    if (docNo.trimmed().isEmpty())
        return false;
    // Both values go into one arg call: chained calls would put the type into a document number
    // that contains %2.
    const QString sql = QStringLiteral("SELECT DocNO FROM GL_CB WHERE DocNo=%1 AND DocType=%2")
                            .arg(QuotedSql(docNo), QuotedSql(docType));
    DataPacket::read(table, FComServer->DBManager().Execute(sql));
    return table.recordCount() > 0;
}

void TCustomImportAction::CommonAppendMethod(const QString &ABizObjectName, KxBizObject &ABizObject,
                                             MemTable &ADataSet, const QString &ADataSetName,
                                             TNestedStringList *AExcludes)
{
    AppendWalk(ABizObjectName, ABizObject, ADataSet, ADataSetName, AExcludes, TaxStep::Document);
}

void TCustomImportAction::AppendWalk(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                                     const QString &ADataSetName, TNestedStringList *AExcludes, TaxStep tax)
{
    const Host host = FindHost(ABizObject, ADataSetName, AExcludes);
    // Removes rows the new record may already carry, so that the packet's rows are the only ones.
    if (!host.isMaster)
        DeleteAllRows(host.dataSet);
    for (ADataSet.first(); !ADataSet.eof(); ADataSet.next()) {
        if (host.isMaster) {
            // Clears what the previous master row left before New.
            if (host.dataSet.Active())
                host.dataSet.EmptyDataSet();
            ABizObject.New();
        } else {
            host.dataSet.Append();
        }
        CopyFields(ABizObjectName, ABizObject, ADataSet, ADataSetName, AExcludes, host, Direction::Append);
        ApplyTaxStep(ADataSet, host.dataSet, tax);
        // By now CopyFields has walked the nested sets, so one Save stores the record with its
        // details.
        if (host.isMaster)
            ABizObject.Save();
        else
            host.dataSet.Post();
    }
}

void TCustomImportAction::EditWalk(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                                   const QString &ADataSetName, TNestedStringList *AExcludes, KeyLookup key,
                                   TaxStep tax)
{
    const Host host = FindHost(ABizObject, ADataSetName, AExcludes);
    // Lines are replaced as a whole, not matched one by one: three old and two new leave two.
    if (!host.isMaster && host.dataSet.Active())
        DeleteAllRows(host.dataSet);
    for (ADataSet.first(); !ADataSet.eof(); ADataSet.next()) {
        if (host.isMaster)
            OpenForEdit(ABizObject, ADataSet, key);
        else
            host.dataSet.Append();
        CopyFields(ABizObjectName, ABizObject, ADataSet, ADataSetName, AExcludes, host, Direction::Edit);
        ApplyTaxStep(ADataSet, host.dataSet, tax);
        if (host.isMaster)
            ABizObject.Save();
        else
            host.dataSet.Post();
    }
}

// The host is judged by the name Kestrix reports, ignoring case, and isMaster then chooses between
// Save and Post in the walks.
TCustomImportAction::Host TCustomImportAction::FindHost(KxBizObject &ABizObject, const QString &ADataSetName,
                                                        TNestedStringList *AExcludes) const
{
    KxDataSet &dataSet = ABizObject.DataSets().Find(ADataSetName);
    const QString name = dataSet.Name();
    return Host{dataSet, AExcludes ? AExcludes->Find(name) : nullptr,
                name.compare(kMainDataSet, Qt::CaseInsensitive) == 0};
}

void TCustomImportAction::CopyFields(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                                     const QString &ADataSetName, TNestedStringList *AExcludes, const Host &host,
                                     Direction direction, bool writeCode)
{
    const QString link = FDataSetList.linkField(ADataSetName);
    for (int i = 0; i < ADataSet.fieldCount(); ++i) {
        const FieldDef &def = ADataSet.fieldDef(i);
        if (def.type == FieldType::DataSet) {
            // The packet column sdsDocDetail becomes the local table name cdsDocDetail; a set that
            // was not prepared is passed over.
            const QString detailName = QLatin1Char('c') + def.name.mid(1);
            if (!FDataSetList.contains(detailName))
                continue;
            // The current row is posted before its details are walked, then reopened, because
            // later columns and the tax step still write to it.
            host.dataSet.Post();
            host.dataSet.Edit();
            MemTable &detail = FDataSetList.table(detailName);
            if (direction == Direction::Append)
                FillForAppend(ABizObjectName, ABizObject, detail, detailName, AExcludes);
            else
                FillForEdit(ABizObjectName, ABizObject, detail, detailName, AExcludes);
            continue;
        }
        if (host.dataSet.IsStateBrowse())
            host.dataSet.Edit();
        if (host.skip && host.skip->contains(def.name, Qt::CaseInsensitive))
            continue;
        if (!writeCode && def.name.compare(QLatin1String("CODE"), Qt::CaseInsensitive) == 0)
            continue;
        if (!link.isEmpty() && def.name.compare(link, Qt::CaseInsensitive) == 0)
            continue;
        KxField &target = host.dataSet.FindField(def.name);
        const Field source = ADataSet.field(i);
        // Big decimals and blobs travel as text; a null takes the other branch, so it is handed
        // over as a null value and not as text.
        if ((def.type == FieldType::FMTBcd || isBlobType(def.type)) && !source.isNull())
            target.SetAsString(source.asString());
        else
            target.SetValue(source.value());
    }
}

void TCustomImportAction::ApplyTaxStep(MemTable &ADataSet, KxDataSet &host, TaxStep tax) const
{
    // A table without the column leaves here, so the walks can call this for master and detail
    // rows alike.
    if (tax == TaxStep::None || ADataSet.fieldIndex(QStringLiteral("TAXINCLUSIVE")) < 0)
        return;
    host.FindField(QStringLiteral("Tax")).SetValue(ADataSet.fieldByName(QStringLiteral("Tax")).value());
    host.FindField(QStringLiteral("TaxInclusive")).SetValue(0);
    // The amounts go in while the line is still tax-exclusive, so that setting the flag last
    // lets Kestrix split them the way the packet meant.
    if (tax == TaxStep::Journal) {
        const QVariant dr = asCurrency(ADataSet.fieldByName(QStringLiteral("DR")));
        const QVariant cr = asCurrency(ADataSet.fieldByName(QStringLiteral("CR")));
        host.FindField(QStringLiteral("DR")).SetValue(dr);
        host.FindField(QStringLiteral("CR")).SetValue(cr);
        host.FindField(QStringLiteral("LOCALDR")).SetValue(dr);
        host.FindField(QStringLiteral("LOCALCR")).SetValue(cr);
        host.FindField(QStringLiteral("LOCALTAXAMT"))
            .SetValue(asCurrency(ADataSet.fieldByName(QStringLiteral("LOCALTAXAMT"))));
    } else {
        host.FindField(QStringLiteral("Amount")).SetValue(asCurrency(ADataSet.fieldByName(QStringLiteral("Amount"))));
        host.FindField(QStringLiteral("TaxAmt")).SetValue(asCurrency(ADataSet.fieldByName(QStringLiteral("TaxAmt"))));
    }
    // Controls are switched back on even when the assignment throws; the exception then goes on to
    // the caller.
    host.DisableControls();
    try {
        host.FindField(QStringLiteral("TAXINCLUSIVE"))
            .SetValue(ADataSet.fieldByName(QStringLiteral("TaxInclusive")).value());
    } catch (...) {
        host.EnableControls();
        throw;
    }
    host.EnableControls();
}

void TCustomImportAction::OpenForEdit(KxBizObject &ABizObject, MemTable &master, KeyLookup key) const
{
    if (ABizObject.State() != KxBizObject::Closed)
        ABizObject.Close();
    const QString keyName = key == KeyLookup::DocNoRef ? QStringLiteral("DocNo") : QStringLiteral("Code");
    const QString value = master.fieldByName(keyName).asString();
    const AppError notFound(QStringLiteral("The record to replace was not found: %1 %2 \"%3\".")
                                .arg(ABizObject.Name(), keyName, value));
    // Here Code itself is the parameter, so no lookup returns a key to test and existence is
    // checked separately.
    if (key == KeyLookup::CodeParam) {
        if (!RecordExists(ABizObject, keyName, value))
            throw notFound;
        ABizObject.Params().Find(QStringLiteral("Code")).SetValue(value);
        ABizObject.Open();
    } else {
        // Translates the visible number or code into the key that the DocKey parameter takes.
        const QVariant found = ABizObject.FindKeyByRef(keyName, value);
        if (isKeyNull(found))
            throw notFound;
        ABizObject.Params().Find(QStringLiteral("DocKey")).SetValue(found.toString());
        ABizObject.Open();
    }
    ABizObject.Edit();
}

// The count is read again after each Delete and there is no Next: three rows give 3, 2, 1, 0.
void TCustomImportAction::DeleteAllRows(KxDataSet &dataSet)
{
    dataSet.First();
    while (dataSet.RecordCount() > 0)
        dataSet.Delete();
}

// Doubles inner quotes and adds the outer ones, so callers must not quote again; O'N becomes
// 'O''N' and an empty text becomes ''.
QString TCustomImportAction::QuotedSql(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}
