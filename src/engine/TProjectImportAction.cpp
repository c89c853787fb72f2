/*
 * Loads the packet into a single master table, without any details.
 */
#include "TProjectImportAction.h"

void TProjectImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}
