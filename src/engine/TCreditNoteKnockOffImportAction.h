#pragma once

#include "TDocumentKnockOffImportAction.h"

// Credit notes: lines, and the documents they knock off.
class TCreditNoteKnockOffImportAction : public TDocumentKnockOffImportAction
{
    Q_OBJECT
public:
    using TDocumentKnockOffImportAction::TDocumentKnockOffImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};
