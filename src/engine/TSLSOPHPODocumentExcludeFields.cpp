/*
 * Lists the deposit's D_ fields beside the master's own key and counter, so that the field copy
 * passes over them.
 */
#include "TSLSOPHPODocumentExcludeFields.h"

TSLSOPHPODocumentExcludeFields::TSLSOPHPODocumentExcludeFields(QObject *owner)
    : TNestedStringList(owner)
{
    Add(QStringLiteral("MainDataSet"), QStringLiteral("DocKey;UpdateCount;D_DocNo;D_PAYMENTMETHOD;D_CHEQUENUMBER;D_BANKCHARGE;D_AMOUNT"));
    Add(QStringLiteral("cdsDocDetail"), QStringLiteral("DtlKey;DocKey;FromDocType;FromDocKey;FromDtlKey;Tax;TaxInclusive;TaxAmt"));
}
