/*
 * Loads the packet as a master with two detail sets, one for the lines and one for the knock-offs.
 */
#include "TCreditNoteKnockOffImportAction.h"

void TCreditNoteKnockOffImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    // Runs before any table is added, as the root version clears the list.
    TDocumentKnockOffImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
    DataSetList().addDetail(QStringLiteral("cdsDocDetail"), QStringLiteral("MainDataSet"), QStringLiteral("sdsDocDetail"));
    DataSetList().addDetail(QStringLiteral("cdsKnockOff"), QStringLiteral("MainDataSet"), QStringLiteral("sdsKnockOff"));
}
