/*
 * Both lists are filled at construction through Add; names match regardless of letter case, so
 * FROMDOCTYPE also bars FromDocType.
 */
#include "TKnockOffExcludeFields.h"

TKnockOffExcludeFields::TKnockOffExcludeFields(QObject *owner)
    : TNestedStringList(owner)
{
    Add(QStringLiteral("MainDataSet"), QStringLiteral("DocKey;GLTRANSID;FROMDOCTYPE;BouncedDate;UpdateCount;BANKACC"));
    Add(QStringLiteral("cdsDocDetail"), QStringLiteral("DocKey;DtlKey;Seq;FromDtlKey;Tax;TaxInclusive;TaxAmt"));
}
