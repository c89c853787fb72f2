/*
 * Prepares the master table alone, so no detail set is walked.
 */
#include "TCurrencyImportAction.h"

void TCurrencyImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}
