/*
 * Puts the packet's records into one master table, without details.
 */
#include "TTermsImportAction.h"

void TTermsImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}
