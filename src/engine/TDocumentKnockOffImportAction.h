#pragma once

#include "TCustomImportAction.h"

// Payments and credit notes that knock off open documents. Kestrix builds the knock-off rows
// itself (one per open document of the customer or supplier); the packet's knock-off rows only
// name a document and the amount to set against it, so they are matched, never appended.
class TDocumentKnockOffImportAction : public TCustomImportAction
{
    Q_OBJECT
public:
    using TCustomImportAction::TCustomImportAction;

protected:
    void FillForEdit(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                     const QString &ADataSetName, TNestedStringList *AExcludes) override;
    void FillForAppend(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                       const QString &ADataSetName, TNestedStringList *AExcludes) override;

private:
    void KnockOffWalk(const QString &ABizObjectName, KxBizObject &ABizObject, MemTable &ADataSet,
                      const QString &ADataSetName, TNestedStringList *AExcludes, Direction direction);
    // A row that names a document Kestrix does not offer is left out without a word.
    void MatchKnockOff(MemTable &local, KxDataSet &knockOff);
};
