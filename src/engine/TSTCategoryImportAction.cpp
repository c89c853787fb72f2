/*
 * Gives the stock category import its one local table, the master.
 */
#include "TSTCategoryImportAction.h"

void TSTCategoryImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}
