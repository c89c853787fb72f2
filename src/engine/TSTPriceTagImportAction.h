/*
 * Takes edit and append from the Code-keyed base and overrides only the data preparation.
 */
#pragma once

#include "TEntryCodeImportAction.h"

// Stock price tags.
class TSTPriceTagImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};
