/*
 * Loads the packet as one master table with no details.
 */
#include "TAgentImportAction.h"

void TAgentImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}
