/*
 * Overrides one step, the preparation of local tables, and inherits the rest.
 */
#pragma once

#include "TEntryCodeImportAction.h"

// Areas.
class TAreaImportAction : public TEntryCodeImportAction
{
    Q_OBJECT
public:
    using TEntryCodeImportAction::TEntryCodeImportAction;

protected:
    void PrepareDataSets(const QByteArray &AXMLData) override;
};
