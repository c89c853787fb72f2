/*
 * Prepares one master table for item matrix profiles, with no details.
 */
#include "TSTItemMatrixImportAction.h"

void TSTItemMatrixImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}
