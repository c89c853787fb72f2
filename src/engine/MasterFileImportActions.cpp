/*
 * Loads the packet for the single-table master files. Each override runs the inherited preparation
 * first and then adds the packet as one master named "MainDataSet", with no addDetail() call, so
 * nested sets get no entry of their own. The ten bodies are the same, so a change to the shared
 * steps has to be made in each of them.
 */
#include "MasterFileImportActions.h"

void TAgentImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}

void TAreaImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    // An unreadable packet raises AppError here, after the inherited preparation has already run.
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}

void TTermsImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}

void TCurrencyImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}

void TProjectImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}

void TSTPriceTagImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}

void TSTLocationImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}

void TSTCategoryImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}

void TSTItemMatrixImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}

void TSTGroupImportAction::PrepareDataSets(const QByteArray &AXMLData)
{
    TEntryCodeImportAction::PrepareDataSets(AXMLData);
    // The list finds the first entry of a name, so a second master called "MainDataSet" would be
    // stored but never returned by a lookup.
    DataSetList().addMaster(QStringLiteral("MainDataSet"), AXMLData);
}
