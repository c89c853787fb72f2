#pragma once

#include "TEntryCodeImportAction.h"

// Currencies: only the master row; the exchange-rate rows stay as Kestrix holds them.
class TCurrencyImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};
