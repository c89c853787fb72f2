/*
 * Feeds the whole packet into MainDataSet, the only table of this import.
 */
#include "TSTGroupImportAction.h"

void TSTGroupImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}
