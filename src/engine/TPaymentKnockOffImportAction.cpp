/*
 * Adds a master and its knock-off rows to the local tables; edit and append come from the
 * knock-off base class.
 */
#include "TPaymentKnockOffImportAction.h"

void TPaymentKnockOffImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TDocumentKnockOffImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
    DataSetList().addDetail(QStringLiteral("cdsKnockOff"), QStringLiteral("MainDataSet"), QStringLiteral("sdsKnockOff"));
}
