/*
 * Sets up MainDataSet alone; price tags are imported without detail tables.
 */
#include "TSTPriceTagImportAction.h"

void TSTPriceTagImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}
