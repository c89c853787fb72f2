/*
 * Reads stock locations into one master table with no detail sets.
 */
#include "TSTLocationImportAction.h"

void TSTLocationImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}
