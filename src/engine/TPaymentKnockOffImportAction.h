#pragma once

#include "TDocumentKnockOffImportAction.h"

// Customer and supplier payments, contras and refunds with the documents they knock off.
class TPaymentKnockOffImportAction : public TDocumentKnockOffImportAction
{
    Q_OBJECT
public:
    using TDocumentKnockOffImportAction::TDocumentKnockOffImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};
