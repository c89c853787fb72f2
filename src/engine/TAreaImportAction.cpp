/*
 * Gives the inherited walk a single master table to post.
 */
#include "TAreaImportAction.h"

void TAreaImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}
