#pragma once

#include "TEntryCodeImportAction.h"

// Credit terms (and company categories, which share their shape).
class TTermsImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};
