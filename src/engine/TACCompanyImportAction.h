#pragma once

#include "TEntryCodeImportAction.h"

// Customers and suppliers with their branches and credit control.
class TACCompanyImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};
