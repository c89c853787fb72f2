/*
 * Differs from its Code-keyed base only in the tables it prepares from the packet.
 */
#pragma once

#include "TEntryCodeImportAction.h"

// Stock categories.
class TSTCategoryImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};
