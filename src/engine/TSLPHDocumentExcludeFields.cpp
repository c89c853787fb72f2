/*
 * Fills both lists at construction; the lines bar the three From fields that link them to a source
 * document.
 */
#include "TSLPHDocumentExcludeFields.h"

TSLPHDocumentExcludeFields::TSLPHDocumentExcludeFields(QObject *owner)
    : TNestedStringList(owner)
{
    Add(QStringLiteral("MainDataSet"), QStringLiteral("DocKey;UpdateCount"));
    Add(QStringLiteral("cdsDocDetail"), QStringLiteral("DtlKey;DocKey;FromDocType;FromDocKey;FromDtlKey;Tax;TaxInclusive;TaxAmt;Country"));
}
