/*
 * Registers one semicolon-separated list per table at construction; DocKey is barred from both
 * master and lines.
 */
#include "TInvocieDocumentExcludeFields.h"

TInvocieDocumentExcludeFields::TInvocieDocumentExcludeFields(QObject *owner)
    : TNestedStringList(owner)
{
    Add(QStringLiteral("MainDataSet"), QStringLiteral("DocKey;GLTRANSID;UpdateCount;Outstanding;PaymentAmt;FromDocType"));
    Add(QStringLiteral("cdsDocDetail"), QStringLiteral("DtlKey;DocKey"));
}
