/*
 * Lists, per data set and separated by semicolons, the columns that CopyFields leaves unwritten.
 */
#include "TDocumentExcludeFields.h"

TDocumentExcludeFields::TDocumentExcludeFields(QObject *owner)
    : TNestedStringList(owner)
{
    Add(QStringLiteral("MainDataSet"), QStringLiteral("DocKey;GLTRANSID;UpdateCount"));
    Add(QStringLiteral("cdsDocDetail"), QStringLiteral("DtlKey;DocKey;Tax;TaxInclusive;TaxAmt"));
}
