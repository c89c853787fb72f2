/*
 * Loads the packet as one master with branch and credit-control details, each tied to the master
 * by its nested sds column.
 */
#include "TACCompanyImportAction.h"

void TACCompanyImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
    DataSetList().addDetail(QStringLiteral("cdsBranch"), QStringLiteral("MainDataSet"), QStringLiteral("sdsBranch"));
    DataSetList().addDetail(QStringLiteral("cdsCreditControl"), QStringLiteral("MainDataSet"), QStringLiteral("sdsCreditControl"));
}
