/*
 * Posts documents that knock off others. Both fills go through KnockOffWalk, which differs from
 * the base walks in its treatment of cdsKnockOff: rows of that set are neither appended nor
 * deleted, since MatchKnockOff looks for a row already in the set and fills in the amount. Other
 * sets are copied by CopyFields, which comes back into the fills for nested ones.
 */
#include "TDocumentKnockOffImportAction.h"

namespace {

bool isNamed(const KxDataSet &dataSet, const char *name)
{
    return dataSet.Name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

void TDocumentKnockOffImportAction::FillForEdit(const QString &ABizObjectName, KxBizObject &ABizObject,
                                                MemTable &ADataSet, const QString &ADataSetName,
                                                TNestedStringList *AExcludes)
{
    KnockOffWalk(ABizObjectName, ABizObject, ADataSet, ADataSetName, AExcludes, Direction::Edit);
}

void TDocumentKnockOffImportAction::FillForAppend(const QString &ABizObjectName, KxBizObject &ABizObject,
                                                  MemTable &ADataSet, const QString &ADataSetName,
                                                  TNestedStringList *AExcludes)
{
    KnockOffWalk(ABizObjectName, ABizObject, ADataSet, ADataSetName, AExcludes, Direction::Append);
}

void TDocumentKnockOffImportAction::KnockOffWalk(const QString &ABizObjectName, KxBizObject &ABizObject,
                                                 MemTable &ADataSet, const QString &ADataSetName,
                                                 TNestedStringList *AExcludes, Direction direction)
{
    const Host host = FindHost(ABizObject, ADataSetName, AExcludes);
    const bool knockOff = isNamed(host.dataSet, "cdsKnockOff");
    const bool editing = direction == Direction::Edit;
    // Replacing a document replaces its lines; appending the packet's lines to the old ones
    // would leave every line twice.
    if (editing && !host.isMaster && !knockOff && host.dataSet.Active())
        DeleteAllRows(host.dataSet);
    for (ADataSet.first(); !ADataSet.eof(); ADataSet.next()) {
        if (host.isMaster) {
            if (editing) {
                // Each master row reopens the object by its own DocNo; an unknown number raises
                // and ends the walk before later rows.
                OpenForEdit(ABizObject, ADataSet, KeyLookup::DocNoRef);
            } else {
                if (host.dataSet.Active())
                    host.dataSet.EmptyDataSet();
                ABizObject.New();
            }
        } else if (!knockOff) {
            host.dataSet.Append();
        }
        // While editing, writeCode is false, so CODE keeps the value Kestrix holds.
        if (knockOff)
            MatchKnockOff(ADataSet, host.dataSet);
        else
            CopyFields(ABizObjectName, ABizObject, ADataSet, ADataSetName, AExcludes, host, direction, !editing);
        ApplyTaxStep(ADataSet, host.dataSet, TaxStep::Document);
        if (editing && isNamed(host.dataSet, "cdsDocDetail"))
            host.dataSet.Post();
        // Save comes last: the nested detail and knock-off sets were handled inside CopyFields.
        if (host.isMaster)
            ABizObject.Save();
    }
}

// Works on the local table's current row. Type and number are matched together, so an equal number
// under another type is not taken for the same document.
void TDocumentKnockOffImportAction::MatchKnockOff(MemTable &local, KxDataSet &knockOff)
{
    KxVariantArray key = ComServer()->CreateOleVariantArray(2);
    key.SetItem(0, local.fieldByName(QStringLiteral("DocType")).asString());
    key.SetItem(1, local.fieldByName(QStringLiteral("DocNo")).asString());
    // A document that the set does not list is passed over silently, without an error or a new
    // row.
    if (!knockOff.Locate(QStringLiteral("DocType;DocNo"), key.AsOleVariant(), false, false))
        return;
    knockOff.Edit();
    // An empty amount is written as 0, so an earlier amount on the row does not survive.
    const QString amount = local.fieldByName(QStringLiteral("KOAmt")).asString();
    knockOff.FindField(QStringLiteral("KOAmt")).SetAsString(amount.isEmpty() ? QStringLiteral("0") : amount);
    knockOff.FindField(QStringLiteral("KnockOff")).SetAsString(local.fieldByName(QStringLiteral("KnockOff")).asString());
    // An empty date stays empty rather than becoming the zero date of the calendar.
    const Field postDate = local.fieldByName(QStringLiteral("GainLossPostDate"));
    KxField &target = knockOff.FindField(QStringLiteral("GainLossPostDate"));
    if (postDate.isNull())
        target.SetValue(QVariant());
    else
        target.SetAsDateTime(postDate.asDateTime());
    knockOff.Post();
}
