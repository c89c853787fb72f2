/*
 * Routes both import modes to walks inherited from the base class: replacing a record goes through
 * EditWalk with the Code-parameter lookup and no tax step, while adding one goes through
 * CommonAppendMethod.
 */
#include "TEntryCodeImportAction.h"

void TEntryCodeImportAction::FillForEdit(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                                         const QString &ADataSetName, TNestedStringList *AExcludes)
{
    EditWalk(ABizObjectName, ABizObject, ADataSet, ADataSetName, AExcludes, KeyLookup::CodeParam, TaxStep::None);
}

void TEntryCodeImportAction::FillForAppend(const QString &ABizObjectName, KxBizObject &ABizObject,
                                           MemTable &ADataSet, const QString &ADataSetName,
                                           TNestedStringList *AExcludes)
{
    CommonAppendMethod(ABizObjectName, ABizObject, ADataSet, ADataSetName, AExcludes);
}
